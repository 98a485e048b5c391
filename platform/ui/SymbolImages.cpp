/*
 * Turns a list of symbol names into a button's icon, or into plain text when none of them has one.
 * applySymbol() asks icon(), which tries the names in order and translates them through
 * themeName(); the constant name table is all that is kept between calls.
 */
#include "platform/ui/SymbolImages.hpp"

#include "platform/ui/Cursors.hpp"

#include <QAbstractButton>

#include <map>

namespace platform {

QString SymbolImages::themeName(const std::string& symbolName) {
  static const std::map<std::string, QString> names = {
      {"arrow.left.and.right.righttriangle.left.righttriangle.right.fill", "object-flip-horizontal"},
      {"arrow.left.and.right", "object-flip-horizontal"},
      {"arrow.up.and.down.righttriangle.up.righttriangle.down.fill", "object-flip-vertical"},
      {"arrow.up.and.down", "object-flip-vertical"},
      {"rotate.left", "object-rotate-left"},
      {"arrow.counterclockwise", "object-rotate-left"},
      {"rotate.right", "object-rotate-right"},
      {"arrow.clockwise", "object-rotate-right"},
      {"photo.badge.plus", "insert-image"},
      {"photo.on.rectangle.angled", "image-x-generic"},
      {"photo", "image-x-generic"},
      {"arrow.up.circle.fill", "go-up"},
      {"target", "zoom-fit-best"},
      {"scope", "zoom-fit-best"},
      {"smallcircle.fill.circle", "zoom-fit-best"},
      {"align.horizontal.center", "align-horizontal-center"},
      {"align.vertical.center", "align-vertical-center"},
      {"plus.square.on.square", "edit-copy"},
      {"minus", "list-remove"},
      {"eyedropper", "color-picker"},
  };
  auto it = names.find(symbolName);
  return it == names.end() ? QString() : it->second;
}

std::optional<QIcon> SymbolImages::icon(const std::vector<std::string>& names) {
  for (const auto& name : names) {
    // The eyedropper comes from its own pixmap before the theme is consulted, so it ends the
    // search whatever theme is installed.
    if (name == "eyedropper") return QIcon(Cursors::eyedropperPixmap());
    const QString theme = themeName(name);
    // A translated name can still be missing from the current theme, in which case the next name
    // gets its turn: {"scope", "photo"} yields image-x-generic when the theme lacks zoom-fit-best.
    if (!theme.isEmpty() && QIcon::hasThemeIcon(theme)) return QIcon::fromTheme(theme);
  }
  return std::nullopt;
}

void SymbolImages::applySymbol(QAbstractButton* button, const std::vector<std::string>& names,
                               const QString& fallbackTitle) {
  if (button == nullptr || !button->icon().isNull()) return;
  if (auto found = icon(names)) {
    button->setIcon(*found);
    if (!button->toolTip().isEmpty()) button->setAccessibleDescription(button->toolTip());
    return;
  }
  button->setText(fallbackTitle);
}

}  // namespace platform
