/*
 * Turns print information into JSON text and back, refusing whatever breaks the format's limits.
 * Encoding builds the document, dumps it and runs the decoder on the result, so the decoder is the
 * one place where sizes, margins, scaling and copies are checked. Settings are the exception: the
 * writing side checks them too, so that a bad one is named before it reaches the JSON. Each
 * failure goes through fail() with the field's name.
 */
#include "platform/print/PrintTicket.hpp"

#include <nlohmann/json.hpp>

#include <cmath>

#include "platform/core/Error.hpp"
#include "platform/core/Text.hpp"
#include "platform/print/internal/TicketFields.hpp"

namespace platform {
namespace {

using nlohmann::json;
using namespace ticket;

// These names must stay the ones pagination() accepts, or encoding fails when it reads its own
// text back. Any value other than fit and clip is written as "automatic".
const char* paginationName(PrintPagination pagination) {
  switch (pagination) {
    case PrintPagination::fit: return "fit";
    case PrintPagination::clip: return "clip";
    case PrintPagination::automatic: break;
  }
  return "automatic";
}

// Matches exactly, so "Fit" is refused. No return follows the last line: fail() has to throw.
PrintPagination pagination(const json& object, const char* key) {
  std::string value = text(object, "", key);
  if (value == "automatic") return PrintPagination::automatic;
  if (value == "fit") return PrintPagination::fit;
  if (value == "clip") return PrintPagination::clip;
  fail(key, "must be \"automatic\", \"fit\" or \"clip\"");
}

// Runs both when writing and when reading, so the two sides agree on which keys exist. The limit
// counts bytes, so a key of accented letters reaches it with fewer characters.
void checkSettingKey(const std::string& key) {
  if (key.empty() || key.size() > 255) fail("settings", "keys must have 1 to 255 bytes");
  // Read as unsigned, since with a signed char the bytes of UTF-8 letters (0x80 and up) would be
  // negative and count as control characters.
  for (unsigned char c : key)
    if (c < 0x20 || c == 0x7f) fail("settings", "keys must not hold control characters");
}

json settingsJSON(const PrintInfo& info) {
  if (info.printSettings.size() > maximumTicketSettings) fail("settings", "holds more than 512 settings");
  json settings = json::object();
  for (const auto& [key, value] : info.printSettings) {
    checkSettingKey(key);
    if (const auto* t = std::get_if<std::string>(&value)) {
      // Checked here so the error names the setting; dump() would throw for the whole document
      // without saying where.
      if (!isValidUTF8(*t)) fail("settings." + key, "must be UTF-8 text");
      settings[key] = *t;
    } else if (const auto* n = std::get_if<double>(&value)) {
      // JSON has no infinity or NaN. The library would write null, which settingsOf() refuses as a
      // value of the wrong type.
      if (!std::isfinite(*n)) fail("settings." + key, "must be finite");
      settings[key] = *n;
    } else {
      settings[key] = std::get<bool>(value);
    }
  }
  return settings;
}

// The mirror of settingsJSON(), taking only flat values: null, arrays and nested objects are
// refused. An absent "settings" key never gets here, as the decoder asks for it first.
std::map<std::string, PrintSettingValue> settingsOf(const json& settings) {
  if (!settings.is_object()) fail("settings", "must be an object");
  if (settings.size() > maximumTicketSettings) fail("settings", "holds more than 512 settings");
  std::map<std::string, PrintSettingValue> result;
  for (const auto& item : settings.items()) {
    checkSettingKey(item.key());
    const json& value = item.value();
    if (value.is_string()) {
      result.emplace(item.key(), value.get<std::string>());
    } else if (value.is_boolean()) {
      result.emplace(item.key(), value.get<bool>());
    } else if (value.is_number()) {
      // Whole numbers become doubles too, the one number type a setting has: 3 in the text is read
      // as 3.0.
      double n = value.get<double>();
      if (!std::isfinite(n)) fail("settings." + item.key(), "must be finite");
      result.emplace(item.key(), n);
    } else {
      fail("settings." + item.key(), "must be a text, a number or true or false");
    }
  }
  return result;
}

void checkMargin(double value, const char* name) {
  // The negative test alone would let NaN through, since comparisons with NaN are false; hence
  // isfinite first. A margin of 0 is allowed, and 14400 is 200 inches times 72.
  if (!std::isfinite(value) || value < 0 || value > maximumPaperPoints)
    fail(std::string("margins.") + name, "must be at least 0 and at most 14400 points");
}

}  // namespace

// Returns text only after the decoder has accepted it, so a value out of range, such as 0 copies,
// makes encoding throw just as reading would.
std::string encodePrintTicket(const PrintInfo& info) {
  json document = {
      {"version", printTicketVersion},
      {"printer", info.printerName},
      {"paperSize", sizeJSON(info.paperSize)},
      {"imageableArea", rectJSON(info.imageablePageBounds)},
      {"orientation", orientationName(info.orientation)},
      {"margins",
       {{"left", info.leftMargin}, {"right", info.rightMargin}, {"top", info.topMargin}, {"bottom", info.bottomMargin}}},
      {"scaling", info.scalingFactor},
      {"horizontallyCentered", info.horizontallyCentered},
      {"verticallyCentered", info.verticallyCentered},
      {"horizontalPagination", paginationName(info.horizontalPagination)},
      {"verticalPagination", paginationName(info.verticalPagination)},
      {"copies", info.copies},
      {"settings", settingsJSON(info)},
  };
  // A missing paper name leaves its key out instead of writing null, and the decoder then leaves
  // the field empty.
  if (info.paperName) document["paperName"] = *info.paperName;
  if (info.localizedPaperName) document["localizedPaperName"] = *info.localizedPaperName;
  std::string text;
  try {
    // Setting values are known to be UTF-8 by now, so this catches the printer name, the paper
    // names and the setting keys.
    text = document.dump();
  } catch (const json::exception&) {
    fail("", "holds text that is not UTF-8");
  }
  // Read it back: what is stored must be what a later read accepts.
  decodePrintTicket(text);
  return text;
}

PrintInfo decodePrintTicket(std::span<const std::uint8_t> bytes) {
  return decodePrintTicket(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Fills the result field by field and throws at the first one that does not fit, so a caller never
// gets a half-read ticket. The version is checked before the keys, so a ticket of another version
// is reported as that and not as having unknown keys.
PrintInfo decodePrintTicket(std::string_view text) {
  json document = parseObject(text, maximumTicketBytes);
  checkVersion(document);
  onlyKeys(document, "",
           {"version", "printer", "paperName", "localizedPaperName", "paperSize", "imageableArea", "orientation",
            "margins", "scaling", "horizontallyCentered", "verticallyCentered", "horizontalPagination",
            "verticalPagination", "copies", "settings"});
  PrintInfo info;
  // The helper needs its namespace here because the parameter text hides it.
  info.printerName = ticket::text(document, "", "printer");
  if (document.contains("paperName")) info.paperName = ticket::text(document, "", "paperName");
  if (document.contains("localizedPaperName"))
    info.localizedPaperName = ticket::text(document, "", "localizedPaperName");
  // The paper size comes first because the imageable area is checked against it.
  info.paperSize = paperSize(document, "paperSize");
  info.imageablePageBounds = imageableArea(document, "imageableArea", info.paperSize);
  info.orientation = ticket::orientation(document, "orientation");
  const json& margins = objectMember(document, "", "margins");
  onlyKeys(margins, "margins", {"left", "right", "top", "bottom"});
  info.leftMargin = number(margins, "margins", "left");
  info.rightMargin = number(margins, "margins", "right");
  info.topMargin = number(margins, "margins", "top");
  info.bottomMargin = number(margins, "margins", "bottom");
  checkMargin(info.leftMargin, "left");
  checkMargin(info.rightMargin, "right");
  checkMargin(info.topMargin, "top");
  checkMargin(info.bottomMargin, "bottom");
  info.scalingFactor = number(document, "", "scaling");
  // Written as a negation so that NaN fails too.
  if (!(info.scalingFactor > 0) || info.scalingFactor > 100) fail("scaling", "must be above 0 and at most 100");
  info.horizontallyCentered = boolean(document, "", "horizontallyCentered");
  info.verticallyCentered = boolean(document, "", "verticallyCentered");
  info.horizontalPagination = pagination(document, "horizontalPagination");
  info.verticalPagination = pagination(document, "verticalPagination");
  const json& copies = member(document, "", "copies");
  // A number with a fraction part is refused even when whole, such as 2.0. An unsigned value too
  // large for 64 signed bits turns negative in the conversion and fails the lower bound.
  if (!copies.is_number_integer() || copies.get<std::int64_t>() < 1 || copies.get<std::int64_t>() > 9999)
    fail("copies", "must be a whole number from 1 to 9999");
  info.copies = static_cast<int>(copies.get<std::int64_t>());
  if (document.contains("settings")) info.printSettings = settingsOf(document["settings"]);
  return info;
}

}  // namespace platform
