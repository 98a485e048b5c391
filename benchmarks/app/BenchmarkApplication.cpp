#include "BenchmarkApplication.hpp"

#include <QApplication>

namespace bench {

QApplication& benchmarkApplication() {
  static int argc = 1;
  static char name[] = "app_benchmarks";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

}  // namespace bench
