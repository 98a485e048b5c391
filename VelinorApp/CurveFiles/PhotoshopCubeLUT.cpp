/*
 * Turns a correction curve or a Lab ramp into the text of a one-dimensional .cube table. Each
 * constructor does the whole conversion and stores the text in outputCube, so changing curve or
 * labArray afterwards does not alter what is saved. Empty input leaves outputCube unset, and
 * presentSavePanel then returns without opening a panel.
 */
#include "VelinorApp/CurveFiles/PhotoshopCubeLUT.hpp"

#include "VelinorApp/Common/CIEXYZ.hpp"
#include "VelinorApp/Common/XYZToSRGB.hpp"
#include "VelinorApp/CurveFiles/CurveFilesAlerts.hpp"
#include "platform/core/Numbers.hpp"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// Shortest form; a value that is not a number is written as 0.0, never "nan".
std::string number(double v) { return platform::shortestDescription(std::isfinite(v) ? v : 0.0); }

std::string header(const std::string& title, std::size_t size) {
  return "TITLE \"" + title + "\"\nLUT_1D_SIZE " + std::to_string(size) + "\nDOMAIN_MIN 0.0 0.0 0.0\nDOMAIN_MAX 1.0 1.0 1.0\n";
}

}  // namespace

PhotoshopCubeLUT::PhotoshopCubeLUT(std::vector<double> curveValues, std::optional<int> steps,
                                   std::optional<CorrectionDomain> domain)
    : curve(std::move(curveValues)), resolution(steps), correctionDomain(domain) {
  // Resampling works on this copy, so the curve member keeps its full length.
  std::vector<double> values = curve;
  const std::size_t n = curve.size();
  // Only thins the curve: a step count below 2 would divide by zero below, and one at or above the
  // curve's length keeps the values as they are. Testing for 2 first also keeps a negative count
  // away from the unsigned cast.
  if (resolution && *resolution >= 2 && static_cast<std::size_t>(*resolution) < n) {
    values.clear();
    for (int i = 0; i < *resolution; ++i) {
      // Position on the original curve: with 256 values and 5 steps, step 1 falls at 63.75, so the
      // result is value 63 plus three quarters of the way to value 64.
      const double b = double(i) / (*resolution - 1) * double(n - 1);
      const auto j = static_cast<std::size_t>(std::floor(b));
      // The last step lands on n - 1, where j + 1 would be past the end.
      const std::size_t k = std::min(n - 1, j + 1);
      values.push_back(curve[j] + (curve[k] - curve[j]) * (b - double(j)));
    }
  }
  if (values.empty()) return;
  std::string text = "#Color Lookup Table\n";
  if (correctionDomain) text += "# VLN-DOMAIN: " + rawValue(*correctionDomain) + "\n";
  text += header("Velinor Color Lookup Table for " + std::to_string(values.size()) + "-step Linearity Correction",
                 values.size());
  for (double v : values) {
    // Percent to 0...1, so 50 becomes 0.5 and 104 becomes 1.0.
    const std::string x = number(std::max(std::min(v / 100.0, 1.0), 0.0));
    text += x + " " + x + " " + x + "\n";
  }
  outputCube = std::move(text);
}

PhotoshopCubeLUT::PhotoshopCubeLUT(std::vector<shared::CIELab> lab) : labArray(std::move(lab)) {
  if (labArray.empty()) return;
  // The title names 256 steps whatever the count; no reader uses it.
  std::string text = "#Color Lookup Table\n" + header("Velinor Color Lookup Table for 256-step Soft Proof", labArray.size());
  // Written back to front: the ramp's last tone becomes the row for input 0.
  for (auto it = labArray.rbegin(); it != labArray.rend(); ++it) {
    const CIEXYZ xyz = labToXYZ(it->L, it->a, it->b);
    const SRGBComponents rgb = xyzToSRGB(xyz.x, xyz.y, xyz.z);
    text += number(rgb.red) + " " + number(rgb.green) + " " + number(rgb.blue) + "\n";
  }
  outputCube = std::move(text);
}

void PhotoshopCubeLUT::presentSavePanel(const CurveFilesServices& services) const {
  if (!outputCube) return;
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::save;
  request.canCreateDirectories = true;
  request.allowedTypes = {"cube"};
  const auto response = services.panelPresenter().runModal(request);
  if (response.confirmed && !response.paths.empty()) writeOrWarn(services, response.paths.front(), *outputCube);
}

}  // namespace app
