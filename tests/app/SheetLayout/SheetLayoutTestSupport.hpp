/*
 * Lets tests drive the sheet view model without a window and supplies image files for it to work
 * on. The recording host stores what it is told and runs undo and redo only when a test asks,
 * while the recording delegate just logs its calls. A step that is run registers its own reverse
 * through the same host, and that is how entries move between the two stacks. The image helpers
 * write real files into the temporary home and return their paths.
 */
#pragma once
// A host that records redraws and keeps an undo stack with the same
// alternation as the window's: registrations made while undoing form the
// redo step.
#include "VelinorApp/SheetLayout/SheetViewModel.hpp"
#include "platform/image/ImageWriter.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <string>
#include <utility>
#include <vector>

namespace sheettest {

struct RecordingHost : app::SheetViewHost {
  int fullRedraws = 0;
  std::vector<app::Rect> rects;
  std::vector<std::pair<std::string, std::function<void()>>> undoStack, redoStack;
  // The first two flags are set only while a step runs, and they tell registerUndo which stack a
  // registration belongs to. Clear the third to test an edit with no undo available.
  bool undoing = false, redoing = false, hasUndoManager = true;
  std::vector<std::filesystem::path> recents;

  void setNeedsDisplay() override { ++fullRedraws; }
  void setNeedsDisplayInRect(const app::Rect& r) override { rects.push_back(r); }
  bool registerUndo(const std::string& name, std::function<void()> action) override {
    // The action is dropped unrun, and false tells the caller so.
    if (!hasUndoManager) return false;
    if (undoing) redoStack.emplace_back(name, std::move(action));
    else {
      undoStack.emplace_back(name, std::move(action));
      // A fresh edit makes the old redo steps invalid, but a redo must keep those still waiting:
      // after two undos, the first redo leaves one.
      if (!redoing) redoStack.clear();
    }
    return true;
  }
  void noteRecentDocument(const std::filesystem::path& url) override { recents.push_back(url); }
  std::string undoName() const { return undoStack.empty() ? "" : undoStack.back().first; }
  void undo() {
    // The stack must not be empty. Each registration is its own step, so an action that registers
    // twice leaves two redo entries.
    auto step = std::move(undoStack.back());
    undoStack.pop_back();
    undoing = true;
    step.second();
    undoing = false;
  }
  void redo() {
    auto step = std::move(redoStack.back());
    redoStack.pop_back();
    redoing = true;
    step.second();
    redoing = false;
  }
};

// One list keeps the order across four callbacks; notes are apart, so their order relative to
// those is not recorded.
struct RecordingDelegate : app::SheetViewDelegate {
  std::vector<std::string> calls;
  std::vector<std::string> notes;
  void reloadImageQueue() override { calls.push_back("reloadImageQueue"); }
  void refreshInspector() override { calls.push_back("refreshInspector"); }
  void updateStatusLine() override { calls.push_back("updateStatusLine"); }
  void syncTableSelection() override { calls.push_back("syncTableSelection"); }
  void appendStatusNote(const std::string& note) override { notes.push_back(note); }
};

// A gray image of the given size and resolution in the test's home.
inline std::filesystem::path grayImage(const std::string& name, int width, int height,
                                       std::optional<double> dpi = std::nullopt, std::uint8_t level = 128,
                                       platform::ImageFileType type = platform::ImageFileType::tiff) {
  platform::Bitmap b;
  b.width = width;
  b.height = height;
  b.format = platform::PixelFormat::gray8;
  b.colorSpace = platform::BitmapColorSpace::grayGamma22;
  b.data.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), level);
  const auto path = testsupport::temporaryHome() / name;
  platform::ImageWriteOptions options;
  options.type = type;
  options.dpi = dpi;
  platform::writeImageFile(b, path, options);
  return path;
}

// A gray ramp, black at the left edge and white at the right.
inline std::filesystem::path rampImage(const std::string& name, int width, int height,
                                       std::optional<double> dpi = std::nullopt) {
  platform::Bitmap b;
  b.width = width;
  b.height = height;
  b.format = platform::PixelFormat::gray8;
  b.colorSpace = platform::BitmapColorSpace::grayGamma22;
  b.data.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // Width must be at least 2, since the divisor is width - 1. Division truncates: width 5 gives 0,
  // 63, 127, 191, 255.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      b.data[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
          static_cast<std::uint8_t>(255 * x / (width - 1));
  const auto path = testsupport::temporaryHome() / name;
  platform::ImageWriteOptions options;
  options.dpi = dpi;
  platform::writeImageFile(b, path, options);
  return path;
}

// The random id keeps two placements with equal frame and path distinct.
inline app::PlacedImage placed(app::Rect frame, const std::filesystem::path& url = "/nowhere/a.tif") {
  return app::PlacedImage(app::UUID::random(), url, frame);
}

}  // namespace sheettest
