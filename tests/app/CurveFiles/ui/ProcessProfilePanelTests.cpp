/*
 * Drives the real save panel of the process profile export and checks that its check box is stored
 * when the panel is confirmed and left alone when it is cancelled. Each half first registers a
 * callback with the test harness, then starts the export, which opens the dialog that the callback
 * fills in and closes. The stored setting in UserDefaults links the two halves, since it decides
 * how the box starts.
 */
#include "VelinorApp/CurveFiles/LinearizationExports.hpp"
#include "VelinorApp/CurveFiles/ui/QtProcessProfileSavePanel.hpp"

#include "platform/core/Files.hpp"
#include "platform/core/UserDefaults.hpp"
#include "platform/ui/FilePanelDialog.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/app/CurveFiles/ICCTestSupport.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace app;

namespace {

// The ASSERT macros return from this helper alone, not from the calling test, so the caller needs
// its own checks on the outcome.
void confirm(QDialog* panel, const QString& name) {
  auto* field = panel->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(field, nullptr);
  field->setText(name);
  auto* buttons = panel->findChild<QDialogButtonBox*>("buttonBox");
  ASSERT_NE(buttons, nullptr);
  QPushButton* save = buttons->button(QDialogButtonBox::Save);
  // button() gives null when the box has no standard Save button; the first button in the list is
  // then taken as the confirming one.
  if (save == nullptr) save = qobject_cast<QPushButton*>(buttons->buttons().front());
  save->click();
}

}  // namespace

TEST(ProcessProfilePanel, CheckBoxOnThePanelIsStoredOnConfirm) {
  const auto home = testsupport::temporaryHome();
  LinearizationExportSnapshot snapshot;
  auto ramp = curvefiles_test::grayRamp(21);
  std::reverse(ramp.begin(), ramp.end());
  snapshot.smoothedMeasurements = ramp;
  snapshot.targetCIELab = ramp;
  snapshot.correctionCurveType = CorrectionCurveType::negative;
  platform::ScriptedPresenter alerts;
  CurveFilesServices services;
  // The alerts, services and panel are declared before the exports object that uses them, so they
  // are destroyed after it.
  services.alerts = &alerts;
  QtProcessProfileSavePanel panel;
  LinearizationExports exports(snapshot, services, &panel);

  bool sawPanel = false;
  platform::TestHarness::answerNextDialog([&](QDialog* dialog) {
    auto* box = dialog->findChild<QCheckBox*>("LeavePureWhiteUnprinted");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Leave pure white unprinted");
    // The box starts checked although this test has not yet written the setting; unchecking it
    // below makes the stored value differ from that start.
    EXPECT_TRUE(box->isChecked());
    auto* label = dialog->findChild<QLabel*>("LeavePureWhiteExplanation");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->wordWrap());
    EXPECT_TRUE(label->text().startsWith("Pure white (255) prints as clear film"));
    EXPECT_EQ(dialog->findChild<QLabel*>("FilePanelMessage")->text().contains("corrected negative"), true);
    dialog->resize(900, 620);
    EXPECT_TRUE(platform::TestHarness::saveScreenshot(dialog, home / "process-profile-panel.png"));
    box->setChecked(false);
    sawPanel = true;
    confirm(dialog, QString::fromStdString((home / "Step21-digital-negative.icc").string()));
  });
  exports.saveDNProcessProfile("Step21.txt");
  // Without this flag, a run in which no dialog opened would skip the checks inside the callback
  // unnoticed.
  EXPECT_TRUE(sawPanel);
  EXPECT_TRUE(std::filesystem::exists(home / "Step21-digital-negative.icc"));
  EXPECT_EQ(platform::UserDefaults::standard().boolValue(LinearizationExports::leavesPureWhiteUnprintedKey), false);
  EXPECT_TRUE(alerts.alertsShown().empty());

  // The next panel starts off; cancelling stores nothing.
  platform::UserDefaults::standard().setBool(LinearizationExports::leavesPureWhiteUnprintedKey, false);
  platform::TestHarness::answerNextDialog([&](QDialog* dialog) {
    auto* box = dialog->findChild<QCheckBox*>("LeavePureWhiteUnprinted");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isChecked());
    // The box is changed before rejecting, so a panel that stored on each toggle would leave true
    // behind and fail the last check.
    box->setChecked(true);
    dialog->reject();
  });
  exports.saveDNProcessProfile("Step21.txt");
  EXPECT_EQ(platform::UserDefaults::standard().boolValue(LinearizationExports::leavesPureWhiteUnprintedKey), false);
}
