#pragma once
#include <functional>

namespace shared {

// The readers' complaint hook. Each deliverable installs its own handler: the
// application shows its alert, the tool counts. Without a handler a complaint
// is dropped.
using MeasurementDataAlertHandler = std::function<void()>;

// Replaces the handler and returns the previous one (tests restore it).
MeasurementDataAlertHandler setMeasurementDataAlertHandler(MeasurementDataAlertHandler handler);

// Called by a reader once for every parse complaint.
void showMeasurementDataAlertBox();

}  // namespace shared
