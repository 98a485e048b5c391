/*
 * Shows the ICC profile picker over a real host window and works it as a user would, by typing,
 * clicking, double-clicking and pressing keys. Every presentation reports through one callback
 * into a list of answers, where an empty entry stands for a cancel, so the tests can see that each
 * picker answers exactly once. The picker deletes itself later through the event loop, which is
 * why it is held by a guarded pointer.
 */
#include "VelinorApp/SheetOutput/ui/ICCProfilePickerController.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace app;
using platform::TestHarness;
namespace fs = std::filesystem;

namespace {

// The two SC-P900 entries come first, so they keep rows 0 and 1 both in the full list and when
// filtered by that printer. The long name and path test a row too narrow for its text.
std::vector<ICCProfileInfo> profiles() {
  return {{"SC-P900 Baryta", "/usr/share/color/icc/papers/SC-P900 Baryta.icc"},
          {"SC-P900 Hot Press Natural With A Long Paper Name That Does Not Fit The Row",
           "/home/someone/.local/share/icc/papers/a/very/deep/folder/of/profiles/SC-P900 Hot Press.icc"},
          {"R2400 Premium Luster", "/usr/share/color/icc/old/R2400 Premium Luster.icc"},
          {"PRO-1000 Platine", "/usr/share/color/icc/canon/PRO1000 Platine.icc"}};
}

// Sends the four events that Qt delivers for a real double click, in that order. A release carries
// no pressed buttons, since the left one is already up by then. sendEvent delivers directly, so
// the effect can be checked as soon as this returns.
void doubleClick(QWidget* viewport, QPoint at) {
  for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                    QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
  }
}

struct PickerTest : ::testing::Test {
  QWidget host;
  std::vector<std::optional<ICCProfileInfo>> answers;
  // Becomes null by itself when the controller is destroyed, so a test can check that the picker
  // is really gone without touching freed memory.
  QPointer<ICCProfilePickerController> picker;
  void SetUp() override {
    host.resize(700, 560);
    host.show();
    TestHarness::pump();
  }
  void present(std::vector<ICCProfileInfo> list, std::optional<std::string> selected, const std::string& printer) {
    picker = new ICCProfilePickerController(std::move(list), std::move(selected), printer, &host);
    picker->present(&host, [this](std::optional<ICCProfileInfo> p) { answers.push_back(std::move(p)); });
    // In a helper, a failed ASSERT leaves only this function, and the test that called it carries
    // on.
    ASSERT_TRUE(TestHarness::waitUntil([&] { return picker->isVisible(); }));
  }
  std::vector<int> selectedRows() const {
    std::vector<int> rows;
    for (const auto& index : picker->table->selectionModel()->selectedRows()) rows.push_back(index.row());
    return rows;
  }
  std::string rowName(int row) const {
    return picker->table->cellWidget(row, 0)->findChild<QLabel*>("nameLabel")->text().toStdString();
  }
};

}  // namespace

TEST_F(PickerTest, SearchesChoosesOnceAndCloses) {
  present(profiles(), profiles()[1].path, "EPSON SC-P900 Series");
  EXPECT_EQ(ICCProfilePickerController::current(), picker.data());
  EXPECT_EQ(picker->windowTitle(), "Choose an ICC Profile");
  EXPECT_EQ(picker->windowModality(), Qt::WindowModal);
  EXPECT_EQ(picker->searchField->placeholderText(), "Search profiles by printer or paper");
  // The search starts with the model taken from the printer name, without its hyphen. Punctuation
  // is ignored in matching, so "SCP900" finds both "SC-P900" profiles.
  EXPECT_EQ(picker->searchField->text(), "SCP900");
  EXPECT_EQ(picker->focusWidget(), picker->searchField);
  EXPECT_EQ(picker->countLabel->text(), "2 of 4 profiles");
  EXPECT_EQ(selectedRows(), (std::vector<int>{1}));
  EXPECT_EQ(picker->table->cellWidget(1, 0)->findChild<QLabel*>("pathLabel")->text().toStdString(),
            "/home/someone/.local/share/icc/papers/a/very/deep/folder/of/profiles");
  EXPECT_EQ(picker->table->rowHeight(0), 32);
  const auto file = testsupport::temporaryHome() / "icc-picker.png";
  EXPECT_TRUE(TestHarness::saveScreenshot(picker, file));
  if (const char* folder = std::getenv("VELINOR_SCREENSHOT_DIR"))
    fs::copy_file(file, fs::path(folder) / "icc-picker.png", fs::copy_options::overwrite_existing);

  // Typing narrows the list at every change; punctuation alone lists all.
  picker->searchField->setText("luster");
  EXPECT_EQ(picker->countLabel->text(), "1 of 4 profiles");
  EXPECT_EQ(rowName(0), "R2400 Premium Luster");
  picker->searchField->setText("+-");
  EXPECT_EQ(picker->countLabel->text(), "4 profiles");
  EXPECT_EQ(selectedRows(), (std::vector<int>{1}));  // the preselected one again
  picker->searchField->setText("matte");
  EXPECT_EQ(picker->table->rowCount(), 0);
  EXPECT_FALSE(picker->chooseButton->isEnabled());
  // Called directly, because a click on the disabled button would never arrive; the handler has to
  // refuse an empty choice itself.
  picker->chooseTapped();  // nothing to choose: stays up
  EXPECT_TRUE(picker->isVisible());
  EXPECT_TRUE(answers.empty());

  picker->searchField->setText("platine");
  ASSERT_TRUE(picker->chooseButton->isEnabled());
  EXPECT_TRUE(picker->chooseButton->isDefault());  // Return chooses
  picker->chooseButton->click();
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_TRUE(answers[0]);
  EXPECT_EQ(answers[0]->path, "/usr/share/color/icc/canon/PRO1000 Platine.icc");
  EXPECT_EQ(ICCProfilePickerController::current(), nullptr);
  EXPECT_FALSE(picker && picker->isVisible());
  // Deferred deletes wait for the event loop, so they are flushed here; only then does the guarded
  // pointer turn null. The count below shows that destruction adds no second answer.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(picker);
  EXPECT_EQ(answers.size(), 1u);
}

TEST_F(PickerTest, DoubleClicksEscapeAndAnEmptyList) {
  present(profiles(), std::nullopt, "Stylus Photo R2400");
  EXPECT_EQ(picker->searchField->text(), "R2400");
  // A double click below the last row selects nothing and closes nothing.
  picker->table->clearSelection();
  auto* viewport = picker->table->viewport();
  doubleClick(viewport, QPoint(40, viewport->height() - 4));
  EXPECT_TRUE(picker->isVisible());
  EXPECT_TRUE(answers.empty());
  doubleClick(viewport, picker->table->visualRect(picker->table->model()->index(0, 0)).center());
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]->name, "R2400 Premium Luster");

  // Escape cancels.
  present(profiles(), std::nullopt, "");
  // The key goes to the search field, which has the focus, and must still reach the dialog.
  // Cancelling counts as an answer, but an empty one.
  TestHarness::pressKey(picker->searchField, Qt::Key_Escape);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_FALSE(answers[1]);

  // With no profiles only Cancel closes it.
  present({}, std::nullopt, "SC-P900");
  EXPECT_EQ(picker->countLabel->text(), "0 profiles");
  EXPECT_TRUE(selectedRows().empty());
  EXPECT_FALSE(picker->chooseButton->isEnabled());
  // Return normally triggers the default button, but with no profiles that button is disabled, so
  // the picker stays open and nothing is answered.
  TestHarness::pressKey(picker->searchField, Qt::Key_Return);
  EXPECT_TRUE(picker->isVisible());
  picker->cancelButton->click();
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_FALSE(answers[2]);
  EXPECT_FALSE(picker && picker->isVisible());
}
