#pragma once
// The settings of one print: printer, paper, layout on the page and the
// driver's own options. A plain value; the print panels and operations read
// and fill it, and PrintTicket stores it.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "platform/print/PrintGeometry.hpp"

namespace platform {

enum class PrintOrientation { portrait, landscape };
// How content larger than the page is handled along one axis.
enum class PrintPagination { automatic, fit, clip };

// A driver option: a text ("Gray"), a number or a flag, as the print panel
// stores it.
using PrintSettingValue = std::variant<std::string, double, bool>;

struct PrintInfo {
  std::string printerName;
  std::optional<std::string> paperName;           // the print system's name
  std::optional<std::string> localizedPaperName;  // the name the user sees
  PrintSize paperSize{612, 792};                  // as oriented, in points
  PrintRect imageablePageBounds{0, 0, 612, 792};  // in paperSize's frame
  PrintOrientation orientation = PrintOrientation::portrait;
  double leftMargin = 72;
  double rightMargin = 72;
  double topMargin = 90;
  double bottomMargin = 90;
  double scalingFactor = 1;
  bool horizontallyCentered = true;
  bool verticallyCentered = true;
  PrintPagination horizontalPagination = PrintPagination::automatic;
  PrintPagination verticalPagination = PrintPagination::automatic;
  int copies = 1;
  std::map<std::string, PrintSettingValue> printSettings;

  bool operator==(const PrintInfo&) const = default;

  // A text setting's value; absent when missing or of another type.
  std::optional<std::string> textSetting(const std::string& key) const;
};

}  // namespace platform
