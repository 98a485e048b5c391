/*
 * Drives the real patch window through Qt: one shared controller owns the panel, its info line and
 * the grid view, and show() hands them samples, a file name and a title. The test follows that
 * path from the empty panel to the named wedge, the pointer readout, closing and showing again.
 * Painting and visibility come through the event loop, so it waits for them before reading the
 * view's state.
 */
#include "VelinorApp/MeasurementWindows/ui/MeasuredPatchGridView.hpp"
#include "VelinorApp/MeasurementWindows/ui/MeasuredPatchGridWindowController.hpp"

#include "shared/measurement/ArgyllCIELab.hpp"

#include "platform/core/Files.hpp"
#include "platform/core/Text.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/app/MeasurementWindows/MeasurementWindowsTestSupport.hpp"
#include "tests/app/CurveEditors/Screenshots.hpp"

#include <gtest/gtest.h>

#include <QLabel>

using namespace app;
using platform::TestHarness;
using Step = platform::TestHarness::MouseStep;

namespace {

// Gives the wedge's readings in file order, so index 7 is the patch named A8.
std::vector<shared::LocatedLabSample> namedWedge() {
  const auto text =
      platform::decodeTextFile(platform::readFile(measurementwindows_test::sharedFixture("wedge21x2-named.ti3")));
  shared::ArgyllCIELab reader(platform::splitLines(text), shared::MeasurementDataUsage::Correction);
  reader.processMeasurements();
  return reader.allLocatedSamples;
}

}  // namespace

TEST(MeasuredPatchGridWindow, OneSharedPanelShowsTheNamedWedgeWithAReadout) {
  auto& controller = MeasuredPatchGridWindowController::shared();
  EXPECT_EQ(&controller, &MeasuredPatchGridWindowController::shared());
  QWidget* panel = controller.window();
  EXPECT_EQ(panel->size(), QSize(620, 620));
  EXPECT_EQ(panel->minimumSize(), QSize(240, 260));
  // A tool window of the window that shows it, not one above every window.
  EXPECT_TRUE((panel->windowFlags() & Qt::WindowType_Mask) == Qt::Tool);
  EXPECT_FALSE(panel->windowFlags() & Qt::WindowStaysOnTopHint);
  // Holds while nothing has been shown yet: the controller is shared, so an earlier show() in the
  // same process would leave its own text here.
  EXPECT_EQ(controller.infoLabel()->text(), "No measurements loaded");

  const auto samples = namedWedge();
  ASSERT_EQ(samples.size(), 42u);
  controller.show(samples, std::string("wedge21x2-named.ti3"), "Measured Patches");
  ASSERT_TRUE(TestHarness::waitUntil([&] { return panel->isVisible(); }));
  EXPECT_EQ(panel->windowTitle(), "Measured Patches — wedge21x2-named.ti3");
  EXPECT_EQ(controller.infoLabel()->text(), "42 patches · 2 × 21 grid   —   wedge21x2-named.ti3");

  auto* grid = controller.gridView();
  grid->update();
  // update() only schedules a paint. The squares are made for the view's real size, so indexing
  // patchRects before this wait could read an empty list.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return grid->grid.patchRects.size() == 42; }));
  const auto& rect = grid->grid.patchRects[7];
  const QPointF over(rect.x + rect.width / 2, rect.y + rect.height / 2);
  TestHarness::mouse(grid, Step::move, over);
  ASSERT_TRUE(TestHarness::waitUntil([&] { return grid->readout()->isVisible(); }));
  EXPECT_EQ(grid->readout()->text().toStdString(), *grid->grid.readoutText(7));
  // Sample 7 is shown as #8, counting from one.
  EXPECT_TRUE(grid->readout()->text().startsWith(" #8  A8   L "));
  // The plain offset of 12 on both axes: this patch is far enough from the right and bottom edges
  // that the label does not flip.
  EXPECT_EQ(grid->readout()->pos(), QPoint(int(std::lround(over.x() + 12)), int(std::lround(over.y() + 12))));
  EXPECT_TRUE(curveeditors_test::screenshot(panel, "measured-patches"));

  // With 21 columns in at most 620 points a cell is under 30, so two rows take less than 60 in
  // height and leave a wide margin above them.
  TestHarness::mouse(grid, Step::move, QPointF(2, 2));  // the margin above the grid
  EXPECT_FALSE(grid->readout()->isVisible());

  panel->close();
  EXPECT_FALSE(panel->isVisible());
  // The same panel pointer is used after close(), so closing must hide the panel and not delete
  // it.
  controller.show({{"", 0, shared::CIELab(50, 0, 0)}}, std::nullopt, "Measured Patches");
  ASSERT_TRUE(TestHarness::waitUntil([&] { return panel->isVisible(); }));
  // Without a file name the title and the info line lose their suffix, and nothing of the earlier
  // file may remain.
  EXPECT_EQ(panel->windowTitle(), "Measured Patches");
  EXPECT_EQ(controller.infoLabel()->text(), "1 patch · 1 × 1 grid");
  panel->close();
}
