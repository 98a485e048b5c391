#pragma once
#include <QColor>

namespace platform {

// The named colours the views draw with, taken from the application palette
// so they follow the desktop's light or dark theme.
class SemanticColors {
 public:
  static QColor accent();
  static QColor label();            // primary text
  static QColor secondaryLabel();   // text at 50 %
  static QColor tertiaryLabel();    // text at 26 %
  static QColor quaternaryLabel();  // text at 10 %
  static QColor separator();
  static QColor windowBackground();
  static QColor controlBackground();
  static QColor textBackground();
};

}  // namespace platform
