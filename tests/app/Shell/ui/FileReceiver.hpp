#pragma once

#include "VelinorApp/Common/VLNExternalFileOpening.hpp"

#include <QWidget>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace app::shell_test {

// A window that takes one kind of file and records what it got.
class Receiver : public QWidget, public VLNExternalFileOpening {
 public:
  explicit Receiver(std::set<std::string> extensions) : extensions_(std::move(extensions)) {}
  std::set<std::string> handledExtensions() const override { return extensions_; }
  bool openFile(const std::filesystem::path& file) override {
    opened.push_back(file);
    return true;
  }
  std::vector<std::filesystem::path> opened;

 private:
  std::set<std::string> extensions_;
};

}  // namespace app::shell_test
