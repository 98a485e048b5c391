#pragma once
// The QApplication of a test's child process, named as the program is.
#include <QApplication>

#include <string>
#include <utility>

namespace testsupport {

struct ChildApplication {
  explicit ChildApplication(std::string programName = "velinor") : name(std::move(programName)) {}
  ChildApplication(const ChildApplication&) = delete;
  ChildApplication& operator=(const ChildApplication&) = delete;

  // Qt keeps argc and argv for the application's life: they are members.
  int argc = 1;
  std::string name;
  char* argv[2] = {name.data(), nullptr};
  QApplication application{argc, argv};
};

}  // namespace testsupport
