#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "main/charts/GridPosition.hpp"
#include "platform/core/Error.hpp"

namespace tool {

// The printed layout of a chart as recorded in a .txf file's Prism block, and
// the mapping between 1-based patch numbers and grid positions. (The tool's
// chart layout; not the application's print-sheet type of the same name.)
struct SheetLayout {
  enum class FillOrder { downColumns, acrossRows };
  static std::string rawValue(FillOrder order);
  static std::optional<FillOrder> fillOrderFromRawValue(std::string_view raw);

  class TXFError : public platform::Error {
   public:
    enum class Kind { missing, noPrismBlock, scrambled };
    TXFError(Kind kind, const std::string& message) : platform::Error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

   private:
    Kind kind_;
  };

  std::int64_t rows;
  std::int64_t columns;
  FillOrder fillOrder;
  double patchWidthMM = 10.0;
  double patchHeightMM = 10.0;
  double pageWidthMM = 279.4;
  double pageHeightMM = 215.9;
  bool scrambled = false;

  std::int64_t cellCount() const { return rows * columns; }

  // Reads the file as UTF-8; throws platform::FileError when it cannot be read
  // or is not UTF-8 text, and TXFError from the parse.
  static SheetLayout fromTXF(const std::filesystem::path& file);
  static SheetLayout fromTXFText(std::string_view text);

  std::optional<GridPosition> position(std::int64_t ordinal) const;
  std::optional<std::int64_t> ordinal(const GridPosition& at) const;
};

}  // namespace tool
