#pragma once
#include <QCursor>
#include <QPixmap>

namespace platform {

// The application's own cursors.
class Cursors {
 public:
  // A pipette 17 points high with its tip, the hot spot, at the lower left
  // (1, height − 1); made once.
  static const QCursor& eyedropper();
  static QPixmap eyedropperPixmap();
};

}  // namespace platform
