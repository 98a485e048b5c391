#pragma once
// What the negatives' window tests share: a small photograph-like picture,
// controls by name, the outside tools that check written files, and
// answering a save panel through its format choice.
#include "platform/image/Bitmap.hpp"
#include "platform/image/ImageWriter.hpp"
#include "platform/ui/FilePanelDialog.hpp"
#include "platform/ui/TestHarness.hpp"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace negatives_test {

// A blue sky fading down, a warm disc, and a gray step ramp along the bottom.
inline std::filesystem::path writePhoto(const std::filesystem::path& path, int width = 300, int height = 200) {
  platform::Bitmap b{width, height, platform::PixelFormat::rgb8, platform::BitmapColorSpace::sRGB, false, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double r = 0.45 + 0.4 * y / height, g = 0.6 + 0.3 * y / height, bl = 0.95;
      const double dx = x - width * 0.62, dy = y - height * 0.42;
      if (std::hypot(dx, dy) < height * 0.22) r = 0.9, g = 0.55, bl = 0.3;
      if (y > height * 0.8) r = g = bl = std::floor(10.0 * x / width) / 9.0;
      for (double c : {r, g, bl}) b.data.push_back(static_cast<std::uint8_t>(std::lround(std::min(1.0, c) * 255)));
    }
  platform::ImageWriteOptions options;
  options.type = platform::ImageFileType::png;
  platform::writeImageFile(b, path, options);
  return path;
}

// The named control below the widget; a test failure when there is none.
template <class T>
T* child(QWidget* widget, const char* name) {
  T* found = widget->findChild<T*>(name);
  EXPECT_NE(found, nullptr) << name;
  return found;
}

// A command's standard output.
inline std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer{};
    while (const std::size_t n = fread(buffer.data(), 1, buffer.size(), p)) out.append(buffer.data(), n);
    pclose(p);
  }
  return out;
}

inline bool hasTool(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Waits for the save panel, picks the format (none: leaves it) and saves
// under the path; false when no panel or no format choice came.
inline bool answerSavePanel(int formatChoice, const std::filesystem::path& file) {
  platform::FilePanelDialog* panel = nullptr;
  if (!platform::TestHarness::waitUntil(
          [&] { return (panel = qobject_cast<platform::FilePanelDialog*>(platform::TestHarness::visibleDialog())); }))
    return false;
  if (formatChoice >= 0) {
    if (!panel->typeChoice()) return false;
    panel->typeChoice()->setCurrentIndex(formatChoice);
  }
  panel->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(file.string()));
  auto* buttons = panel->findChild<QDialogButtonBox*>("buttonBox");
  QPushButton* ok = buttons->button(QDialogButtonBox::Save);
  if (!ok) ok = qobject_cast<QPushButton*>(buttons->buttons().front());
  ok->click();
  return true;
}

}  // namespace negatives_test
