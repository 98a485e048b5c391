// A .cube table as the digital-negative window imports it, and what it
// writes of the curve read back; the same bytes as a Photoshop .acv curve as
// the manual correction-curve dialog loads it and places its points.
#include "VelinorApp/CurveEditors/ManualCurvePoints.hpp"
#include "VelinorApp/CurveFiles/PhotoshopCubeLUT.hpp"
#include "VelinorApp/CurveFiles/PhotoshopCurve_UInt16.hpp"
#include "VelinorApp/Negatives/CorrectionCurveImport.hpp"
#include "fuzz/FuzzSupport.hpp"

#include <cmath>

namespace {

// Runs the same bytes through two curve readers. As a .cube they are imported, checked, exported
// and imported again, and the second curve must match the first; as an .acv they are loaded with a
// recording alert presenter, and the alerts shown must agree with whether the file was refused.
// The importer's question about the domain is answered by a callback that alternates, with the
// count kept by the caller so it carries on across both imports.
std::optional<app::CorrectionCurveImport> imported(const std::filesystem::path& file, int& questions) {
  return app::importCorrectionCurve(file, [&](const std::filesystem::path&) {
    // Counted before the test, so the first question is answered negative and the second positive.
    ++questions;
    return questions % 2 ? app::CorrectionDomain::negative : app::CorrectionDomain::positive;
  });
}

void cube(std::span<const std::uint8_t> bytes) {
  int questions = 0;
  const auto result = imported(fuzz::writeInput("fuzz.cube", bytes), questions);
  // A refused table is an acceptable outcome and ends the check.
  if (!result) return;
  fuzz::expect(!result->curve.empty() && result->curveName == "fuzz", "an imported curve has values and a name");
  for (const double v : result->curve)
    fuzz::expect(std::isfinite(v) && v >= 0 && v <= 100, "an imported curve is in percent, 0 to 100");
  fuzz::expect(!result->originalMeasurements && !result->correctedMeasurements, "a table brings no measurements");

  const app::PhotoshopCubeLUT written(result->curve, std::nullopt, app::CorrectionDomain::negative);
  fuzz::expect(written.outputCube.has_value(), "an imported curve can be exported");
  const auto& text = *written.outputCube;
  // Written under the same name, replacing the input; the first result is already in memory.
  const auto back = imported(
      fuzz::writeInput("fuzz.cube", std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())),
      questions);
  // The sizes must agree before the loop below indexes both curves with one counter.
  fuzz::expect(back && back->curve.size() == result->curve.size(), "an exported table reads back whole");
  // The tolerance leaves room for rounding on the way through text.
  for (std::size_t i = 0; i < back->curve.size(); ++i)
    fuzz::expect(std::fabs(back->curve[i] - result->curve[i]) <= 1e-9, "an exported table reads back equal");
}

void acv(std::span<const std::uint8_t> bytes) {
  fuzz::RecordingAlerts alerts;
  const auto curve = app::PhotoshopCurve_UInt16::load(fuzz::writeInput("fuzz.acv", bytes), &alerts);
  // Emptiness is tested first so bytes[0] is never read from an empty input. A file starting with
  // byte 1 must show one alert, a file starting with 0 none, however short it is.
  const bool refused = bytes.empty() || bytes[0] != 0;
  fuzz::expect(alerts.shown.size() == (refused ? 1u : 0u), "only a refused file shows the alert");
  if (refused)
    fuzz::expect(alerts.shown.front().messageText == "Can't process curve" &&
                     curve.compCurvePoints == app::PhotoshopCurve_UInt16::identity() && curve.nChannels == 5,
                 "a refused file keeps the identity and says so");
  for (const auto* points : {&curve.compCurvePoints, &curve.rCurvePoints, &curve.gCurvePoints, &curve.bCurvePoints,
                             &curve.cmykCompCurvePoints, &curve.kCurvePoints})
    for (const auto& [output, input] : *points) fuzz::expect(output <= 255 && input <= 255, "points lie in 0 to 255");
  // The view is 300 wide and 200 high, and points on its edges count as inside.
  for (const auto& p : app::viewPointsFromACV(curve.compCurvePoints, 300, 200))
    fuzz::expect(p.x >= 0 && p.x <= 300 && p.y >= 0 && p.y <= 200, "the dialog's points lie in its view");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  cube(bytes);
  acv(bytes);
  return 0;
}
