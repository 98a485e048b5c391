#pragma once
#include <QIcon>
#include <QString>

#include <optional>
#include <string>
#include <vector>

class QAbstractButton;

namespace platform {

// Icons for the symbol names the windows ask for ("rotate.right",
// "arrow.clockwise", "photo.badge.plus", …), looked up in the desktop's icon
// theme under their freedesktop equivalents; "eyedropper" is drawn here.
class SymbolImages {
 public:
  // The icon of the first name that has one, or none.
  static std::optional<QIcon> icon(const std::vector<std::string>& names);
  // The freedesktop icon name standing for a symbol name; empty when none.
  static QString themeName(const std::string& symbolName);
  // A button that already has an icon keeps it. Otherwise it gets the first
  // available icon (the tool tip as accessible description), or, with none,
  // the fallback title and no icon.
  static void applySymbol(QAbstractButton* button, const std::vector<std::string>& names,
                          const QString& fallbackTitle);
};

}  // namespace platform
