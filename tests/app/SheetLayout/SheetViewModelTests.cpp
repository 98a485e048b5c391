/*
 * Drives the sheet view model through its public calls and checks the document, selection, undo
 * steps, redraws and status notes that result. A canvas joins one model to a recording host and
 * delegate, and pointer events are given in sheet points and converted to view points first.
 * Adding images has two stages: frames appear at once, while decoding finishes on the main queue,
 * so those tests run the queue until a condition holds before they look at the outcome. The
 * placement mode lives in shared user defaults, so tests that depend on it set it before acting.
 */
#include "VelinorApp/SheetLayout/NewImagePlacement.hpp"
#include "VelinorApp/SheetLayout/SheetViewModel.hpp"
#include "VelinorApp/Sheets/SourceImageCache.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/UserDefaults.hpp"
#include "tests/app/SheetLayout/SheetLayoutTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <new>

using namespace app;
using namespace sheettest;

namespace {

// The model is given pointers to the host and the delegate, so both are declared before it:
// members are built in this order and destroyed in reverse, which keeps the two alive for as long
// as the model is.
struct Canvas {
  RecordingHost host;
  RecordingDelegate delegate;
  SheetViewModel model{&host};
  Canvas() {
    model.delegate = &delegate;
    // With the 612 × 792 paper these bounds make height the limiting side, and the fit scale and
    // offsets checked below follow from them.
    model.boundsSize = {1000, 800};
  }
  // Puts an image straight into the document instead of going through addImages, so nothing is
  // decoded, selected or recorded for undo. Later calls land later in the vector, which is also
  // the drawing order, so the last one added is topmost.
  UUID add(Rect frame) {
    auto image = placed(frame);
    const auto id = image.id();
    model.mutateDocument([&](SheetDocument& d) { d.images.push_back(image); });
    return id;
  }
  const PlacedImage& image(std::size_t i) const { return model.document().images.at(i); }
  // Sheet points to view points, for pointer events.
  Point view(double x, double y) const { return model.sheetToViewTransform().apply({x, y}); }
};

// The mode is a stored preference, not part of a model, so it outlives the test that sets it and
// applies to every canvas in the process.
void setMode(NewImagePlacementMode mode) { NewImagePlacementPreference::setMode(mode); }

}  // namespace

TEST(SheetViewGeometry, FitPrintSizeAndActualPixels) {
  Canvas c;
  const auto t = c.model.sheetToViewTransform();
  // A margin of 24 view points is kept on each side: (800 - 48) / 792 = 0.9495. The paper is then
  // 581.09 wide, and (1000 - 581.09) / 2 = 209.45 centres it.
  EXPECT_DOUBLE_EQ(t.a, 0.9494949494949495);
  EXPECT_DOUBLE_EQ(t.tx, 209.45454545454544);
  EXPECT_DOUBLE_EQ(t.ty, 24);

  c.model.zoomMode = SheetZoomMode::actualPixels;
  c.model.backingScaleFactor = 2;
  // The scale is in view points, so two device pixels per point halve it: 10 / 2 = 5. Without a
  // backing factor the model counts one pixel per point and gives 10.
  EXPECT_DOUBLE_EQ(c.model.zoomScale(), 5);
  // At this zoom the frame outgrows the visible 800 × 600: 612 × 5 + 48 = 3108 and 792 × 5 + 48 =
  // 4008, the 48 being the margin on both sides.
  EXPECT_EQ(c.model.frameSize({800, 600}), (Size{3108, 4008}));
  c.model.backingScaleFactor.reset();
  EXPECT_DOUBLE_EQ(c.model.zoomScale(), 10);

  c.model.zoomMode = SheetZoomMode::printSize;
  EXPECT_DOUBLE_EQ(c.model.zoomScale(), 1);  // no screen facts
  c.model.screenWidthPoints = 1440;
  c.model.screenWidthMillimetres = 0;
  // A width of zero millimetres would lead to a division by zero, so it falls back to scale 1 just
  // as an absent width does.
  EXPECT_DOUBLE_EQ(c.model.zoomScale(), 1);
  c.model.screenWidthMillimetres = 508;  // 20 inches: 72 points per inch
  EXPECT_DOUBLE_EQ(c.model.zoomScale(), 1);

  // Paper without width has no fit scale, and the transform falls back to scale 1 with no
  // horizontal offset.
  c.model.mutateDocument([](SheetDocument& d) { d.layout.paperSize = {0, 792}; });
  EXPECT_DOUBLE_EQ(c.model.sheetToViewTransform().a, 1);
  EXPECT_DOUBLE_EQ(c.model.sheetToViewTransform().tx, 0);
}

TEST(SheetViewSelection, ReportsOnlyChangesAndKeepsAnAnchor) {
  Canvas c;
  const auto a = c.add({20, 20, 50, 50}), b = c.add({100, 20, 50, 50}), d = c.add({200, 20, 50, 50});
  c.model.setSelection({a, b}, a);
  EXPECT_EQ(c.delegate.calls, (std::vector<std::string>{"syncTableSelection", "refreshInspector", "updateStatusLine"}));
  c.delegate.calls.clear();
  // Setting the same set and anchor again must stay silent; otherwise a delegate that answers by
  // setting the selection could go round in circles.
  c.model.setSelection({a, b}, a);
  EXPECT_TRUE(c.delegate.calls.empty());

  // An ID that belongs to no image in the document is filtered out, so the selection ends up empty
  // and so does the anchor.
  c.model.setSelection({UUID::random()}, std::nullopt);
  EXPECT_TRUE(c.model.selectedIDs().empty());
  EXPECT_FALSE(c.model.anchorID());

  // Ctrl-click on the anchor: the topmost remaining selected image takes over.
  c.model.setSelection({a, b, d}, b);
  c.model.toggleSelection(b);
  EXPECT_EQ(c.model.anchorID(), d);
  c.model.toggleSelection(a);  // a selected image other than the anchor
  EXPECT_EQ(c.model.anchorID(), d);

  // Shift-click without an anchor selects the one image.
  c.model.setSelection({}, std::nullopt);
  c.model.extendSelection(b);
  EXPECT_EQ(c.model.selectedIDs(), (std::set<UUID>{b}));
  // Extending keeps the anchor where it was and adds to the set; only the case without an anchor
  // moves it.
  c.model.extendSelection(d);
  EXPECT_EQ(c.model.selectedIDs(), (std::set<UUID>{b, d}));
  EXPECT_EQ(c.model.anchorID(), b);

  // Removing the anchor: the topmost remaining selected image is the anchor.
  c.model.setSelection({a, b, d}, d);
  // The selection is brought back in line inside mutateDocument: d leaves the set along with its
  // image, and of a and b the later one in the vector becomes the anchor.
  c.model.mutateDocument([](SheetDocument& doc) { doc.images.pop_back(); });
  EXPECT_EQ(c.model.anchorID(), b);

  // The counter is cleared so that only the label counts: the first call changes it and redraws
  // everything, the second finds the same text and does nothing.
  c.host.fullRedraws = 0;
  c.model.setPrintConditionsLabel("Ink X");
  c.model.setPrintConditionsLabel("Ink X");
  EXPECT_EQ(c.host.fullRedraws, 1);
}

TEST(SheetViewAdding, CascadesUndoesAndDropsUndecodableFiles) {
  setMode(NewImagePlacementMode::fitToPage);
  Canvas c;
  // An image already on the sheet shows that the cascade counts from the start of each add, not
  // from the number of images present: the first new frame still sits in the top left corner.
  c.model.mutateDocument([](SheetDocument& d) { d.images.push_back(placed({300, 300, 50, 50})); });
  const auto good = grayImage("good.tif", 300, 200, 300);
  const auto bad = testsupport::temporaryHome() / "bad.jpg";
  platform::writeFileAtomically(bad, std::string_view("not an image"));
  const auto missing = testsupport::temporaryHome() / "missing.png";
  c.model.addImages({good, bad, missing}, true);
  // All three files are in the document as soon as addImages returns, including the two that
  // cannot be decoded.
  ASSERT_EQ(c.model.document().images.size(), 4u);
  // Before decoding: the header gives good.tif its 3:2 aspect in the square.
  EXPECT_EQ(c.image(1).frame, (Rect{18, 774 - 172.8, 259.2, 172.8}));
  // With y growing upwards, 774 is the top of the printable area (792 - 18). Each further file
  // moves 24 right and 24 down, and a file whose header gives no size keeps the whole 259.2
  // square.
  EXPECT_EQ(c.image(2).frame, (Rect{42, 774 - 259.2 - 24, 259.2, 259.2}));
  EXPECT_EQ(c.image(3).frame, (Rect{66, 774 - 259.2 - 48, 259.2, 259.2}));
  EXPECT_EQ(c.host.undoName(), "Add Images");
  const auto ids = std::vector<UUID>{c.image(1).id(), c.image(2).id(), c.image(3).id()};

  // The count falls from 4 to 2 once decoding has failed for two files. Selection, recent files
  // and the note are settled by then too.
  ASSERT_TRUE(platform::runMainQueueUntil([&] { return c.model.document().images.size() == 2; }));
  EXPECT_EQ(c.image(1).sourceURL, good);
  EXPECT_EQ(c.model.selectedIDs(), (std::set<UUID>{ids[0]}));
  EXPECT_EQ(c.host.recents, (std::vector<std::filesystem::path>{good}));
  ASSERT_FALSE(c.delegate.notes.empty());
  EXPECT_EQ(c.delegate.notes.back(), "Could not read bad.jpg, missing.png — removed from the sheet");

  c.host.undo();
  EXPECT_EQ(c.model.document().images.size(), 1u);
  // Redo brings back one image, not three: the files dropped after decoding have left the undo
  // step as well. It also keeps the ID it had, so anything that refers to the image by ID still
  // finds it.
  c.host.redo();
  ASSERT_EQ(c.model.document().images.size(), 2u);
  EXPECT_EQ(c.image(1).id(), ids[0]);
}

// A decode that runs short of memory: the file is named as such (not as
// unreadable) and left out; the images already placed and the rest of the
// add stay.
TEST(SheetViewAdding, AShortageOfMemoryIsToldAndLosesNothingPlaced) {
  setMode(NewImagePlacementMode::fitToPage);
  // The last argument replaces the decoder. This one throws bad_alloc for names that start with
  // "large" and hands all others to the real decoder, so the shortage is repeatable and hits a
  // single file.
  auto cache = std::make_shared<SourceImageCache>(
      1600, SourceImageCache::defaultMaximumEntries, SourceImageCache::defaultMaximumPreviewBytes,
      [](const std::filesystem::path& url, double maxPixelSize) {
        if (url.filename().string().starts_with("large")) throw std::bad_alloc();
        return SourceImageCache::decode(url, maxPixelSize);
      });
  Canvas c;
  c.model.setCache(cache);
  const auto placedFirst = grayImage("placed.tif", 300, 200, 300);
  c.model.addImages({placedFirst}, false);
  // The anchor is set only after decoding, which makes it a sign that the first add is complete
  // before the second begins.
  ASSERT_TRUE(platform::runMainQueueUntil([&] { return c.model.anchorID().has_value(); }));
  const auto b = grayImage("b.tif", 300, 200, 300), large = grayImage("large.tif", 300, 200, 300),
             d = grayImage("d.tif", 300, 200, 300);
  c.model.addImages({b, large, d}, false);
  // The count goes from 1 to 4 when the add starts and back to 3 when large.tif is removed, so 3
  // marks the end of the second add.
  ASSERT_TRUE(platform::runMainQueueUntil([&] { return c.model.document().images.size() == 3; }));
  std::vector<std::filesystem::path> onSheet;
  for (const auto& image : c.model.document().images) onSheet.push_back(image.sourceURL);
  EXPECT_EQ(onSheet, (std::vector<std::filesystem::path>{placedFirst, b, d}));
  for (const auto& url : onSheet) EXPECT_TRUE(cache->cachedEntry(url)) << url.filename();
  // The cache remembers the shortage for each file, which is how the note can tell it apart from a
  // file that cannot be read.
  EXPECT_TRUE(cache->ranShortOfMemory(large));
  EXPECT_FALSE(cache->ranShortOfMemory(b));
  ASSERT_FALSE(c.delegate.notes.empty());
  EXPECT_EQ(c.delegate.notes.back(),
            "Not enough memory to read large.tif — removed from the sheet; the images already placed are kept");
  for (const auto& note : c.delegate.notes) EXPECT_EQ(note.find("Could not read"), std::string::npos) << note;
}

// An image whose whole preview the cache let go is decoded again once it is
// wanted larger than its small copy, and the sheet redrawn; asked again at
// the same zoom it is not read twice.
TEST(SheetViewAdding, AReducedPreviewWantedLargerIsDecodedAgain) {
  int decodes = 0;
  // One entry at most keeps its whole preview, so decoding the second file forces the first down
  // to its small copy. The counter is held by reference and sees every decode.
  auto cache = std::make_shared<SourceImageCache>(
      1600, 1, SourceImageCache::defaultMaximumPreviewBytes,
      [&decodes](const std::filesystem::path& url, double maxPixelSize) {
        ++decodes;
        return SourceImageCache::decode(url, maxPixelSize);
      });
  Canvas c;
  c.model.setCache(cache);
  const auto a = grayImage("whole-a.tif", 600, 400, 300), b = grayImage("whole-b.tif", 600, 400, 300);
  c.model.addImages({a, b}, false);
  ASSERT_TRUE(platform::runMainQueueUntil([&] { return c.model.anchorID().has_value(); }));
  ASSERT_TRUE(cache->cachedEntry(a)->previewReduced);
  ASSERT_EQ(decodes, 2);
  c.host.fullRedraws = 0;
  c.model.askForWholePreview(a);
  // The second request arrives while the first is still pending and must join it; the total of 3
  // decodes below proves that only one more was made.
  c.model.askForWholePreview(a);
  ASSERT_TRUE(platform::runMainQueueUntil([&] { return c.host.fullRedraws > 0; }));
  EXPECT_FALSE(cache->cachedEntry(a)->previewReduced);
  // The full 600 pixels are back because the file is smaller than the 1600 pixel limit given to
  // the cache.
  EXPECT_EQ(cache->cachedEntry(a)->nsImage->width, 600);
  EXPECT_EQ(decodes, 3);
}

TEST(SheetViewAdding, OneFileIsOneStepAndRedoKeepsItsID) {
  Canvas c;
  c.model.addImages({grayImage("one.tif", 30, 20)}, false);
  EXPECT_EQ(c.host.undoName(), "Add Image");
  const auto id = c.image(0).id();
  // Undo is tried only after the selection has appeared, so that the add is finished and cannot
  // touch the document behind the undo.
  ASSERT_TRUE(platform::runMainQueueUntil([&] { return !c.model.selectedIDs().empty(); }));
  c.host.undo();
  EXPECT_TRUE(c.model.document().images.empty());
  c.host.redo();
  ASSERT_EQ(c.model.document().images.size(), 1u);
  EXPECT_EQ(c.image(0).id(), id);
}

TEST(NewImagePlacement, SizeRules) {
  auto& defaults = platform::UserDefaults::standard();
  // The mode is held as JSON, not as the enum, so that a value of the wrong type or out of range
  // can be stored as well.
  struct Case {
    nlohmann::json mode;
    std::optional<double> fixed;
    std::optional<Size> dpi;
    Size expected;
  } cases[] = {
      {1, std::nullopt, Size{300, 300}, {864, 576}},
      {1, std::nullopt, std::nullopt, {720, 480}},
      {1, std::nullopt, Size{0, 300}, {720, 576}},
      {2, std::nullopt, Size{300, 300}, {720, 480}},
      {2, 0.0, Size{300, 300}, {720, 480}},
      {2, 240.0, Size{300, 300}, {1080, 720}},
      {"2", std::nullopt, Size{300, 300}, {864, 576}},  // wrong type: actualSize
      {7, std::nullopt, Size{300, 300}, {864, 576}},
  };
  // Size in points is pixels × 72 / ppi: 3600 × 72 / 300 = 864. Without a usable resolution 360
  // ppi is taken, 3600 × 72 / 360 = 720, and each axis decides for itself, so a dpi of {0, 300}
  // gives 720 × 576. Mode 2 ignores the file's dpi and uses the fixed value, with 360 again when
  // that is unset or zero.
  for (const auto& k : cases) {
    defaults.set(NewImagePlacementPreference::modeKey, k.mode);
    if (k.fixed) defaults.setDouble(NewImagePlacementPreference::fixedPPIKey, *k.fixed);
    else defaults.remove(NewImagePlacementPreference::fixedPPIKey);
    auto size = NewImagePlacementPreference::size(3600, 2400, k.dpi);
    ASSERT_TRUE(size) << k.mode.dump();
    EXPECT_DOUBLE_EQ(size->width, k.expected.width) << k.mode.dump();
    EXPECT_DOUBLE_EQ(size->height, k.expected.height) << k.mode.dump();
  }
  // Values below 1 are raised to 1, which keeps the division by the fixed ppi from giving huge
  // sizes.
  NewImagePlacementPreference::setFixedPPI(0.25);
  EXPECT_EQ(NewImagePlacementPreference::fixedPPI(), 1);
  EXPECT_FALSE(NewImagePlacementPreference::size(0, 10, std::nullopt));
  setMode(NewImagePlacementMode::fitToPage);
  // Fit to page has no size that follows from the pixels alone, so the caller gets nothing and
  // must work out the frame from the paper.
  EXPECT_FALSE(NewImagePlacementPreference::size(10, 10, std::nullopt));
  EXPECT_EQ(title(NewImagePlacementMode::fixedResolution), "Fixed resolution…");
}

TEST(NewImagePlacement, FirstFrames) {
  Canvas c;
  setMode(NewImagePlacementMode::actualSize);
  // Ten pixels at 360 ppi would be 2 points, so the 24 point minimum applies on both sides, and y
  // = 774 - 24 = 750 puts the top edge at the printable top.
  EXPECT_EQ(c.model.initialFrame({10, 10}, std::nullopt, 0), (Rect{18, 750, 24, 24}));
  EXPECT_EQ(c.model.initialFrame({3600, 2400}, Size{300, 300}, 0), (Rect{18, 774 - 576, 864, 576}));
  setMode(NewImagePlacementMode::fitToPage);
  EXPECT_EQ(c.model.initialFrame({100, 100}, std::nullopt, 0), (Rect{18, 774 - 259.2, 259.2, 259.2}));
  // Far down the cascade the paper rule keeps 24 pt on the paper.
  const Rect deep = c.model.initialFrame({100, 100}, std::nullopt, 40);
  EXPECT_DOUBLE_EQ(deep.x, 612 - 24);
  EXPECT_DOUBLE_EQ(deep.y, 24 - 259.2);
}

TEST(SheetViewMouse, MoveSnapsClampsAndNamesItsStep) {
  Canvas c;
  c.model.snapToGrid = true;
  const auto a = c.add({100, 100, 100, 100});
  const auto b = c.add({300, 100, 50, 50});
  // Pressing an unselected image selects it and starts the move, so no setSelection is needed
  // first.
  c.model.mouseDown(c.view(150, 150), {});
  EXPECT_EQ(c.model.dragMode(), SheetViewModel::DragMode::move);
  // Snapping acts on the resulting position, not on the distance dragged: 110.2 / 9 = 12.24 rounds
  // to 12 and 103 / 9 = 11.44 rounds to 11.
  c.model.mouseDragged(c.view(150 + 10.2, 150 + 3));
  EXPECT_DOUBLE_EQ(c.image(0).frame.x, 108);  // 110.2 snaps to 12 × 9
  EXPECT_DOUBLE_EQ(c.image(0).frame.y, 99);   // 103 snaps to 11 × 9
  EXPECT_FALSE(c.host.rects.empty());         // only the touched area is redrawn
  c.model.mouseUp();
  EXPECT_EQ(c.host.undoName(), "Move Image");

  // Two selected, dragged far off the paper: 24 pt stay on it.
  c.model.setSelection({a, b}, a);
  c.model.mouseDown(c.view(150, 150), {});
  c.model.mouseDragged(c.view(-2000, -2000));
  // The paper limit is applied after the grid: a right edge at 24 means x = -76, which is no
  // multiple of 9. If the grid had the last word, the image could slip past the limit.
  EXPECT_DOUBLE_EQ(c.image(0).frame.maxX(), 24);
  c.model.mouseUp();
  EXPECT_EQ(c.host.undoName(), "Move Images");
  c.host.undo();
  EXPECT_DOUBLE_EQ(c.image(0).frame.x, 108);

  // A click inside a multiple selection without moving collapses it.
  const auto steps = c.host.undoStack.size();
  c.model.setSelection({a, b}, a);
  // The press itself must leave both images selected, since it may be the start of a group drag.
  // Only the release without movement reduces the selection to the one clicked.
  c.model.mouseDown(c.view(320, 120), {});
  c.model.mouseUp();
  EXPECT_EQ(c.model.selectedIDs(), (std::set<UUID>{b}));
  EXPECT_EQ(c.host.undoStack.size(), steps);

  // Ctrl-click on the only selected image deselects and starts nothing.
  c.model.mouseDown(c.view(320, 120), {.shift = true, .command = true});
  EXPECT_TRUE(c.model.selectedIDs().empty());
  EXPECT_EQ(c.model.dragMode(), SheetViewModel::DragMode::none);
  c.model.mouseUp();

  // Metric grid.
  c.model.units = SheetUnits::metric;
  c.model.setSelection({b}, b);
  c.model.mouseDown(c.view(320, 120), {});
  c.model.mouseDragged(c.view(321, 120));
  // The grid step is 2.5 mm in points, 2.5 × 72 / 25.4 = 7.0866. One point to the right gives 301,
  // and 301 / 7.0866 = 42.47 snaps to step 42; a position on the grid divides to a whole number.
  EXPECT_NEAR(c.image(1).frame.x / 7.086614173228346, std::round(c.image(1).frame.x / 7.086614173228346), 1e-9);
  c.model.mouseUp();
}

TEST(SheetViewMouse, ResizeKeepsTheMinimumAndIgnoresThePaper) {
  Canvas c;
  c.model.snapToGrid = false;
  const auto a = c.add({100, 100, 100, 100});
  c.model.setSelection({a}, a);
  // The top-right handle, 4 view points inside the corner.
  c.model.mouseDown(c.view(200, 200), {});
  EXPECT_EQ(c.model.dragMode(), SheetViewModel::DragMode::resize);
  // The opposite corner stays put at (100, 100). A pointer beyond it would give a negative size,
  // so both sides stop at 24 and the frame never flips over.
  c.model.mouseDragged(c.view(0, 0));
  EXPECT_EQ(c.image(0).frame, (Rect{100, 100, 24, 24}));
  // The same drag goes on from the frame at the press, not from the shrunken one: 100 + 700 = 800
  // wide and 100 + 100 = 200 high.
  c.model.mouseDragged(c.view(900, 300));
  EXPECT_EQ(c.image(0).frame, (Rect{100, 100, 800, 200}));  // past the paper's edge
  c.model.mouseUp();
  EXPECT_EQ(c.host.undoName(), "Resize Image");
  // With Shift, no handles: a move.
  c.model.mouseDown(c.view(100, 100), {.shift = true});
  EXPECT_EQ(c.model.dragMode(), SheetViewModel::DragMode::move);
  c.model.mouseUp();
}

TEST(SheetViewMouse, Marquee) {
  Canvas c;
  const auto a = c.add({20, 20, 50, 50}), b = c.add({100, 20, 50, 50}), d = c.add({200, 20, 50, 50});
  c.model.setSelection({a}, a);
  c.model.mouseDown(c.view(10, 500), {});
  EXPECT_TRUE(c.model.selectedIDs().empty());  // a plain click on paper deselects at once
  // Touching is enough: the rectangle ends at x = 120, inside b, which spans 100 to 150, while d
  // starts at 200 and stays out.
  c.model.mouseDragged(c.view(120, 10));
  EXPECT_EQ(c.model.selectedIDs(), (std::set<UUID>{a, b}));
  EXPECT_TRUE(c.model.marqueeRectSheet());
  c.model.mouseUp();
  EXPECT_FALSE(c.model.marqueeRectSheet());
  EXPECT_TRUE(c.host.undoStack.empty());
  // Ctrl-drag toggles the images under the rectangle.
  c.model.mouseDown(c.view(90, 500), {.command = true});
  // The rectangle covers x from 90 to 220, so b drops out, d comes in and a, which it does not
  // touch, keeps its state.
  c.model.mouseDragged(c.view(220, 10));
  EXPECT_EQ(c.model.selectedIDs(), (std::set<UUID>{a, d}));
  c.model.mouseUp();
}

TEST(SheetViewKeyboard, NudgeCountsAHeldKeyOnce) {
  Canvas c;
  const auto a = c.add({100, 100, 100, 100});
  EXPECT_FALSE(c.model.keyDown(SheetViewModel::Key::right, false, false));  // nothing selected
  c.model.setSelection({a}, a);
  EXPECT_TRUE(c.model.keyDown(SheetViewModel::Key::right, false, false));
  // The last argument marks an automatic repeat. Repeats move the image but join the step opened
  // by the first press, so ten events add up to 5 points and one undo takes them all back.
  for (int i = 0; i < 9; ++i) c.model.keyDown(SheetViewModel::Key::right, false, true);
  EXPECT_DOUBLE_EQ(c.image(0).frame.x, 105);
  EXPECT_EQ(c.host.undoStack.size(), 1u);
  EXPECT_EQ(c.host.undoName(), "Nudge Image");
  // With the second argument set, one press moves 5 points, as far as the ten plain ones before,
  // and being a fresh press it opens its own step.
  c.model.keyDown(SheetViewModel::Key::up, true, false);
  EXPECT_DOUBLE_EQ(c.image(0).frame.y, 105);
  EXPECT_EQ(c.host.undoStack.size(), 2u);
  c.host.undo();
  c.host.undo();
  EXPECT_EQ(c.image(0).frame, (Rect{100, 100, 100, 100}));
  // At the edge a nudge moves nothing and registers nothing.
  c.model.mutateDocument([](SheetDocument& d) { d.images[0].frame.x = -76; });
  c.model.keyDown(SheetViewModel::Key::left, false, false);
  EXPECT_DOUBLE_EQ(c.image(0).frame.x, -76);
  EXPECT_TRUE(c.host.undoStack.empty());
  EXPECT_FALSE(c.model.performKeyEquivalent("x"));
  EXPECT_TRUE(c.model.performKeyEquivalent("R"));
  EXPECT_EQ(c.image(0).rotationQuarterTurns, 1);
  EXPECT_TRUE(c.model.keyDown(SheetViewModel::Key::escape, false, false));
  EXPECT_TRUE(c.model.selectedIDs().empty());
  // Once nothing is selected, Escape is reported as not handled, so the caller can pass it on.
  EXPECT_FALSE(c.model.keyDown(SheetViewModel::Key::escape, false, false));
}

TEST(SheetViewCommands, RotateCenterDuplicateDelete) {
  Canvas c;
  const auto a = c.add({10, 10, 100, 50});
  const auto b = c.add({588, 300, 200, 40});
  c.model.setSelection({a}, a);
  c.model.rotateSelectedClockwise();
  // The turn is about the centre, here (60, 35): width and height swap, so x = 60 - 25 = 35 and y
  // = 35 - 50 = -15.
  EXPECT_EQ(c.image(0).frame, (Rect{35, -15, 50, 100}));
  EXPECT_EQ(c.host.undoName(), "Rotate Image");
  c.model.setSelection({b}, b);
  c.model.rotateSelectedClockwise();
  // Turning about (688, 320) would give x = 668, off the 612 wide paper, so it is pulled back to
  // 588, where 24 points still show.
  EXPECT_EQ(c.image(1).frame, (Rect{588, 220, 40, 200}));
  for (int i = 0; i < 3; ++i) c.model.rotateSelectedClockwise();
  EXPECT_EQ(c.image(1).rotationQuarterTurns, 0);  // four turns wrap round

  c.model.setSelection({a, b}, b);
  // The flags choose the axes. Only the horizontal one is on, so the centre moves to 612 / 2 = 306
  // and y stays at -15.
  c.model.centerSelected(true, false);
  EXPECT_DOUBLE_EQ(c.image(0).frame.center().x, 306);
  EXPECT_DOUBLE_EQ(c.image(0).frame.y, -15);
  EXPECT_EQ(c.host.undoName(), "Center Images");
  const auto steps = c.host.undoStack.size();
  c.model.centerSelected(true, false);  // already centred
  EXPECT_EQ(c.host.undoStack.size(), steps);

  // Copies are appended behind the originals in the same order, 12 right and 12 down, and take
  // over the selection with the last copy as anchor.
  c.model.duplicateSelected();
  ASSERT_EQ(c.model.document().images.size(), 4u);
  EXPECT_EQ(c.host.undoName(), "Duplicate Images");
  EXPECT_EQ(c.model.selectedIDs(), (std::set<UUID>{c.image(2).id(), c.image(3).id()}));
  EXPECT_EQ(c.model.anchorID(), c.image(3).id());
  EXPECT_DOUBLE_EQ(c.image(2).frame.x, c.image(0).frame.x + 12);
  EXPECT_DOUBLE_EQ(c.image(2).frame.y, c.image(0).frame.y - 12);

  c.model.setSelection({a}, a);
  c.model.deleteSelected();
  EXPECT_EQ(c.host.undoName(), "Delete Image");
  ASSERT_EQ(c.model.document().images.size(), 3u);
  // Undo puts the image back at its old index, not on top, and restores the selection that the
  // deletion had cleared.
  c.host.undo();
  ASSERT_EQ(c.model.document().images.size(), 4u);
  EXPECT_EQ(c.image(0).id(), a);
  EXPECT_EQ(c.model.selectedIDs(), (std::set<UUID>{a}));
  EXPECT_EQ(c.model.anchorID(), a);
  c.model.selectAllImages();
  c.model.deleteSelected();
  EXPECT_EQ(c.host.undoName(), "Delete Images");
}

TEST(SheetViewArrange, FlowNotesAndStacking) {
  setMode(NewImagePlacementMode::actualSize);
  Canvas c;
  for (int i = 0; i < 3; ++i) c.add({0, 0, 576, 720});
  // The printable area is 576 × 756, so one 576 × 720 image fills it. The other two are stacked
  // from the top left, y = 774 - 720 = 54, each 24 further right and down than the last.
  c.model.autoArrange(true, 12);
  ASSERT_EQ(c.delegate.notes.size(), 1u);
  EXPECT_EQ(c.delegate.notes[0], "2 images did not fit at their size — stacked at the top left");
  EXPECT_EQ(c.image(0).frame, (Rect{18, 54, 576, 720}));
  EXPECT_EQ(c.image(1).frame, (Rect{18, 54, 576, 720}));
  EXPECT_EQ(c.image(2).frame, (Rect{42, 30, 576, 720}));
  EXPECT_EQ(c.host.undoName(), "Auto-Arrange");
  const auto steps = c.host.undoStack.size();
  c.model.autoArrange(true, 12);
  EXPECT_EQ(c.host.undoStack.size(), steps);  // nothing moved

  // A second canvas has its own host, so its undo steps stay apart from those of the first, which
  // is undone at the end.
  Canvas w;
  const auto wide = w.add({0, 0, 700, 100});
  for (int i = 0; i < 3; ++i) w.add({0, 0, 576, 720});
  w.model.autoArrange(true, 12);
  ASSERT_EQ(w.delegate.notes.size(), 1u);
  EXPECT_EQ(w.delegate.notes[0],
            "1 image is larger than the printable area at its size — left at that size, top left · "
            "2 images did not fit at their size — stacked at the top left");
  // The stacked images go to the top of the drawing order, the wide one first.
  EXPECT_EQ(w.image(1).id(), wide);
  c.host.undo();
  EXPECT_EQ(c.image(0).frame, (Rect{0, 0, 576, 720}));
}

TEST(SheetViewArrange, FitToPageGridsEverything) {
  setMode(NewImagePlacementMode::fitToPage);
  Canvas c;
  for (int i = 0; i < 5; ++i) c.add({0, 0, 10, 10});
  c.model.autoArrange(true, 12);
  EXPECT_TRUE(c.delegate.notes.empty());
  const double w = c.image(0).frame.width;
  for (std::size_t i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(c.image(i).frame.width, w);  // no aspect: equal cells
  EXPECT_EQ(c.host.undoName(), "Auto-Arrange");
}

TEST(SheetViewArrange, ApplyPlacementSizeTurnsRotatedImages) {
  setMode(NewImagePlacementMode::actualSize);
  Canvas c;
  const auto file = grayImage("big.tif", 360, 240, 300);
  // Decoding beforehand puts pixel size and resolution in the cache, where applyPlacementSize can
  // find them.
  ASSERT_TRUE(c.model.cache()->entry(file));
  c.model.mutateDocument([&](SheetDocument& d) {
    d.images.push_back(placed({100, 100, 10, 10}, file));
    d.images.push_back(placed({100, 100, 10, 10}, file));
    d.images[1].rotationQuarterTurns = 1;
  });
  // The file measures 360 × 72 / 300 = 86.4 by 57.6 points. For the image with a quarter turn the
  // two are swapped, since the frame describes the picture as it lies on the sheet. Both images
  // are resized in one undo step.
  c.model.applyPlacementSize();
  EXPECT_DOUBLE_EQ(c.image(0).frame.width, 86.4);
  EXPECT_DOUBLE_EQ(c.image(0).frame.height, 57.6);
  EXPECT_DOUBLE_EQ(c.image(1).frame.width, 57.6);
  EXPECT_DOUBLE_EQ(c.image(1).frame.height, 86.4);
  EXPECT_DOUBLE_EQ(c.image(0).frame.x, 18);
  EXPECT_EQ(c.host.undoName(), "Apply Placement Size");
}

TEST(SheetViewDrop, AcceptsTheEightExtensionsOnly) {
  const auto folder = testsupport::temporaryHome() / "folder.jpg";
  std::filesystem::create_directories(folder);
  // Upper and lower case count alike and the order is kept. A path need not exist to be accepted,
  // but a real folder is refused even when its name ends in .jpg.
  const auto accepted = SheetViewModel::droppedImageURLs(
      {"/x/a.JPG", "/x/b.pdf", folder, "/x/c.tiff", "/x/d.Psd", "/x/e.bmp", "/x/f", "/x/g.heic"});
  EXPECT_EQ(accepted, (std::vector<std::filesystem::path>{"/x/a.JPG", "/x/c.tiff", "/x/d.Psd", "/x/e.bmp"}));
}

TEST(SheetViewPreviews, MirroringAndTheOriginalShortcut) {
  Canvas c;
  const auto file = grayImage("p.tif", 40, 20, std::nullopt, 200);
  auto entry = c.model.cache()->entry(file);
  ASSERT_TRUE(entry);
  c.model.mutateDocument([&](SheetDocument& d) { d.images.push_back(placed({100, 100, 80, 40}, file)); });
  auto image = c.image(0);
  // With no edit to show, the decoded image itself is handed out, the same object and not a copy,
  // and nothing enters the edited cache.
  EXPECT_EQ(c.model.previewImage(image, *entry), entry->nsImage);
  EXPECT_TRUE(c.model.editedPreviewCache.empty());

  struct Case {
    SheetPreviewMode mode;
    SheetOutputMode output;
    PixelColorMode color;
    bool mirrored;
  } cases[] = {
      {SheetPreviewMode::original, SheetOutputMode::negativeFilm, PixelColorMode::grayGamma22, false},
      {SheetPreviewMode::negative, SheetOutputMode::negativeFilm, PixelColorMode::grayGamma22, true},
      {SheetPreviewMode::correctedNegative, SheetOutputMode::negativeFilm, PixelColorMode::unmanagedDeviceRGB, false},
      {SheetPreviewMode::finalSoftProof, SheetOutputMode::negativeFilm, PixelColorMode::grayGamma22, false},
      {SheetPreviewMode::original, SheetOutputMode::qtrPositive, PixelColorMode::grayGamma22, false},  // mirrorPositive off
  };
  // Mirroring depends on preview mode, output mode and colour mode together; of these combinations
  // only the plain negative of a film is shown mirrored.
  for (const auto& k : cases) {
    c.model.previewMode = k.mode;
    c.model.mutateDocument([&](SheetDocument& d) {
      d.layout.outputMode = k.output;
      d.layout.pixelColorMode = k.color;
    });
    EXPECT_EQ(c.model.showsMirrored(c.image(0)), k.mirrored) << static_cast<int>(k.mode);
  }

  // A negative preview is gray, inverted and mirrored, and cached by image.
  c.model.previewMode = SheetPreviewMode::negative;
  c.model.mutateDocument([](SheetDocument& d) {
    d.layout.outputMode = SheetOutputMode::negativeFilm;
    d.layout.pixelColorMode = PixelColorMode::grayGamma22;
  });
  auto negative = c.model.previewImage(c.image(0), *entry);
  ASSERT_NE(negative, entry->nsImage);
  // The negative of gray 200 is gray 55, shown on the sRGB screen as light.
  const double light = std::pow(55 / 255.0, 2.2);
  // The value follows the gamma 2.2 gray to linear light and from there through the sRGB curve:
  // (55 / 255)^2.2 = 0.034, which encodes to about 52. The tolerance of 2 leaves room for rounding
  // in the conversion.
  EXPECT_NEAR(static_cast<int>(negative->component(0, 0, 0)), 255 * (1.055 * std::pow(light, 1 / 2.4) - 0.055), 2);
  EXPECT_EQ(c.model.previewImage(c.image(0), *entry), negative);
  c.model.mutateDocument([](SheetDocument& d) { d.images[0].rotationQuarterTurns = 1; });
  // A rotation makes the cached preview stale, so a new one is built from the 40 × 20 source and
  // comes out 20 wide.
  auto turned = c.model.previewImage(c.image(0), *entry);
  EXPECT_NE(turned, negative);
  EXPECT_EQ(turned->width, 20);
  // Removing an image also removes its cached preview, or previews of deleted images would pile
  // up.
  c.model.mutateDocument([](SheetDocument& d) { d.images.clear(); });
  EXPECT_TRUE(c.model.editedPreviewCache.empty());
}

TEST(SheetViewEyedropper, ReadsTheSourcePixel) {
  Canvas c;
  const auto white = grayImage("w.tif", 20, 20, std::nullopt, 255);
  const auto black = grayImage("k.tif", 20, 20, std::nullopt, 0);
  ASSERT_TRUE(c.model.cache()->entry(white));
  ASSERT_TRUE(c.model.cache()->entry(black));
  c.model.mutateDocument([&](SheetDocument& d) {
    d.images.push_back(placed({100, 100, 100, 100}, white));
    d.images.push_back(placed({300, 100, 100, 100}, black));
    d.images.push_back(placed({100, 400, 100, 100}, "/not/decoded.tif"));
  });
  // Ink is the reverse of the gray value: 255 prints nothing and reads 0%, while 0 reads 100%.
  EXPECT_EQ(c.model.eyedropperReadout(c.view(150, 150)), "K: 0.0%");
  EXPECT_EQ(c.model.eyedropperReadout(c.view(350, 150)), "K: 100.0%");
  // There is no readout over an image whose pixels have not been decoded, nor over bare paper
  // between two images.
  EXPECT_FALSE(c.model.eyedropperReadout(c.view(150, 450)));
  EXPECT_FALSE(c.model.eyedropperReadout(c.view(250, 150)));
  EXPECT_EQ(c.model.graySamplers.size(), 2u);
  c.model.eyedropperEnabled = true;
  // The argument is the previous value, so the property has to be set before the call. Going from
  // on to off is what frees the samplers.
  c.model.eyedropperEnabledDidChange(false);
  c.model.eyedropperEnabled = false;
  c.model.eyedropperEnabledDidChange(true);
  EXPECT_TRUE(c.model.graySamplers.empty());
  c.model.mutateDocument([](SheetDocument& d) { d.layout.outputMode = SheetOutputMode::positivePrint;
                                                d.layout.pixelColorMode = PixelColorMode::printerManagedRGB; });
  EXPECT_EQ(c.model.eyedropperReadout(c.view(150, 150)), "RGB: 255, 255, 255");
}

TEST(SheetViewDrawing, RedrawRectAllowances) {
  Canvas c;
  c.model.boundsSize = {400, 444};  // s = 0.5
  // Height decides again: (444 - 48) / 792 = 0.5, while the width would allow 0.575. The smaller
  // scale wins.
  EXPECT_DOUBLE_EQ(c.model.zoomScale(), 0.5);
  auto image = placed({0, 0, 100, 100});
  const Rect plain = c.model.redrawRect(image);
  c.model.mutateDocument([](SheetDocument& d) { d.layout.showProfileLabels = true; });
  const Rect labelled = c.model.redrawRect(image);
  EXPECT_DOUBLE_EQ(labelled.width - plain.width, 40);  // 20 on each side
  // The 100 point frame is 50 wide at this scale, and each side adds 23 for what is drawn around
  // it, 96 in all. An allowance that is too small would leave traces behind after a move.
  EXPECT_DOUBLE_EQ(plain.width, 50 + 2 * (2 + 9 + 12));
}

TEST(SheetViewKeyboard, TableKeysAndContextMenuSelection) {
  Canvas c;
  const auto a = c.add({100, 100, 100, 100});
  const auto b = c.add({300, 100, 100, 100});
  using K = SheetViewModel::Key;
  EXPECT_FALSE(c.model.handleTableKey(K::escape, "\x1b", false, false, false));  // nothing selected
  c.model.setSelection({a}, a);
  EXPECT_FALSE(c.model.handleTableKey(K::other, "r", true, false, true));   // Ctrl with Control held
  // The letter counts in either case, as long as the last flag is set and the first is not.
  EXPECT_TRUE(c.model.handleTableKey(K::other, "R", false, false, true));
  EXPECT_EQ(c.image(0).rotationQuarterTurns, 1);
  EXPECT_FALSE(c.model.handleTableKey(K::other, "x", false, false, false));
  EXPECT_TRUE(c.model.handleTableKey(K::escape, "\x1b", false, false, false));
  EXPECT_TRUE(c.model.selectedIDs().empty());
  c.model.setSelection({a, b}, a);
  // A right-click on a selected image keeps the multiple selection.
  EXPECT_EQ(c.model.prepareContextMenu(c.view(320, 120)), 1u);
  EXPECT_EQ(c.model.selectedIDs().size(), 2u);
  // A right-click on bare paper yields no image index and clears the selection, so a menu opened
  // there cannot act on images chosen earlier.
  EXPECT_FALSE(c.model.prepareContextMenu(c.view(10, 700)));
  EXPECT_TRUE(c.model.selectedIDs().empty());
  c.model.setSelection({b}, b);
  EXPECT_TRUE(c.model.handleTableKey(K::backspace, "\x7f", false, false, false));
  EXPECT_EQ(c.model.document().images.size(), 1u);
}
