/*
 * Runs a whole profile save against scripted dialogs. One options object goes to both the
 * presenter and runSavePanel, so a choice made in the first panel is still there for the second. A
 * handler that renews itself answers the panels, a ScriptedPresenter answers the alert between
 * them, and the outcome, the written file and the recent-document hook are checked at the end.
 */
#include "VelinorApp/SorvaneRIP/ui/SorvaneRIPSavePanelPresenter.hpp"

#include "VelinorApp/SorvaneRIP/SorvaneRIPProfileSaver.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/support/SorvaneDriverTree.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace app;
namespace fs = std::filesystem;

namespace {

// Enters the full path and clicks Save as a user would. A failed ASSERT leaves only this helper,
// so the calling test goes on.
void confirm(QDialog* panel, const fs::path& file) {
  auto* field = panel->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(field, nullptr);
  field->setText(QString::fromStdString(file.string()));
  auto* buttons = panel->findChild<QDialogButtonBox*>("buttonBox");
  ASSERT_NE(buttons, nullptr);
  QPushButton* save = buttons->button(QDialogButtonBox::Save);
  // Falls back to the first button when the box holds no standard Save button.
  if (save == nullptr) save = qobject_cast<QPushButton*>(buttons->buttons().front());
  save->click();
}

}  // namespace

// The options view sits in the real save panel and keeps the user's choice
// through the panel shown again after a refused name.
TEST(SorvaneRIPSavePanel, TheOptionsViewServesEveryPanelOfASave) {
  testsupport::SorvaneDriverTree tree;
  fs::copy_file(testsupport::fixturesDir() / "print/ppd/sorvanerip-p900.ppd", tree.ppdFolder() / "SorvaneP900.ppd");
  const fs::path home = testsupport::temporaryHome();
  SorvaneRIPProfileSaver::Request request;
  request.profile = shared::SorvaneChromeProfile::decode(platform::readFile(testsupport::fixturesDir() / "formats/profile-v2-gray.sch"));
  request.profile.device.reset();
  request.suggestedName = "Warm Tone";
  request.inkCodes = {"K", "LK", "LLK"};
  request.directoryURL = home;
  auto options = SorvaneRIPProfileSaver::makeOptions(request);
  SorvaneRIPSavePanelPresenter panels(options);
  platform::ScriptedPresenter alerts;
  alerts.answerAlert("OK");

  int shown = 0;
  // A std::function, because the lambda hands itself on by reference, which an auto variable
  // cannot do inside its own initialiser.
  std::function<void(QDialog*)> answer = [&](QDialog* dialog) {
    auto* popup = dialog->findChild<QComboBox*>("printerPopup");
    ASSERT_NE(popup, nullptr);
    ++shown;
    if (shown == 1) {
      EXPECT_TRUE(popup->currentText().startsWith("SorvaneP900"));
      dialog->resize(900, 640);
      platform::TestHarness::saveScreenshot(dialog, home / "save-panel.png");
      if (const char* keep = std::getenv("VELINOR_KEEP_SCREENSHOTS"))
        platform::TestHarness::saveScreenshot(dialog, fs::path(keep) / "sorvanerip-save-panel.png");
      popup->setCurrentIndex(popup->count() - 1);
      // Armed before the click, because the refused name "9 test" brings up a second panel that
      // needs an answer too.
      platform::TestHarness::answerNextDialog(answer);
      confirm(dialog, home / "9 test.sch");
    } else {
      EXPECT_EQ(popup->currentIndex(), popup->count() - 1);  // the choice stayed
      confirm(dialog, home / "Warm_Tone.sch");
    }
  };
  std::vector<fs::path> recent;
  SorvaneRIPProfileSaver::setRecentDocumentHook([&](const fs::path& file) { recent.push_back(file); });
  platform::TestHarness::answerNextDialog(answer);
  const auto outcome = SorvaneRIPProfileSaver::runSavePanel(request, options, panels, alerts);
  EXPECT_EQ(shown, 2);
  ASSERT_EQ(alerts.alertsShown().size(), 1u);
  EXPECT_EQ(alerts.alertsShown().front().messageText, "Invalid Profile Name");
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(outcome->target.isUnspecified());
  EXPECT_FALSE(outcome->installed);
  EXPECT_TRUE(fs::exists(home / "Warm_Tone.sch"));
  EXPECT_EQ(recent, std::vector<fs::path>{home / "Warm_Tone.sch"});
  // The hook refers to the local vector, so it is cleared before that vector goes out of scope.
  SorvaneRIPProfileSaver::setRecentDocumentHook({});
  EXPECT_TRUE(tree.queueCalls().empty());
  EXPECT_TRUE(alerts.unexpected().empty());
}
