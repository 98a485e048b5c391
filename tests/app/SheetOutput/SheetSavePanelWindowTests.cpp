/*
 * Drives the real save panel from a layout window and checks that its format pop-up decides the
 * allowed types, the listed filter and the bit depth of the file written. Each save first queues a
 * callback for the next dialog, then triggers the save, waits until rendering has stopped and
 * reads the header of the written file. What the callback sees goes into a PanelSeen, so the test
 * can compare it once the save is over.
 */
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/image/ImageReader.hpp"
#include "platform/image/ImageWriter.hpp"
#include "platform/ui/FilePanelDialog.hpp"
#include "platform/ui/QtFilePanelPresenter.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace app;
using platform::TestHarness;
namespace fs = std::filesystem;

namespace {

struct PanelSeen {
  QStringList formats;
  int initial = -1;
  std::vector<std::vector<std::string>> typesAfterEachChoice;
  // The file-type filter the panel lists at the start and after each choice.
  QStringList filters;
};

// Picks the formats in turn in the real save panel's pop-up, then saves
// under the name.
void answerSavePanel(PanelSeen& seen, std::vector<int> choices, const fs::path& name) {
  // The callback is registered here and runs when the save opens its dialog, so this must come
  // before the save is triggered. It writes through a reference to seen, which therefore has to
  // outlive the save; choices and name are copied because this function has returned by then.
  TestHarness::answerNextDialog([&seen, choices, name](QDialog* dialog) {
    auto* panel = qobject_cast<platform::FilePanelDialog*>(dialog);
    ASSERT_TRUE(panel && panel->typeChoice());
    for (int i = 0; i < panel->typeChoice()->count(); ++i) seen.formats << panel->typeChoice()->itemText(i);
    seen.initial = panel->typeChoice()->currentIndex();
    // Recorded before a choice is made, so filters ends up one longer than typesAfterEachChoice:
    // choices {2, 0, 2} give 4 filters and 3 type lists.
    seen.filters << panel->selectedNameFilter();
    for (int choice : choices) {
      panel->typeChoice()->setCurrentIndex(choice);
      seen.typesAfterEachChoice.push_back(panel->allowedTypes());
      seen.filters << panel->selectedNameFilter();
    }
    panel->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(name.string()));
    panel->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Save)->click();
  });
}

}  // namespace

TEST(SheetSavePanel, TheFormatPopUpSetsTypesAndBitDepth) {
  platform::ScriptedPresenter alerts;
  platform::QtFilePanelPresenter panels;
  platform::setDefaultPresenters(&alerts, &panels);
  const fs::path home = testsupport::temporaryHome();
  platform::Bitmap b;
  b.width = b.height = 40;
  b.format = platform::PixelFormat::gray8;
  b.colorSpace = platform::BitmapColorSpace::grayGamma22;
  b.data.assign(1600, 90);
  platform::writeImageFile(b, home / "gray.png", {});
  {
    // The inner block destroys the controller before the default presenters are cleared at the end
    // of the test.
    SheetLayoutViewController controller;
    controller.loadViewIfNeeded();
    controller.show();
    auto& model = controller.sheetView()->model();
    model.addImages({home / "gray.png"}, false);
    ASSERT_TRUE(TestHarness::waitUntil([&] { return !model.document().images.empty(); }));
    // The later check that the panel starts on item 0, 16-bit TIFF, depends on this setting, so it
    // is asserted first.
    ASSERT_TRUE(model.document().layout.use16BitOutput);

    // PNG only through the pop-up; a TIFF item switches back.
    PanelSeen seen;
    answerSavePanel(seen, {2, 0, 2}, home / "sheet");
    controller.saveSheetButton->click();
    ASSERT_TRUE(TestHarness::waitUntil([&] { return !controller.isRendering(); }, std::chrono::seconds(120)));
    EXPECT_EQ(seen.formats, (QStringList{"16-bit TIFF", "8-bit TIFF", "PNG (8-bit)"}));
    EXPECT_EQ(seen.initial, 0);
    EXPECT_EQ(seen.typesAfterEachChoice,
              (std::vector<std::vector<std::string>>{{"png"}, {"tiff", "tif"}, {"png"}}));
    // The listed filter follows the format.
    ASSERT_EQ(seen.filters.size(), 4);
    for (int i : {0, 2}) EXPECT_TRUE(seen.filters[i].contains("*.tif")) << seen.filters[i].toStdString();
    for (int i : {1, 3}) {
      EXPECT_TRUE(seen.filters[i].contains("*.png")) << seen.filters[i].toStdString();
      EXPECT_FALSE(seen.filters[i].contains("*.tif")) << seen.filters[i].toStdString();
    }
    // The status line says where the sheet went.
    EXPECT_NE(controller.statusLabel->text().toStdString().find("Sheet saved to " + (home / "sheet.png").string()),
              std::string::npos)
        << controller.statusLabel->text().toStdString();
    // The name was entered as "sheet" with no extension; the format chosen last, PNG, supplied it.
    ASSERT_TRUE(fs::exists(home / "sheet.png"));
    EXPECT_EQ(platform::readImageHeader(home / "sheet.png").format, "png");
    EXPECT_EQ(platform::readImageHeader(home / "sheet.png").bitsPerComponent, 8);

    // A 16-bit sheet saved as 8-bit TIFF renders at 8 bits.
    PanelSeen eight;
    answerSavePanel(eight, {1}, home / "sheet8.tif");
    controller.saveSheetButton->click();
    ASSERT_TRUE(TestHarness::waitUntil([&] { return !controller.isRendering(); }, std::chrono::seconds(120)));
    ASSERT_TRUE(fs::exists(home / "sheet8.tif"));
    EXPECT_EQ(platform::readImageHeader(home / "sheet8.tif").bitsPerComponent, 8);
    EXPECT_EQ(platform::readImageHeader(home / "sheet8.tif").dpiX.value_or(0), 720);
    EXPECT_EQ(platform::readImageHeader(home / "sheet8.tif").format, "tiff");
    EXPECT_TRUE(eight.filters.back().contains("*.tif")) << eight.filters.back().toStdString();
    EXPECT_NE(controller.statusLabel->text().toStdString().find("Sheet saved to " + (home / "sheet8.tif").string()),
              std::string::npos);

    // An 8-bit sheet starts on the second item.
    model.mutateDocument([](SheetDocument& d) { d.layout.use16BitOutput = false; });
    // With no choices made, the panel saves with the item it started on, so the 8-bit file below
    // shows that the initial item takes effect even when the pop-up is not touched.
    PanelSeen initial;
    answerSavePanel(initial, {}, home / "sheet-default.tif");
    controller.perform("saveSheet:");
    ASSERT_TRUE(TestHarness::waitUntil([&] { return !controller.isRendering(); }, std::chrono::seconds(120)));
    EXPECT_EQ(initial.initial, 1);
    EXPECT_EQ(platform::readImageHeader(home / "sheet-default.tif").bitsPerComponent, 8);
    EXPECT_TRUE(alerts.alertsShown().empty());
  }
  // Both presenters are locals of this test, so the defaults must stop pointing to them before
  // they go out of scope.
  platform::setDefaultPresenters(nullptr, nullptr);
}
