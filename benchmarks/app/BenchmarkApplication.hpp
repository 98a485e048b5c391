#pragma once

class QApplication;

namespace bench {

// The one offscreen QApplication every window benchmark of this program shares;
// Qt allows only one per process.
QApplication& benchmarkApplication();

}  // namespace bench
