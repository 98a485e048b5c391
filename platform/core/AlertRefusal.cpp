/*
 * Holds a process-wide flag that, once set, is not cleared here, and composes the answer for
 * alerts that are not shown.
 */
#include "platform/core/AlertRefusal.hpp"

#include <atomic>

namespace platform {
namespace {

std::atomic<bool> refusing{false};

}  // namespace

void refuseAlerts() { refusing = true; }
bool alertsRefused() { return refusing.load(); }

AlertResponse refusedResponse(const AlertRequest& request) {
  const auto titles = request.shownButtons();
  AlertResponse response;
  // Starts from the last button; a "Cancel" found anywhere in the list then replaces it.
  response.buttonIndex = titles.size() - 1;
  for (std::size_t k = 0; k < titles.size(); ++k)
    if (titles[k] == "Cancel") response.buttonIndex = k;
  response.checkBoxOn = request.checkBoxInitiallyOn;
  for (const auto& field : request.textFields) response.textFieldValues.push_back(field.initialValue);
  return response;
}

}  // namespace platform
