/*
 * Runs the alert and file dialogs for real and checks what they show and what they answer. A modal
 * run blocks its caller, so those tests hand a closure to TestHarness::answerNextDialog first, and
 * it operates the dialog from inside the modal loop. Sheets return at once and answer through a
 * callback, which the tests wait for with waitUntil. Controls are found by object name, so these
 * names are part of what the dialogs must keep. One test starts this same program again on a
 * virtual display, where a window manager does the closing.
 */
#include "platform/ui/AlertDialog.hpp"
#include "platform/ui/FilePanelDialog.hpp"
#include "platform/ui/QtAlertPresenter.hpp"
#include "platform/ui/QtFilePanelPresenter.hpp"
#include "platform/ui/Sheets.hpp"
#include "platform/ui/TestHarness.hpp"
#include "platform/core/Process.hpp"
#include "tests/support/ScreenFrames.hpp"
#include "tests/support/TemporaryHome.hpp"
#include "tests/support/VirtualDisplay.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <optional>
#include <thread>

using platform::AlertRequest;
using platform::AlertStyle;
using platform::FilePanelKind;
using platform::FilePanelRequest;
using platform::TestHarness;

namespace {

// Searches the whole tree below the widget by object name. A null widget gives null, just as a
// missing name does, so callers can check one result for both.
template <class T>
T* child(QWidget* w, const char* name) {
  return w != nullptr ? w->findChild<T*>(name) : nullptr;
}

// Returns void because the ASSERT macros need that; a missing button ends this helper, not the
// test that called it.
void click(QDialog* dialog, const char* name) {
  auto* button = child<QPushButton>(dialog, name);
  ASSERT_NE(button, nullptr) << name;
  button->click();
}

// Delivers the key straight to the widget before returning, so neither focus nor an active window
// is needed.
void pressKey(QWidget* w, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

// Types a name into the panel's name field and confirms.
void accept(QDialog* panel, const QString& name) {
  // "fileNameEdit" and "buttonBox" are names inside Qt's own file dialog, so this works only while
  // the panel is not a native one.
  auto* field = child<QLineEdit>(panel, "fileNameEdit");
  ASSERT_NE(field, nullptr);
  field->setText(name);
  auto* buttons = child<QDialogButtonBox>(panel, "buttonBox");
  ASSERT_NE(buttons, nullptr);
  // An open panel has an Open button and a save panel a Save button. If the box has neither, its
  // first button is taken.
  QPushButton* ok = buttons->button(QDialogButtonBox::Open) != nullptr ? buttons->button(QDialogButtonBox::Open)
                                                                       : buttons->button(QDialogButtonBox::Save);
  if (ok == nullptr) ok = qobject_cast<QPushButton*>(buttons->buttons().front());
  ok->click();
}

// Writes one byte and returns the path. The folder must exist already, as it is not created here.
std::filesystem::path touch(const std::filesystem::path& file) {
  std::ofstream(file) << "x";
  return file;
}

}  // namespace

TEST(AlertDialog, ShowsTheRequestWithTheFirstButtonAsDefault) {
  AlertRequest request;
  request.messageText = "Failed to Load Measurement Data";
  request.informativeText = "The file could not be read.";
  request.style = AlertStyle::critical;
  request.buttons = {"Replace", "Cancel", "Keep Both"};
  request.checkBoxTitle = "Don't show this again";
  // The order is placeholder, initial text, then an optional label. The first field has no label
  // and the second no initial text, so both forms are covered.
  request.textFields = {{"Name", "Gray 1"}, {"e.g. 21", "", "Rows:"}};
  platform::AlertDialog dialog(request);
  EXPECT_EQ(child<QLabel>(&dialog, "AlertMessage")->text(), "Failed to Load Measurement Data");
  EXPECT_EQ(child<QLabel>(&dialog, "AlertInformative")->text(), "The file could not be read.");
  EXPECT_TRUE(dialog.button(0)->isDefault());
  EXPECT_FALSE(dialog.button(1)->isDefault());
  EXPECT_EQ(child<QLineEdit>(&dialog, "AlertTextField0")->text(), "Gray 1");
  EXPECT_EQ(child<QLineEdit>(&dialog, "AlertTextField0")->placeholderText(), "Name");
  // A labelled field says what it holds beside it.
  EXPECT_EQ(child<QLabel>(&dialog, "AlertTextFieldLabel0"), nullptr);
  auto* label = child<QLabel>(&dialog, "AlertTextFieldLabel1");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "Rows:");
  EXPECT_EQ(label->buddy(), child<QLineEdit>(&dialog, "AlertTextField1"));
  dialog.show();
  // Positions mean something only after show() has laid the dialog out. Both are mapped to the
  // dialog, so the comparison holds even if label and field sit in different containers.
  EXPECT_LT(label->mapTo(&dialog, QPoint()).x(), child<QLineEdit>(&dialog, "AlertTextField1")->mapTo(&dialog, QPoint()).x());
  // The first button stands rightmost.
  EXPECT_GT(dialog.button(0)->x(), dialog.button(2)->x());

  // Escape answers Cancel.
  pressKey(&dialog, Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());
  // The index counts buttons in the order of the request, not from left to right on screen:
  // "Cancel" is the second entry, so 1.
  EXPECT_EQ(dialog.response().buttonIndex, 1u);
}

// Escape and the window's close button close an alert as a desktop's dialogs
// close: "Cancel" when there is one, the lone button of an OK-only alert;
// two buttons without Cancel leave the choice to the user.
TEST(AlertDialog, EscapeAndTheCloseButtonAnswerCancelOrTheOnlyButton) {
  struct Case {
    std::vector<std::string> buttons;
    // The button index that closing must answer, or empty when the alert has to stay open.
    std::optional<std::size_t> answer;
  };
  // The empty list stands for an alert that names no button and gets a single "OK". The last case
  // has two buttons and no "Cancel", so closing has no answer to give.
  const Case cases[] = {{{}, 0}, {{"OK"}, 0}, {{"Replace", "Cancel"}, 1}, {{"Replace", "Keep Both"}, std::nullopt}};
  for (const auto& c : cases) {
    // Both ways of closing must behave alike, so each case runs twice with a fresh dialog.
    for (const bool escape : {true, false}) {
      SCOPED_TRACE(std::to_string(c.buttons.size()) + " buttons, " + (escape ? "Escape" : "close button"));
      AlertRequest request;
      request.messageText = "No Measurement Data Loaded";
      request.buttons = c.buttons;
      platform::AlertDialog dialog(request);
      if (c.buttons.empty()) {
        ASSERT_NE(dialog.button(0), nullptr);
        EXPECT_EQ(dialog.button(0)->text(), "OK");
        EXPECT_EQ(dialog.button(1), nullptr);
        EXPECT_EQ(child<QCheckBox>(&dialog, "AlertCheckBox"), nullptr);
      }
      dialog.show();
      if (escape) pressKey(&dialog, Qt::Key_Escape);
      else dialog.close();
      // The dialog may vanish only if closing it had an answer.
      EXPECT_EQ(dialog.isVisible(), !c.answer.has_value());
      if (c.answer) {
        // The dialog's result is the index plus one, so the first button gives 1 and stays
        // distinct from 0, which is QDialog::Rejected.
        EXPECT_EQ(dialog.result(), static_cast<int>(*c.answer) + 1);
        EXPECT_EQ(dialog.response().buttonIndex, *c.answer);
      } else {
        // The refused close must leave the alert usable: a click on a button still ends it and
        // gives that button's index.
        dialog.button(0)->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.response().buttonIndex, 0u);
      }
    }
  }
}

// Run by the test below on an X display with a window manager: an OK-only
// alert run as the application runs it, closed by the window manager, and
// its title whole in the title bar (VELINOR_SCREENSHOTS keeps the screen).
TEST(AlertUnderAWindowManagerInAChild, TheWindowManagersCloseAnswersOK) {
  // The platform plug-in has to be the X11 one, since the test talks to a window manager about a
  // native window.
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  AlertRequest request;
  request.messageText = "No Measurement Data Loaded";
  request.informativeText = "Open a measurement file first.";
  platform::QtAlertPresenter alerts;
  bool closed = false;
  // Set up before runModal(), which does not return until the dialog is answered.
  TestHarness::answerNextDialog([&](QDialog* dialog) {
    // Framed by the window manager first: only then does it close windows.
    ASSERT_TRUE(TestHarness::waitUntil(
        [&] {
          // Waits for a frame whose content starts at least 10 pixels below the frame's top, which
          // shows that there is a title bar and not just a border.
          const auto shown = testsupport::frameOnScreen(dialog->winId());
          return shown && shown->framed && shown->content.y - shown->frame.y >= 10;
        },
        std::chrono::seconds(20)));
    if (const char* keep = std::getenv("VELINOR_SCREENSHOTS")) {
      // The condition is never true, so this simply processes events for half a second.
      TestHarness::waitUntil([] { return false; }, std::chrono::milliseconds(500));  // painted, frame and all
      dialog->screen()->grabWindow(0).save(QString::fromStdString(
          (std::filesystem::path(keep) / "alert-under-window-manager.png").string()));
    }
    ASSERT_TRUE(testsupport::askWindowManagerToClose(dialog->winId()));
    closed = TestHarness::waitUntil([&] { return !dialog->isVisible(); }, std::chrono::seconds(10));
    // If the close request had no effect, the click ends the modal loop anyway. The test then
    // fails on closed below instead of hanging in runModal().
    if (!closed) qobject_cast<platform::AlertDialog*>(dialog)->button(0)->click();
  });
  const auto response = alerts.runModal(request);
  EXPECT_TRUE(closed);
  EXPECT_EQ(response.buttonIndex, 0u);
  // The parent test searches the output for this line as proof that the child got this far.
  std::cout << "answered by the window manager's close\n";
}

// Starts this program a second time on a virtual X display, because a running Qt application
// cannot switch its platform plug-in.
TEST(AlertDialog, TheWindowManagersCloseAnswersAnOKOnlyAlert) {
  std::string whyNot;
  auto display = testsupport::VirtualDisplay::start(1024, 768, whyNot);
  // Where no display can be started the test is skipped with the reason, not failed.
  if (!display) GTEST_SKIP() << whyNot;
  platform::ProcessRequest request;
  // On Linux this link leads to the running program, so the child is this same test binary
  // wherever it was built.
  request.executable = std::filesystem::read_symlink("/proc/self/exe");
  // The filter limits the child to the one suite made for it, which also keeps it from starting a
  // child of its own.
  request.arguments = {"--gtest_filter=AlertUnderAWindowManagerInAChild.*"};
  request.environmentAdditions = {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", display->name()}};
  request.mergeStderr = true;
  // Leaves ample room above the child's own waits, which are at most 20 seconds for the frame and
  // 10 for the close.
  request.timeout = std::chrono::seconds(120);
  const auto result = platform::runProcess(request);
  EXPECT_EQ(result.exitStatus, 0) << result.standardOutput;
  // An exit status of 0 is not enough: a run whose filter matches no test can also end with 0.
  // This line and the count of one passed test show that the child's test really ran.
  EXPECT_NE(result.standardOutput.find("answered by the window manager's close\n"), std::string::npos)
      << result.standardOutput;
  EXPECT_NE(result.standardOutput.find("[  PASSED  ] 1 test."), std::string::npos) << result.standardOutput;
}

TEST(QtAlertPresenter, RunModalReturnsTheAnswerWithAccessories) {
  platform::QtAlertPresenter presenter;
  AlertRequest request;
  request.messageText = "Install the Lightroom plug-in?";
  request.style = AlertStyle::informational;
  request.buttons = {"Install", "Not Now"};
  request.checkBoxTitle = "Don't show this again";
  request.textFields = {{"", ""}};
  TestHarness::answerNextDialog([](QDialog* dialog) {
    child<QCheckBox>(dialog, "AlertCheckBox")->setChecked(true);
    child<QLineEdit>(dialog, "AlertTextField0")->setText("typed");
    // Clicks the second button on purpose: the check box and the text must come back with
    // whichever button was chosen, not only with the default one.
    click(dialog, "AlertButton1");
  });
  const auto response = presenter.runModal(request);
  EXPECT_EQ(response.buttonIndex, 1u);
  EXPECT_TRUE(response.checkBoxOn);
  EXPECT_EQ(response.textFieldValues, (std::vector<std::string>{"typed"}));
}

TEST(QtAlertPresenter, ASheetIsModalToItsWindowAndDoesNotBlock) {
  platform::QtAlertPresenter presenter;
  QWidget window;
  window.show();
  AlertRequest request;
  request.messageText = "Delete 3 jobs?";
  request.buttons = {"Delete", "Cancel"};
  std::optional<platform::AlertResponse> answer;
  // The callback writes to a local, so the test must see the answer before it ends.
  platform::Sheets::beginAlert(presenter, request, &window, [&](platform::AlertResponse r) { answer = r; });
  EXPECT_FALSE(answer);  // returned before the user answered
  QDialog* sheet = TestHarness::visibleDialog();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->parentWidget(), &window);
  // Window modality blocks just the parent window, while the test goes on running here and can
  // click the sheet itself.
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
  click(sheet, "AlertButton0");
  ASSERT_TRUE(TestHarness::waitUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(answer->buttonIndex, 0u);
}

TEST(QtAlertPresenter, AWorkerThreadGetsItsAnswerFromTheMainThread) {
  platform::QtAlertPresenter presenter;
  AlertRequest request;
  request.messageText = "From a worker";
  request.buttons = {"A", "B"};
  std::optional<std::size_t> answer;
  TestHarness::answerNextDialog([](QDialog* dialog) { click(dialog, "AlertButton1"); });
  std::thread worker([&] { answer = presenter.runModal(request).buttonIndex; });
  // The dialog is shown on the main thread, so that thread must keep processing events while the
  // worker waits. Joining first would leave both threads waiting for each other.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return answer.has_value(); }));
  worker.join();
  EXPECT_EQ(*answer, 1u);
}

TEST(Sheets, AScriptedPresenterAnswersAfterTheCallReturns) {
  platform::ScriptedPresenter scripted;
  // The answer is given by button title and comes back as an index: "Cancel" is the second button,
  // hence "alert 1" below.
  scripted.answerAlert("Cancel");
  scripted.answerPanel({"/m/a.quad"});
  std::vector<std::string> events;
  AlertRequest request;
  request.messageText = "Replace the curve?";
  request.buttons = {"Replace", "Cancel"};
  platform::Sheets::beginAlert(scripted, request, nullptr,
                               [&](platform::AlertResponse r) { events.push_back("alert " + std::to_string(r.buttonIndex)); });
  FilePanelRequest panel;
  panel.title = "Choose a quad file";
  auto* accessory = new QWidget;
  platform::FilePanelExtras extras;
  extras.accessory = accessory;
  platform::Sheets::beginPanel(scripted, panel, nullptr,
                               [&](platform::FilePanelResponse r) { events.push_back("panel " + r.paths.at(0).string()); },
                               extras);
  // Recorded after both calls, yet it must come first in the list: even an answer that is ready
  // beforehand may not run its callback inside the call.
  events.push_back("returned");
  ASSERT_TRUE(TestHarness::waitUntil([&] { return events.size() == 3; }));
  EXPECT_EQ(events, (std::vector<std::string>{"returned", "alert 1", "panel /m/a.quad"}));
  EXPECT_TRUE(scripted.unexpected().empty());
}

TEST(QtFilePanelPresenter, OpenPanelTakesTheRequest) {
  const auto home = testsupport::temporaryHome();
  // The extension is in capitals while the request allows "quad", so the match must ignore case
  // and the returned path must keep the file's own spelling.
  const auto a = touch(home / "a.QUAD");
  touch(home / "b.txt");
  platform::QtFilePanelPresenter presenter;
  FilePanelRequest request;
  request.title = "Choose a quad file";
  request.message = "Pick the curve to edit.";
  request.prompt = "Choose";
  request.allowedTypes = {"quad"};
  request.startFolder = home;
  TestHarness::answerNextDialog([&](QDialog* dialog) {
    auto* panel = qobject_cast<platform::FilePanelDialog*>(dialog);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), "Choose a quad file");
    EXPECT_EQ(child<QLabel>(panel, "FilePanelMessage")->text(), "Pick the curve to edit.");
    EXPECT_EQ(panel->labelText(QFileDialog::Accept), "Choose");
    // The panel must be Qt's own dialog, because accept() and the accessories depend on widgets
    // inside it.
    EXPECT_TRUE(panel->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(panel->directory().absolutePath().toStdString(), home.string());
    accept(panel, "a.QUAD");
  });
  const auto response = presenter.runModal(request);
  ASSERT_TRUE(response.confirmed);
  EXPECT_EQ(response.paths, (std::vector<std::filesystem::path>{a}));

  // The presenter and the request are used a second time; rejecting the panel gives an unconfirmed
  // response.
  TestHarness::answerNextDialog([](QDialog* dialog) { dialog->reject(); });
  EXPECT_FALSE(presenter.runModal(request).confirmed);
}

TEST(QtFilePanelPresenter, SavePanelTypeChoiceChangesAllowedTypesWhileOpen) {
  const auto home = testsupport::temporaryHome();
  platform::QtFilePanelPresenter presenter;
  FilePanelRequest request;
  request.kind = FilePanelKind::save;
  request.title = "Save the sheet";
  request.suggestedName = "Sheet.tif";
  request.startFolder = home;
  request.canCreateDirectories = true;
  platform::FilePanelExtras extras;
  // Two choices share the same extensions and differ only in title, so a choice has to be reported
  // by its index rather than by its types.
  extras.typeChoices = {{"TIFF, 16 bit", {"tiff", "tif"}}, {"TIFF, 8 bit", {"tiff", "tif"}}, {"PNG, 8 bit", {"png"}}};
  std::vector<int> chosen;
  extras.onTypeChoice = [&chosen](int i) { chosen.push_back(i); };
  // Created without a parent; the panel takes it in, which the lookup by name below confirms.
  auto* install = new QCheckBox("Install into the queue");
  install->setObjectName("installCheckBox");
  extras.accessory = install;
  bool installChecked = false;
  std::optional<platform::FilePanelResponse> answer;
  // begin() returns the open panel without blocking, so the test can operate it directly and needs
  // no answerNextDialog().
  auto* panel = presenter.begin(request, nullptr, [&](platform::FilePanelResponse r) {
    answer = r;
    // Read inside the callback, so the accessory must not be destroyed before the answer has been
    // delivered.
    installChecked = install->isChecked();  // the accessory is still there
  }, extras);
  ASSERT_NE(panel, nullptr);
  ASSERT_EQ(child<QCheckBox>(panel, "installCheckBox"), install);
  EXPECT_TRUE(install->isVisible());
  install->setChecked(true);
  // Follows from canCreateDirectories: Qt's ReadOnly option would switch off making new folders.
  EXPECT_FALSE(panel->testOption(QFileDialog::ReadOnly));
  // The first choice applies from the start, without anyone picking it.
  EXPECT_EQ(panel->allowedTypes(), (std::vector<std::string>{"tiff", "tif"}));
  // Picking PNG replaces the allowed types and also the extension of the name already in the
  // field, so "Sheet.tif" turns into "Sheet.png".
  panel->typeChoice()->setCurrentIndex(2);
  EXPECT_EQ(panel->allowedTypes(), (std::vector<std::string>{"png"}));
  EXPECT_EQ(child<QLineEdit>(panel, "fileNameEdit")->text(), "Sheet.png");
  panel->typeChoice()->setCurrentIndex(0);
  EXPECT_EQ(panel->allowedTypes(), (std::vector<std::string>{"tiff", "tif"}));
  // The two picks are reported in order; the initial choice is not reported.
  EXPECT_EQ(chosen, (std::vector<int>{2, 0}));
  accept(panel, "Print");  // no extension typed: the first allowed one is added
  ASSERT_TRUE(TestHarness::waitUntil([&] { return answer.has_value(); }));
  ASSERT_TRUE(answer->confirmed);
  // The choice went back to index 0, whose first extension is "tiff", so "Print" is saved as
  // "Print.tiff" and not under the PNG extension picked in between.
  EXPECT_EQ(answer->paths.at(0), home / "Print.tiff");
  EXPECT_TRUE(installChecked);
}

TEST(QtFilePanelPresenter, FolderPanelAndMultipleSelection) {
  const auto home = testsupport::temporaryHome();
  std::filesystem::create_directories(home / "Charts");
  const auto a = touch(home / "one.txt");
  const auto b = touch(home / "two.txt");
  platform::QtFilePanelPresenter presenter;

  FilePanelRequest folder;
  folder.kind = FilePanelKind::chooseFolder;
  folder.startFolder = home;
  TestHarness::answerNextDialog([](QDialog* dialog) {
    EXPECT_EQ(qobject_cast<QFileDialog*>(dialog)->fileMode(), QFileDialog::Directory);
    // This request does not ask for creating folders, so the panel is read-only, unlike the save
    // panel above.
    EXPECT_TRUE(qobject_cast<QFileDialog*>(dialog)->testOption(QFileDialog::ReadOnly));
    accept(dialog, "Charts");
  });
  const auto chosenFolder = presenter.runModal(folder);
  ASSERT_TRUE(chosenFolder.confirmed);
  // Only the folder's name was typed; the answer is the full path under the start folder.
  EXPECT_EQ(chosenFolder.paths.at(0), home / "Charts");

  FilePanelRequest many;
  many.allowsMultipleSelection = true;
  many.allowedTypes = {"txt"};
  many.startFolder = home;
  TestHarness::answerNextDialog([](QDialog* dialog) {
    EXPECT_EQ(qobject_cast<QFileDialog*>(dialog)->fileMode(), QFileDialog::ExistingFiles);
    // Qt's file dialog takes several names in its one field when each is in quotes.
    accept(dialog, "\"one.txt\" \"two.txt\"");
  });
  const auto chosenFiles = presenter.runModal(many);
  ASSERT_TRUE(chosenFiles.confirmed);
  // Both files come back as full paths, in the order in which they were typed.
  EXPECT_EQ(chosenFiles.paths, (std::vector<std::filesystem::path>{a, b}));
}
