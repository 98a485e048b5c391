/*
 * Recovers a printed grid from the text of a .txf file and converts between patch numbers and
 * cells. Loading goes from bytes through UTF-8 decoding to plain text searches for quoted
 * attributes, without an XML parser. A missing count or a scrambled placement ends in TXFError,
 * while missing measurements fall back to defaults. The two mapping methods undo each other inside
 * the grid and return nothing outside it.
 */
#include "main/charts/SheetLayout.hpp"

#include <cerrno>
#include <cmath>

#include "platform/core/FileError.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Text.hpp"

namespace tool {
namespace {

// Returns the text between the quotes at the first match of the key, or nothing when the key or
// the closing quote is absent. The match is case-sensitive and allows no space around the equals
// sign. The result points into the caller's text, which must outlive it.
std::optional<std::string_view> attribute(std::string_view block, std::string_view key) {
  const std::string pattern = std::string(key) + "=\"";
  const std::size_t at = block.find(pattern);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t start = at + pattern.size();
  const std::size_t end = block.find('"', start);
  if (end == std::string_view::npos) return std::nullopt;
  return block.substr(start, end - start);
}

std::optional<double> number(std::string_view block, std::string_view key) {
  auto value = attribute(block, key);
  if (!value) return std::nullopt;
  return platform::parseDouble(*value);
}

// Truncates toward zero, so 12.9 counts as 12. The ceiling keeps the cast defined and the product
// of two such counts within 1e18, which fits 64 bits.
std::int64_t gridCount(std::string_view block, std::string_view key) {
  auto value = number(block, key);
  // A count beyond any sheet, or not finite, is no count at all.
  if (!value || !std::isfinite(*value) || std::abs(*value) > 1.0e9)
    throw SheetLayout::TXFError(SheetLayout::TXFError::Kind::missing,
                                "the Prism block has no " + std::string(key) + ", so the printed layout is incomplete");
  return static_cast<std::int64_t>(std::trunc(*value));
}

}  // namespace

std::string SheetLayout::rawValue(FillOrder order) {
  return order == FillOrder::downColumns ? "downColumns" : "acrossRows";
}

std::optional<SheetLayout::FillOrder> SheetLayout::fillOrderFromRawValue(std::string_view raw) {
  if (raw == "downColumns") return FillOrder::downColumns;
  if (raw == "acrossRows") return FillOrder::acrossRows;
  return std::nullopt;
}

SheetLayout SheetLayout::fromTXF(const std::filesystem::path& file) {
  const std::vector<std::uint8_t> bytes = platform::readFile(file);
  auto text = platform::decodeUTF8(bytes);
  if (!text)
    throw platform::FileError(platform::FileError::Kind::ioFailed, file, EILSEQ,
                              "the file " + file.filename().string() + " could not be read because it is not UTF-8 text");
  return fromTXFText(*text);
}

SheetLayout SheetLayout::fromTXFText(std::string_view text) {
  const std::size_t at = text.find("<xrp:Prism");
  if (at == std::string_view::npos)
    throw TXFError(TXFError::Kind::noPrismBlock, "no X-Rite Prism block — this .txf does not carry the printed layout");
  // The block runs from the tag to the end of the text, so attributes of nested and later elements
  // are found too.
  const std::string_view block = text.substr(at);
  if (auto scramble = attribute(block, "ScramblePatches"); scramble && platform::lowercased(*scramble) == "true")
    throw TXFError(TXFError::Kind::scrambled,
                   "ScramblePatches is True: i1Profiler shuffled placement and the mapping is private to it, so no "
                   "layout can be recovered");
  // The fill order is fixed here, not read from the file.
  SheetLayout layout{0, 0, FillOrder::downColumns};
  layout.columns = gridCount(block, "NumberPatchColumns");
  layout.rows = gridCount(block, "NumberPatchRows");
  layout.patchWidthMM = number(block, "PatchSizeWidthValue").value_or(10.0);
  layout.patchHeightMM = number(block, "PatchSizeHeightValue").value_or(10.0);
  layout.pageWidthMM = number(block, "PageWidth").value_or(279.4);
  layout.pageHeightMM = number(block, "PageHeight").value_or(215.9);
  return layout;
}

// With 3 rows and 4 columns, patch 5 gives i = 4: down columns that is row 2, column 2; across
// rows it is row 2, column 1.
std::optional<GridPosition> SheetLayout::position(std::int64_t n) const {
  if (n <= 0 || n > rows * columns) return std::nullopt;
  const std::int64_t i = n - 1;
  if (fillOrder == FillOrder::acrossRows) return GridPosition{i / columns + 1, i % columns + 1};
  return GridPosition{i % rows + 1, i / rows + 1};
}

// The inverse of position: row 2, column 2 of the same 3 by 4 grid, filled down columns, gives 3 *
// 1 + 2 = 5.
std::optional<std::int64_t> SheetLayout::ordinal(const GridPosition& at) const {
  if (at.row < 1 || at.row > rows || at.column < 1 || at.column > columns) return std::nullopt;
  if (fillOrder == FillOrder::acrossRows) return columns * (at.row - 1) + at.column;
  return rows * (at.column - 1) + at.row;
}

}  // namespace tool
