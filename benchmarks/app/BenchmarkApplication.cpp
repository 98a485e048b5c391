#include "BenchmarkApplication.hpp"

#include <QApplication>

namespace bench {

QApplication& benchmarkApplication() {
  static int argc = 1;
  static char name[] = "app_benchmarks";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never destroyed: at exit the windows' own statics are gone before it,
  // and Qt's post routines in its destructor would meet them.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace bench
