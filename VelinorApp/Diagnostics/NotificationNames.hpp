#pragma once
// The names under which the application's windows and models tell each other
// about new curves and pointer events on platform::NotificationCenter's
// default center. Matching is exact and case-sensitive. Constants, so they
// are safe to read from any thread.
//
// Four more names belong to the code that uses them and are written out
// there: "com.Ferrowind.didUpdatePredictorTarget",
// "com.Ferrowind.didInstallQuadCurve", "SorvanePrintRenderPoolDidChange" and
// "DidDragImage".

namespace app::NotificationNames {

// Posted by the linearization window when its model has a new correction
// curve; object: the curve (std::vector<double>).
inline constexpr char didUpdateCorrectionCurve[] = "com.Ferrowind.didUpdateCorrectionCurve";
// Posted by the linearization window after a new correction; object: the
// original and the corrected ramp.
inline constexpr char updatedColorInkArrays[] = "com.Ferrowind.updatedColorInkArrays";
// Posted by the manual curve dialog and the control-point curve editor when
// the user changes the curve; object: the curve.
inline constexpr char updatedV2ManualCurveControl[] = "com.Ferrowind.updatedV2ManualCurveControl";
// Observed by the linearization window; nothing posts it.
inline constexpr char cacheManualCurvePoints[] = "com.Ferrowind.cacheManualCurvePoints";

// The scanned target's sample area to its window.
inline constexpr char patchSampleUpdated[] = "patchSampleUpdated";          // user info
inline constexpr char calibrationEscapePressed[] = "calibrationEscapePressed";  // no object
inline constexpr char eyedropperSampleTaken[] = "eyedropperSampleTaken";    // user info
inline constexpr char eyedropperLiveReadout[] = "eyedropperLiveReadout";    // user info
inline constexpr char perspectiveCornerClicked[] = "perspectiveCornerClicked";  // user info
inline constexpr char deSkewEscapePressed[] = "deSkewEscapePressed";        // no object

}  // namespace app::NotificationNames
