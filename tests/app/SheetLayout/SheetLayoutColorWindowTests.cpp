#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/SheetOutput/SheetLayoutMenus.hpp"
#include "VelinorApp/SheetOutput/ui/ICCProfilePickerController.hpp"
#include "platform/core/UserDefaults.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/app/SheetLayout/SheetLayoutRigWindow.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace app;
using platform::TestHarness;
namespace fs = std::filesystem;

namespace {

int itemIndex(QComboBox* popUp, const QString& title) {
  for (int i = 0; i < popUp->count(); ++i)
    if (popUp->itemText(i).trimmed() == title) return i;
  return -1;
}

void choose(QComboBox* popUp, int index) {
  ASSERT_GE(index, 0);
  popUp->setCurrentIndex(index);
  emit popUp->activated(index);
}

// A shown layout window on the rig's "Stylus Photo R2400" queue, a plain
// driver with an Advanced B&W colour model and a 16-bit switch, and 21
// printer profiles: more than the colour menu lists.
struct ColorWindow : sheettest::RigLayoutWindow {
  fs::path icc = testsupport::temporaryHome() / "icc";

  void SetUp() override {
    fs::create_directories(icc);
    pointRootsAtRig(icc);
    rig.addFileQueue("keep", "velinor-keep.ppd", "", "Stylus Photo R2400");
    for (int i = 0; i < 20; ++i)
      fs::copy_file(testsupport::fixturesDir() / "sorvanerip/icc/printer-rgb.icc",
                    icc / ("Other Paper " + std::to_string(i) + ".icc"));
    fs::copy_file(testsupport::fixturesDir() / "sorvanerip/icc/printer-rgb.icc", icc / "R2400 Baryta.icc");
    SorvaneFeatureSet::current().pixelPathColor = true;
    SheetLayoutViewController::sharedPrintInfo().printerName = "Stylus Photo R2400";
    open();
  }
  std::string caption() { return model().printConditionsLabel().value_or(""); }
};

}  // namespace

TEST_F(ColorWindow, ModeIntentAndTheProfilePicker) {
  auto* modes = controller->colorModePopUp;
  ASSERT_EQ(controller->printInfo.printerName, "Stylus Photo R2400");
  const auto settings = controller->printInfo.printSettings;
  const std::string baryta = (icc / "R2400 Baryta.icc").string();

  // A listed profile: application-managed, with its path.
  choose(modes, itemIndex(modes, "R2400 Baryta"));
  EXPECT_EQ(layout().pixelColorMode, PixelColorMode::appManagedRGB);
  EXPECT_EQ(layout().colorProfilePath, baryta);
  EXPECT_EQ(caption().substr(0, 35), "R2400 Baryta (relativeColorimetric)");
  EXPECT_TRUE(controller->colorIntentPopUp->isEnabled());
  EXPECT_EQ(controller->printInfo.printSettings, settings);

  // The intent by its position; the caption names it.
  choose(controller->colorIntentPopUp, 1);
  EXPECT_EQ(layout().colorIntent, SorvaneRenderingIntent::perceptual);
  EXPECT_EQ(caption().substr(0, 25), "R2400 Baryta (perceptual)");
  EXPECT_FALSE(controller->colorBPCCheckbox->isEnabled());  // perceptual always compensates
  choose(controller->colorIntentPopUp, 0);
  ASSERT_TRUE(controller->colorBPCCheckbox->isEnabled());
  controller->colorBPCCheckbox->click();
  EXPECT_FALSE(layout().blackPointCompensation);

  // Grayscale keeps the old path without using it.
  choose(modes, 0);
  EXPECT_EQ(layout().pixelColorMode, PixelColorMode::grayGamma22);
  EXPECT_EQ(layout().colorProfilePath, baryta);
  EXPECT_EQ(caption().find("Baryta"), std::string::npos);
  choose(modes, 1);
  EXPECT_EQ(layout().pixelColorMode, PixelColorMode::printerManagedRGB);
  EXPECT_EQ(caption().substr(0, 15), "Printer Managed");

  // "Search All Profiles…" opens the picker on the printer's model; the
  // pop-up stays on the mode in use, and a cancel changes nothing.
  int search = -1;
  for (int i = 0; i < modes->count(); ++i)
    if (modes->itemData(i, Qt::UserRole + 1).toInt() == SheetLayoutMenus::searchAllProfilesTag) search = i;
  choose(modes, search);
  ASSERT_TRUE(TestHarness::waitUntil([] { return ICCProfilePickerController::current(); }));
  auto* picker = ICCProfilePickerController::current();
  EXPECT_EQ(modes->currentIndex(), 1);
  EXPECT_EQ(picker->searchField->text(), "R2400");
  EXPECT_EQ(picker->model().countText(), "1 of 21 profiles");
  EXPECT_EQ(picker->model().selectedPath(), baryta);
  picker->cancelButton->click();
  TestHarness::pump();
  EXPECT_EQ(layout().pixelColorMode, PixelColorMode::printerManagedRGB);
  EXPECT_EQ(layout().colorProfilePath, baryta);
  EXPECT_EQ(modes->currentIndex(), 1);

  // Choosing one the menu did not list adds it there and selects it.
  choose(modes, search);
  ASSERT_TRUE(TestHarness::waitUntil([] { return ICCProfilePickerController::current(); }));
  picker = ICCProfilePickerController::current();
  picker->searchField->setText("other paper");
  int row = -1;
  for (int r = 0; r < picker->table->rowCount(); ++r)
    if (picker->model().filtered()[static_cast<std::size_t>(r)].name == "Other Paper 12") row = r;
  ASSERT_GE(row, 0);
  picker->table->selectRow(row);
  picker->chooseButton->click();
  TestHarness::pump();
  EXPECT_EQ(layout().pixelColorMode, PixelColorMode::appManagedRGB);
  EXPECT_EQ(layout().colorProfilePath, (icc / "Other Paper 12.icc").string());
  EXPECT_EQ(modes->currentText().trimmed(), "Other Paper 12");
  EXPECT_EQ(caption().substr(0, 37), "Other Paper 12 (relativeColorimetric)");
  EXPECT_EQ(controller->printInfo.printSettings, settings);

  // Without a window on screen there is nothing to show the picker on.
  controller->hide();
  for (int i = 0; i < modes->count(); ++i)
    if (modes->itemData(i, Qt::UserRole + 1).toInt() == SheetLayoutMenus::searchAllProfilesTag) search = i;
  choose(modes, search);
  TestHarness::pump();
  EXPECT_FALSE(ICCProfilePickerController::current());
  EXPECT_EQ(layout().colorProfilePath, (icc / "Other Paper 12.icc").string());
}

TEST_F(ColorWindow, GamutBitDepthAdvancedBlackAndWhiteAndMirroring) {
  // The gamut warning resets the previews only when it changes.
  model().graySamplers["/a.tif"] = GraySampler{};
  controller->gamutWarningChanged();  // already off
  EXPECT_EQ(model().graySamplers.size(), 1u);
  choose(controller->colorModePopUp, itemIndex(controller->colorModePopUp, "R2400 Baryta"));
  model().graySamplers["/a.tif"] = GraySampler{};
  ASSERT_TRUE(controller->gamutWarningCheckbox->isEnabled());
  controller->gamutWarningCheckbox->click();
  EXPECT_TRUE(model().softProofGamutCheck);
  EXPECT_TRUE(model().graySamplers.empty());

  // 16-bit output is the layout's; the driver follows only at print time.
  choose(controller->colorModePopUp, 0);
  const auto settings = controller->printInfo.printSettings;
  ASSERT_TRUE(layout().use16BitOutput);
  controller->bitDepthCheckbox->click();
  EXPECT_FALSE(layout().use16BitOutput);
  EXPECT_EQ(controller->printInfo.printSettings, settings);

  // Advanced B&W switches the driver's colour model and its bit depth.
  ASSERT_TRUE(controller->advancedBWCheckbox->isEnabled());
  controller->advancedBWCheckbox->click();
  EXPECT_TRUE(layout().advancedBlackAndWhite);
  EXPECT_EQ(controller->printInfo.textSetting("ColorModel"), "ABWGray");
  EXPECT_EQ(controller->printInfo.textSetting("StpHigh"), "False");
  EXPECT_TRUE(controller->advancedBWCheckbox->isChecked());
  controller->advancedBWCheckbox->click();
  EXPECT_FALSE(layout().advancedBlackAndWhite);
  EXPECT_EQ(controller->printInfo.textSetting("ColorModel"), "Gray");
  // Off leaves a colour model other than the black-and-white one alone.
  controller->printInfo.printSettings["ColorModel"] = std::string("CalGray");
  controller->advancedBWChanged();
  EXPECT_EQ(controller->printInfo.textSetting("ColorModel"), "CalGray");

  // Mirroring writes the active side and its default only.
  auto& defaults = platform::UserDefaults::standard();
  ASSERT_EQ(layout().outputMode, SheetOutputMode::negativeFilm);
  const bool positive = layout().mirrorPositive;
  ASSERT_TRUE(controller->mirrorImagesCheckbox);
  ASSERT_TRUE(controller->mirrorImagesCheckbox->isChecked());
  model().graySamplers["/a.tif"] = GraySampler{};
  controller->mirrorImagesCheckbox->click();
  EXPECT_FALSE(layout().mirrorDefault);
  EXPECT_EQ(layout().mirrorPositive, positive);
  EXPECT_EQ(defaults.boolValue("SheetLayoutMirrorNegatives"), false);
  EXPECT_FALSE(defaults.boolValue("SheetLayoutMirrorPositives"));
  EXPECT_TRUE(model().graySamplers.empty());
  EXPECT_FALSE(controller->mirrorImagesCheckbox->isChecked());
  controller->applyOutputMode(SheetOutputMode::qtrPositive);
  controller->mirrorImagesCheckbox->click();
  EXPECT_EQ(layout().mirrorPositive, !positive);
  EXPECT_FALSE(layout().mirrorDefault);
  EXPECT_EQ(defaults.boolValue("SheetLayoutMirrorPositives"), !positive);
}
