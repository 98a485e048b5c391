/*
 * Words the reason why a row was left out and joins several such reasons into one message. Long
 * values are cut and the number of rows is capped.
 */
#include "shared/measurement/UnreadRow.hpp"

namespace shared {

namespace {

// A value is quoted as written, but a line can be megabytes long.
std::string quoted(const std::string& text) {
  constexpr std::size_t longest = 40;
  if (text.size() <= longest) return "\"" + text + "\"";
  // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut steps back to where one
  // starts. A two-byte character in bytes 39 and 40 moves the cut to 39.
  std::size_t cut = longest;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return "\"" + text.substr(0, cut) + "\u2026\"";
}

}  // namespace

std::string UnreadRow::description() const {
  std::string said = "line " + std::to_string(line);
  if (!patch.empty()) said += " (patch " + patch + ")";
  said += ": ";
  if (why == Why::notANumber) return said + column + " " + quoted(text) + " is not a finite number";
  if (columns == 0) return said + "the line is empty";
  return said + std::to_string(columns) + (columns == 1 ? " column" : " columns") + ", but its reading needs " +
         std::to_string(needed);
}

std::string UnreadRow::describe(const std::vector<UnreadRow>& rows, std::size_t most, const std::string& separator) {
  std::string joined;
  for (std::size_t i = 0; i < rows.size() && i < most; ++i) joined += (i ? separator : "") + rows[i].description();
  // With 5 rows and most at 3, the text ends in "and 2 more".
  if (rows.size() > most) joined += separator + "and " + std::to_string(rows.size() - most) + " more";
  return joined;
}

}  // namespace shared
