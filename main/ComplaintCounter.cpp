/*
 * Counts measurement alerts in one process-wide atomic: install() registers the handler that
 * raises it, and reset() and count() work on that same total.
 */
#include "main/ComplaintCounter.hpp"

#include <atomic>

#include "shared/measurement/MeasurementDataAlert.hpp"

namespace tool {
namespace {

std::atomic<std::int64_t> measurementParserAlertCount{0};

}  // namespace

void ComplaintCounter::install() {
  shared::setMeasurementDataAlertHandler([] { ++measurementParserAlertCount; });
}

void ComplaintCounter::reset() { measurementParserAlertCount = 0; }

std::int64_t ComplaintCounter::count() { return measurementParserAlertCount; }

}  // namespace tool
