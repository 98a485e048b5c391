/*
 * Builds the JSON description of a printed chart from two sources: cell positions, roles and steps
 * come from the StepWedgeChart, pixel sizes and sample rectangles from the ChartImage. Both must
 * belong to the same chart, since patches are matched to rectangles by id. The tree is assembled
 * in memory and then serialised by SortedJSONWriter, so the order of keys written here does not
 * matter.
 */
#include "main/charts/ChartReferenceWriter.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "shared/formats/SortedJSONWriter.hpp"

namespace tool {
namespace {

using Json = nlohmann::json;

}  // namespace

double ChartReferenceWriter::round8(double x) { return std::round(x * 100000000.0) / 100000000.0; }

std::vector<std::uint8_t> ChartReferenceWriter::json(const StepWedgeChart& chart, const ChartImage& image,
                                                     const std::string& imageFileName,
                                                     const std::optional<std::string>& note) {
  const std::int64_t n = chart.cells;
  // Distance between neighbouring cell centres when the first is at 0 and the last at 1, so n must
  // be above 1. It is rounded before use, so the rectangles agree with the pitch published in the
  // document. For 11 cells it is 0.1.
  const double p = round8(1.0 / static_cast<double>(n - 1));
  const double f = round8(chart.sampleFractionOfCell);
  const double side = round8(p * f);
  // Left unrounded, as the subtraction below is rounded itself. With p 0.1 and f 0.5, column 3
  // starts at 0.3 - 0.025 = 0.275 and is 0.05 wide; column 0 starts at -0.025, outside the 0 to 1
  // range.
  const double half = 0.5 * (p * f);

  Json patches = Json::array();
  for (const auto& patch : chart.patches) {
    Json object = {
        {"col", patch.col},
        {"dv8", patch.dv8},
        {"id", patch.id},
        {"note", patch.role == StepWedgeChart::Role::corner ? std::string("fiducial")
                                                            : "step " + std::to_string(patch.stepIndex)},
        {"percent", round8(patch.percent)},
        {"role", StepWedgeChart::rawValue(patch.role)},
        {"row", patch.row},
        {"sample_rect_norm",
         {round8(static_cast<double>(patch.col) * p - half), round8(static_cast<double>(patch.row) * p - half), side,
          side}},
    };
    // The first rectangle with this id is taken; a patch without one gets no "sample_rect_px" key.
    for (const auto& rect : image.sampleRects) {
      if (rect.patchID != patch.id) continue;
      object["sample_rect_px"] = {rect.x, rect.y, rect.width, rect.height};
      break;
    }
    patches.push_back(std::move(object));
  }

  // In these nested braces, a list whose elements are all pairs starting with a string becomes an
  // object, other lists become arrays. The file list calls Json::array because braces around a
  // single value may yield the bare value.
  Json document = {
      {"format", std::string(format)},
      {"generator",
       {{"script", "SorvaneLightroom ChartReferenceWriter"}, {"seed", static_cast<std::int64_t>(chart.seed)}}},
      {"geometry",
       {{"cell_px", image.width / n},
        {"corner_fiducials",
         {{"cells", {{0, 0}, {0, n - 1}, {n - 1, 0}, {n - 1, n - 1}}},
          {"note", "black frame drawn inside the cell edges"}}},
        {"grid_cells", {n, n}},
        {"normalized",
         {{"anchor", "the CENTRES of the four corner fiducial cells"},
          {"cell_pitch_norm", p},
          {"sample_fraction_of_cell", f}}}}},
      {"image",
       {{"bit_depth", 8},
        {"color", "grayscale"},
        {"coordinate_convention", "origin top-left, x right, y down, row-major"},
        {"files", Json::array({imageFileName})},
        {"footer_height_px", image.footerHeight},
        {"height_px", image.height},
        {"ppi", image.dpi},
        {"value_convention",
         "percent = ink coverage in the POSITIVE target (0% = paper white); dv8 = round(255*(1-percent/100)). "
         "Printed through Lightroom's develop and print stages under a named condition, exactly like a production "
         "image."},
        {"width_px", image.width}}},
      {"patches", std::move(patches)},
      {"version", version},
      {"wedge",
       {{"name", chart.name}, {"note", note.value_or("")}, {"replicates", chart.replicates}, {"steps", chart.steps}}},
  };
  return shared::SortedJSONWriter::writeBytes(document);
}

}  // namespace tool
