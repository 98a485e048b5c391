#include "shared/measurement/MeasurementDataAlert.hpp"

#include <mutex>

namespace shared {
namespace {

std::mutex handlerMutex;
MeasurementDataAlertHandler& handler() {
  static MeasurementDataAlertHandler installed;
  return installed;
}

}  // namespace

MeasurementDataAlertHandler setMeasurementDataAlertHandler(MeasurementDataAlertHandler newHandler) {
  std::lock_guard lock(handlerMutex);
  auto previous = std::move(handler());
  handler() = std::move(newHandler);
  return previous;
}

void showMeasurementDataAlertBox() {
  MeasurementDataAlertHandler current;
  {
    std::lock_guard lock(handlerMutex);
    current = handler();
  }
  // Called outside the lock: the application's handler shows a modal alert.
  if (current) current();
}

}  // namespace shared
