/*
 * Builds the three text lines of a chart's caption and moves its fields to and from JSON, using
 * the same four keys both ways.
 */
#include "VelinorApp/Sheets/ChartCaption.hpp"

#include "VelinorApp/Sheets/SheetJSON.hpp"
#include "platform/core/Dates.hpp"

namespace app {

std::array<std::string, 3> ChartCaption::lines(std::chrono::system_clock::time_point printedAt) const {
  return {title,
          quadFileName + ".quad  |  Page " + std::to_string(page) + "  |  " +
              platform::formatDate(printedAt, "yyyy-MM-dd HH:mm"),
          attribution};
}

ChartCaption ChartCaption::fromJSON(const nlohmann::json& json, const std::string& path) {
  // The values fill the struct by position, so their order must match the member declarations; two
  // swapped strings would still compile.
  const shared::json::ObjectReader r(json, path);
  return {r.required<std::string>("title"), r.required<std::string>("quadFileName"),
          r.required<std::int64_t>("page"), r.required<std::string>("attribution")};
}

nlohmann::json ChartCaption::toJSON(const std::string& path) const {
  shared::json::ObjectWriter w(path);
  w.set("title", title);
  w.set("quadFileName", quadFileName);
  w.set("page", page);
  w.set("attribution", attribution);
  return w.take();
}

}  // namespace app
