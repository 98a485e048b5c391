/*
 * Turns members of a parsed JSON ticket into checked values, and sizes and rectangles back into
 * JSON. The typed readers look their key up through member and then test the JSON type, so a
 * caller gets a usable value or a DecodingError naming the dotted path. parseObject comes first,
 * since the others expect an object, and paperSize comes before imageableArea, which is measured
 * against the paper.
 */
#include "platform/print/internal/TicketFields.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/Error.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/print/PrintTicket.hpp"

namespace platform::ticket {

namespace {
// The top level has an empty where, so "version" stays as it is, while where "paper" and key
// "width" give "paper.width".
std::string joined(const std::string& where, const char* key) {
  return where.empty() ? std::string(key) : where + "." + key;
}
}  // namespace

// An empty key means the ticket as a whole: problem "is not JSON" reads "The print ticket is not
// JSON." Problems are therefore phrased as a predicate without a full stop.
void fail(const std::string& key, const std::string& problem) {
  std::string message = key.empty() ? "The print ticket " + problem + "." : "Print ticket: \"" + key + "\" " + problem + ".";
  throw DecodingError(DecodingError::Kind::dataCorrupted, key, message);
}

// Refuses at the first key outside the list; a listed key that is absent passes here and is caught
// by member when it is read.
void onlyKeys(const nlohmann::json& object, const std::string& where, std::initializer_list<const char*> keys) {
  for (const auto& item : object.items()) {
    bool known = std::any_of(keys.begin(), keys.end(), [&](const char* key) { return item.key() == key; });
    if (!known) fail(where.empty() ? item.key() : where + "." + item.key(), "is not a ticket key");
  }
}

// The reference points into object, which must outlive it.
const nlohmann::json& member(const nlohmann::json& object, const std::string& where, const char* key) {
  auto found = object.find(key);
  if (found == object.end())
    throw DecodingError(DecodingError::Kind::keyNotFound, joined(where, key),
                        "Print ticket: \"" + joined(where, key) + "\" is missing.");
  return *found;
}

const nlohmann::json& objectMember(const nlohmann::json& object, const std::string& where, const char* key) {
  const auto& value = member(object, where, key);
  if (!value.is_object()) fail(joined(where, key), "must be an object");
  return value;
}

double number(const nlohmann::json& object, const std::string& where, const char* key) {
  const auto& value = member(object, where, key);
  if (!value.is_number()) fail(joined(where, key), "must be a number");
  double result = value.get<double>();
  // JSON text cannot spell infinity or NaN, but a value built in code can hold them, and they
  // would upset the range checks that follow.
  if (!std::isfinite(result)) fail(joined(where, key), "must be finite");
  return result;
}

std::string text(const nlohmann::json& object, const std::string& where, const char* key) {
  const auto& value = member(object, where, key);
  if (!value.is_string()) fail(joined(where, key), "must be a text");
  return value.get<std::string>();
}

bool boolean(const nlohmann::json& object, const std::string& where, const char* key) {
  const auto& value = member(object, where, key);
  if (!value.is_boolean()) fail(joined(where, key), "must be true or false");
  return value.get<bool>();
}

nlohmann::json parseObject(std::string_view text, std::size_t limit) {
  // The size is tested before parsing, so an oversized text costs no parse.
  if (text.size() > limit) fail("", "is larger than " + std::to_string(limit / 1024) + " KiB");
  // With exceptions turned off, a syntax error yields a discarded value, which the next line turns
  // into the ticket's own error.
  nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
  if (document.is_discarded()) fail("", "is not JSON");
  if (!document.is_object()) fail("", "must be a JSON object");
  return document;
}

PrintSize paperSize(const nlohmann::json& object, const std::string& key) {
  const auto& size = objectMember(object, "", key.c_str());
  onlyKeys(size, key, {"width", "height"});
  PrintSize result{number(size, key, "width"), number(size, key, "height")};
  // Width is checked before height, so when both are out of range the message names the width.
  for (auto [name, value] : {std::pair{"width", result.width}, std::pair{"height", result.height}})
    if (!(value > 0) || value > maximumPaperPoints)
      fail(key + "." + name, "must be above 0 and at most 14400 points (200 inches), not " + formatC("%g", value));
  return result;
}

PrintRect imageableArea(const nlohmann::json& object, const std::string& key, PrintSize paper) {
  const auto& area = objectMember(object, "", key.c_str());
  onlyKeys(area, key, {"x", "y", "width", "height"});
  PrintRect rect{number(area, key, "x"), number(area, key, "y"), number(area, key, "width"),
                 number(area, key, "height")};
  // Absorbs rounding in stored coordinates: on paper 612 points wide, a right edge at 612.005
  // passes and one at 612.02 fails. The rectangle is returned unadjusted, so it may overhang by
  // that much.
  constexpr double slack = 0.01;
  if (rect.x < -slack || rect.y < -slack || !(rect.width > 0) || !(rect.height > 0) ||
      rect.maxX() > paper.width + slack || rect.maxY() > paper.height + slack)
    fail(key, "must lie inside the paper");
  return rect;
}

PrintOrientation orientation(const nlohmann::json& object, const std::string& key) {
  std::string value = text(object, "", key.c_str());
  if (value == "portrait") return PrintOrientation::portrait;
  if (value == "landscape") return PrintOrientation::landscape;
  // fail never returns, which is why no return follows.
  fail(key, "must be \"portrait\" or \"landscape\"");
}

nlohmann::json sizeJSON(PrintSize size) { return {{"width", size.width}, {"height", size.height}}; }

nlohmann::json rectJSON(const PrintRect& rect) {
  return {{"x", rect.x}, {"y", rect.y}, {"width", rect.width}, {"height", rect.height}};
}

const char* orientationName(PrintOrientation orientation) {
  return orientation == PrintOrientation::landscape ? "landscape" : "portrait";
}

void checkVersion(const nlohmann::json& object) {
  const auto& version = member(object, "", "version");
  // The integer test comes first, so 1.0 and "1" are refused as well as 2.
  if (!version.is_number_integer() || version.get<std::int64_t>() != printTicketVersion)
    fail("version", "must be 1; this ticket was written by another version");
}

}  // namespace platform::ticket
