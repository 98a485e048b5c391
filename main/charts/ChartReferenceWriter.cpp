#include "main/charts/ChartReferenceWriter.hpp"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/Error.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Text.hpp"

namespace tool {
namespace {

using Json = nlohmann::json;

// A double as jq prints it: the shortest digits that read back, exponent form
// below 1e-4 or when the integer part would need padding zeros beyond 17.
std::string numberText(double value) {
  if (value == 0.0) return std::signbit(value) ? "-0" : "0";
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::abs(value), std::chars_format::scientific);
  std::string text(buffer, end);
  const std::size_t e = text.find('e');
  std::string digits = text.substr(0, e);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  const int decpt = std::stoi(text.substr(e + 1)) + 1;
  const int n = static_cast<int>(digits.size());
  std::string out = value < 0 ? "-" : "";
  if (decpt <= -4 || decpt > n + 15) {
    out += digits.substr(0, 1);
    if (n > 1) out += "." + digits.substr(1);
    const int exponent = decpt - 1;
    out += exponent < 0 ? "e-" : "e+";
    out += platform::formatC("%02d", std::abs(exponent));
  } else if (decpt <= 0) {
    out += "0." + std::string(static_cast<std::size_t>(-decpt), '0') + digits;
  } else if (decpt < n) {
    out += digits.substr(0, static_cast<std::size_t>(decpt)) + "." + digits.substr(static_cast<std::size_t>(decpt));
  } else {
    out += digits + std::string(static_cast<std::size_t>(decpt - n), '0');
  }
  return out;
}

std::string stringText(const std::string& value) {
  if (!platform::isValidUTF8(value)) throw platform::Error("the chart reference holds text that is not valid UTF-8");
  std::string out = "\"";
  for (unsigned char c : value) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) out += platform::formatC("\\u%04x", static_cast<int>(c));
        else out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

void dump(const Json& value, int depth, std::string& out) {
  const std::string inner(static_cast<std::size_t>(2 * (depth + 1)), ' ');
  const std::string closing(static_cast<std::size_t>(2 * depth), ' ');
  switch (value.type()) {
    case Json::value_t::object: {
      if (value.empty()) { out += "{}"; return; }
      out += "{\n";
      bool first = true;
      for (const auto& [key, member] : value.items()) {  // std::map: sorted by code point
        if (!first) out += ",\n";
        first = false;
        out += inner + stringText(key) + ": ";
        dump(member, depth + 1, out);
      }
      out += "\n" + closing + "}";
      return;
    }
    case Json::value_t::array: {
      if (value.empty()) { out += "[]"; return; }
      out += "[\n";
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (i) out += ",\n";
        out += inner;
        dump(value[i], depth + 1, out);
      }
      out += "\n" + closing + "]";
      return;
    }
    case Json::value_t::string: out += stringText(value.get<std::string>()); return;
    case Json::value_t::number_integer: out += std::to_string(value.get<std::int64_t>()); return;
    case Json::value_t::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); return;
    case Json::value_t::number_float: out += numberText(value.get<double>()); return;
    case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return;
    default: out += "null"; return;
  }
}

}  // namespace

double ChartReferenceWriter::round8(double x) { return std::round(x * 100000000.0) / 100000000.0; }

std::vector<std::uint8_t> ChartReferenceWriter::json(const StepWedgeChart& chart, const ChartImage& image,
                                                     const std::string& imageFileName,
                                                     const std::optional<std::string>& note) {
  const std::int64_t n = chart.cells;
  const double p = round8(1.0 / static_cast<double>(n - 1));
  const double f = round8(chart.sampleFractionOfCell);
  const double side = round8(p * f);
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
    for (const auto& rect : image.sampleRects) {
      if (rect.patchID != patch.id) continue;
      object["sample_rect_px"] = {rect.x, rect.y, rect.width, rect.height};
      break;
    }
    patches.push_back(std::move(object));
  }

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
  std::string text;
  dump(document, 0, text);
  text += '\n';
  return {text.begin(), text.end()};
}

}  // namespace tool
