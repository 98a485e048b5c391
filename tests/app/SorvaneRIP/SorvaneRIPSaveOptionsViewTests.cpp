#include "VelinorApp/SorvaneRIP/ui/SorvaneRIPSaveOptionsView.hpp"

#include "platform/ui/TestHarness.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>

using namespace app;

TEST(SorvaneRIPSaveOptionsView, DrawsAndForwardsTheChoices) {
  SorvaneRIPQueue alpha;
  alpha.name = "SorvaneP900";
  alpha.driver = "escp2-p900";
  alpha.channels = 10;
  alpha.inkCodes = {"K", "LK", "LLK", "C", "LC", "M", "LM", "Y", "V", "MK"};
  alpha.resolutions = {{"720dpi", "720 DPI", "720x720sw"}, {"1440dpi", "1440 DPI", "1440x720sw"}};
  alpha.defaultResolutionChoice = "1440dpi";
  SorvaneRIPSaveOptionsView view({alpha}, {"K", "LK", "LLK"}, true);
  view.show();

  auto* popup = view.findChild<QComboBox*>("printerPopup");
  auto* combo = view.findChild<QComboBox*>("resolutionCombo");
  auto* install = view.findChild<QCheckBox*>("installCheckbox");
  ASSERT_TRUE(popup && combo && install);
  EXPECT_EQ(popup->itemText(0).toStdString(), "SorvaneP900  \u2014  Epson SureColor P900, 10 channels");
  EXPECT_EQ(popup->itemData(0).toInt(), 0);
  EXPECT_TRUE(install->isEnabled());
  EXPECT_TRUE(install->isChecked());
  EXPECT_EQ(install->text().toStdString(), "Install into SorvaneP900 after saving");
  EXPECT_EQ(combo->currentText().toStdString(), "1440x720sw  \u2014  1440 DPI");
  ASSERT_TRUE(platform::TestHarness::saveScreenshot(&view, testsupport::temporaryHome() / "save-options.png"));
  if (const char* keep = std::getenv("VELINOR_KEEP_SCREENSHOTS"))
    platform::TestHarness::saveScreenshot(&view, std::filesystem::path(keep) / "save-options-queue.png");

  combo->setEditText("1440x720sw  typed");
  popup->setCurrentIndex(popup->count() - 1);
  EXPECT_TRUE(view.selectedTarget().isUnspecified());
  EXPECT_FALSE(install->isEnabled());
  EXPECT_EQ(view.resolution(), "1440x720sw");
  EXPECT_EQ(combo->count(), 8);
  popup->setCurrentIndex(0);
  EXPECT_EQ(view.selectedTarget().queue()->name, "SorvaneP900");
  EXPECT_EQ(view.resolution(), "1440x720sw");
  if (const char* keep = std::getenv("VELINOR_KEEP_SCREENSHOTS"))
    platform::TestHarness::saveScreenshot(&view, std::filesystem::path(keep) / "save-options.png");
}
