#pragma once
#include "platform/core/Presenters.hpp"

namespace platform {

// Once the application quits on a signal no alert is the user's answer any
// more: from then on the presenters answer every alert as refused, without
// showing it, with its "Cancel" button or, when it has none, its last one.
// Code that would keep what such an alert decides (a question with no
// Cancel) checks alertsRefused() and keeps nothing. Any thread.
void refuseAlerts();
bool alertsRefused();
// The refused answer to the request.
AlertResponse refusedResponse(const AlertRequest& request);

}  // namespace platform
