/*
 * Drives the Profile Library window through its menu, table and buttons, and checks the files,
 * labels and alerts that result. The fixture swaps alerts, file panels, the desktop's file viewer
 * and the print layout link for recorders, so no test waits for a user or starts a program.
 * Library files are written first, since the table shows what was in the folder at its last
 * reload. Answers to alerts and panels are queued before the click that brings them up, and
 * results that may arrive later are awaited.
 */
#include "VelinorApp/ProfileLibrary/ui/CurvePreviewThumbView.hpp"
#include "VelinorApp/ProfileLibrary/ui/ProfileLibraryViewController.hpp"
#include "VelinorApp/ProfileLibrary/ui/ProfileLibraryWindowLauncher.hpp"
#include "VelinorApp/Shell/ui/MainWindow.hpp"

#include "platform/core/Files.hpp"
#include "platform/core/Folders.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/Menu.hpp"
#include "platform/ui/RecentDocuments.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/SemanticColors.hpp"
#include "platform/ui/StandardMenus.hpp"
#include "platform/ui/TestHarness.hpp"
#include "platform/ui/Workspace.hpp"
#include "tests/app/ProfileLibrary/LibraryFixture.hpp"
#include "tests/app/CurveEditors/Screenshots.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

using app::ProfileLibraryViewController;
using app::ProfileLibraryWindowLauncher;
using platform::TestHarness;
namespace lib = librarytest;

// Visible windows that hold a library controller. Qt can still list a closed window among the
// top-level widgets, so the visibility check keeps those out.
std::vector<platform::SceneWindow*> libraryWindows() {
  std::vector<platform::SceneWindow*> windows;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* window = qobject_cast<platform::SceneWindow*>(top);
    if (window && window->isVisible() && window->controllerAs<ProfileLibraryViewController>()) windows.push_back(window);
  }
  return windows;
}

class ProfileLibraryWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The main menu is shared by the whole process, so it is rebuilt to keep items of an earlier
    // test from carrying over.
    platform::MainMenu::shared().reset();
    platform::installStandardMenus(platform::MainMenu::shared());
    ProfileLibraryWindowLauncher::registerScene();
    // One scripted presenter stands in for both alerts and file panels.
    platform::setDefaultPresenters(&presenter_, &presenter_);
    // Both lambdas capture this fixture, which is why TearDown has to reset the seams before the
    // fixture goes away. Returning true reports success to the caller.
    platform::Workspace::setSeams({
        [this](const std::vector<std::string>& uris) {
          shown_.insert(shown_.end(), uris.begin(), uris.end());
          return true;
        },
        [this](const std::string& program, const std::vector<std::string>& arguments) {
          // Only the first argument is recorded, which is enough for the single URI the tests
          // compare.
          started_.push_back(program + " " + (arguments.empty() ? "" : arguments.front()));
          return true;
        },
    });
    ProfileLibraryViewController::setPrintLayoutLink([this](const std::filesystem::path& file) { handedOver_.push_back(file); });
  }
  void TearDown() override {
    // Windows are closed and their pending events run while the recorders are still in place; only
    // then are the links and presenters taken away.
    for (auto* window : libraryWindows()) window->close();
    TestHarness::pump();
    ProfileLibraryViewController::setPrintLayoutLink({});
    platform::Workspace::resetSeams();
    platform::setDefaultPresenters(nullptr, nullptr);
    // The streamed text is evaluated only when the check fails, that is when the list has an
    // entry, so front() is not called on an empty list.
    EXPECT_TRUE(presenter_.unexpected().empty()) << presenter_.unexpected().front();
  }

  // Opens the library as a user would, from the Window menu of a main window. That main window
  // lives only for this call; the library is a top-level window of its own and outlasts it. Call
  // this while no library window is open, because an open one is listed without the ellipsis and
  // the lookup would find no item. Returns null when no window appeared.
  ProfileLibraryViewController* open() {
    ProfileLibraryWindowLauncher::shared().installMenuItem();
    app::MainWindow main;
    QAction* item = TestHarness::menuAction(main.menuBar(), {"Window", "Profile Library\u2026"});
    EXPECT_NE(item, nullptr);
    if (!item) return nullptr;
    item->trigger();
    TestHarness::pump();
    const auto windows = libraryWindows();
    return windows.empty() ? nullptr : windows.front()->controllerAs<ProfileLibraryViewController>();
  }

  template <class W>
  static W* child(ProfileLibraryViewController* c, const char* name) {
    // Looks the widget up by object name. An ASSERT cannot be used in a function that returns a
    // value, so a wrong name is reported and null is returned; callers use the result directly and
    // need a name that exists.
    auto* widget = c->findChild<W*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  // Reads the first column from top to bottom. Group headers are rows too, so they count in the
  // sizes and indexes that the tests expect.
  static std::vector<std::string> rows(ProfileLibraryViewController* c) {
    std::vector<std::string> result;
    auto* table = child<QTableWidget>(c, "tableView");
    for (int i = 0; i < table->rowCount(); ++i) result.push_back(table->item(i, 0)->text().toStdString());
    return result;
  }

  // Selects the first row whose text matches exactly. A missing row marks the test as failed but
  // does not stop it.
  static bool select(ProfileLibraryViewController* c, const std::string& name) {
    auto* table = child<QTableWidget>(c, "tableView");
    for (int i = 0; i < table->rowCount(); ++i) {
      if (table->item(i, 0)->text().toStdString() == name) {
        table->selectRow(i);
        return true;
      }
    }
    ADD_FAILURE() << "no row " << name;
    return false;
  }

  static void click(ProfileLibraryViewController* c, const char* button) { child<QPushButton>(c, button)->click(); }

  // Its address is handed out in SetUp, so it has to live until TearDown clears the default
  // presenters.
  platform::ScriptedPresenter presenter_;
  std::vector<std::string> shown_;
  std::vector<std::string> started_;
  std::vector<std::filesystem::path> handedOver_;
};

TEST_F(ProfileLibraryWindowTest, OpensOnceFromTheWindowMenuInGroupOrder) {
  // One entry for each of the four groups, created in a different order from the one the table
  // shows.
  lib::process("Night.sdn");
  lib::chromeProfile("Warm", std::string("P900"), shared::SorvaneChromeProfile::Kind::quad);
  lib::component("Carbon.vlnc");
  lib::text("Selenium.vln", R"({"inkList": ["K", "LK"], "inkComponents": [{"channels": [[0, 30000, 65535], [0, 9000, 20000]]}]})");

  ProfileLibraryWindowLauncher::shared().installMenuItem();
  const auto window = platform::MainMenu::shared().menu("Window");
  int items = 0;
  for (const auto& item : window->items()) items += item->title == "Profile Library\u2026";
  EXPECT_EQ(items, 1);

  auto* controller = open();
  ASSERT_NE(controller, nullptr);
  auto* scene = platform::SceneWindow::containing(controller);
  EXPECT_EQ(scene->windowTitle(), "Profile Library");
  EXPECT_EQ(scene->centralWidget()->size(), QSize(720, 440));
  EXPECT_EQ(rows(controller), (std::vector<std::string>{"V3 Toning Profiles", "Selenium", "Toner Presets \u2014 P900",
                                                        "Warm", "Linearization Processes (.sdn)", "Night",
                                                        "Components (.vlnc)", "Carbon"}));
  EXPECT_EQ(child<QLabel>(controller, "kindLabel")->text(), "No selection");
  EXPECT_FALSE(child<QPushButton>(controller, "useInLayoutButton")->isEnabled());

  // Bringing it forward reloads and makes no second window.
  lib::process("Dawn.sdn");
  // The same controller pointer shows that the existing window was reused rather than rebuilt.
  EXPECT_EQ(ProfileLibraryWindowLauncher::showLibrary(), controller);
  EXPECT_EQ(libraryWindows().size(), 1u);
  // Rows 0 to 4 are the toning and toner groups with one entry each, then the process header. Dawn
  // sorts before Night and so takes row 5.
  EXPECT_EQ(rows(controller)[5], "Dawn");
  // So does choosing the open window in the Window menu's list, where it
  // stands in for "Profile Library…".
  lib::process("Midday.sdn");
  {
    app::MainWindow main;
    QAction* listed = TestHarness::menuAction(main.menuBar(), {"Window", "Profile Library"});
    ASSERT_NE(listed, nullptr);
    listed->trigger();
    TestHarness::pump();
  }
  EXPECT_EQ(libraryWindows().size(), 1u);
  // Midday falls between Dawn in row 5 and Night, now in row 7.
  EXPECT_EQ(rows(controller)[6], "Midday");

  select(controller, "Warm");
  EXPECT_EQ(child<QLabel>(controller, "kindLabel")->text(), "Toner preset \u2014 QTR quad");
  EXPECT_TRUE(child<QPushButton>(controller, "useInLayoutButton")->isEnabled());
  TestHarness::saveScreenshot(scene, testsupport::temporaryHome() / "library-quad.png");
  select(controller, "Selenium");
  // Selenium was written with two inks, K and LK, and one curve for each.
  EXPECT_NE(child<QLabel>(controller, "detailLabel")->text().toStdString().find("2-channel"), std::string::npos);
  TestHarness::saveScreenshot(scene, testsupport::temporaryHome() / "library-toning.png");

  // A group row cannot be selected: the panel keeps the last entry.
  auto* table = child<QTableWidget>(controller, "tableView");
  table->selectRow(0);
  EXPECT_EQ(child<QLabel>(controller, "nameLabel")->text(), "Selenium");
}

TEST_F(ProfileLibraryWindowTest, DuplicateRenameAndDeleteChangeTheFolder) {
  const auto night = lib::process("Night.sdn");
  const auto folder = lib::folder();
  auto* controller = open();
  ASSERT_NE(controller, nullptr);

  select(controller, "Night");
  click(controller, "duplicateButton");
  // Duplicating the original a second time, not its copy, is what leads to the number 2 in the
  // name.
  select(controller, "Night");
  click(controller, "duplicateButton");
  EXPECT_TRUE(std::filesystem::exists(folder / "Night copy.sdn"));
  EXPECT_TRUE(std::filesystem::exists(folder / "Night copy 2.sdn"));
  EXPECT_EQ(platform::readFile(folder / "Night copy 2.sdn"), platform::readFile(night));

  select(controller, "Night copy 2");
  presenter_.answerAlert("Rename", false, {"  a/b  "});
  click(controller, "renameButton");
  // The file is awaited rather than checked at once, as the alert's answer may be handled after
  // the click returns.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return std::filesystem::exists(folder / "a-b.sdn"); }));
  EXPECT_EQ(presenter_.alertsShown().back().messageText, "Rename \u201CNight copy 2\u201D");
  EXPECT_EQ(presenter_.alertsShown().back().textFields.at(0).initialValue, "Night copy 2");
  // Four rows are the group header, a-b, Night and Night copy. The table may reload after the file
  // has moved, so this is awaited separately.
  EXPECT_TRUE(TestHarness::waitUntil([&] { return rows(controller).size() == 4; }));

  // Onto a taken name: refused, both files stay.
  select(controller, "a-b");
  presenter_.answerAlert("Rename", false, {"Night"});
  // A second answer is queued because the refusal brings up an alert of its own.
  presenter_.answerAlert("OK");
  click(controller, "renameButton");
  // Three alerts so far: the first rename, this one and its failure message.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter_.alertsShown().size() == 3; }));
  const auto failure = presenter_.alertsShown().back();
  EXPECT_EQ(failure.messageText, "Rename failed");
  EXPECT_EQ(failure.style, platform::AlertStyle::warning);
  EXPECT_NE(failure.informativeText.find("already exists"), std::string::npos) << failure.informativeText;
  EXPECT_TRUE(std::filesystem::exists(folder / "a-b.sdn"));
  EXPECT_EQ(platform::readFile(night), platform::readFile(folder / "a-b.sdn"));

  // Cancelling, or the unchanged name, does nothing.
  select(controller, "a-b");
  presenter_.answerAlert("Cancel");
  click(controller, "renameButton");
  select(controller, "a-b");
  presenter_.answerAlert("Rename", false, {"a-b "});
  click(controller, "renameButton");
  // Two more rename alerts make five. No failure message is among them, so neither the cancelled
  // nor the unchanged name led to an attempt.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter_.alertsShown().size() == 5; }));
  // Lets any late work run first, so that a wrongly started rename would show in the next check.
  TestHarness::pump();
  EXPECT_TRUE(std::filesystem::exists(folder / "a-b.sdn"));

  select(controller, "Night copy");
  // No answer is queued and nothing is awaited: deleting asks no question and moves the file to
  // the Trash folder before the click returns.
  click(controller, "deleteButton");
  EXPECT_FALSE(std::filesystem::exists(folder / "Night copy.sdn"));
  EXPECT_TRUE(std::filesystem::exists(platform::applicationSupportDirectory() / "Trash" / "files" / "Night copy.sdn"));
  EXPECT_EQ(rows(controller), (std::vector<std::string>{"Linearization Processes (.sdn)", "a-b", "Night"}));
}

TEST_F(ProfileLibraryWindowTest, ImportAndExportCopyWholeFiles) {
  const auto folder = lib::folder();
  const auto outside = testsupport::temporaryHome() / "outside";
  const auto other = testsupport::temporaryHome() / "other";
  platform::createDirectories(outside);
  platform::createDirectories(other);
  lib::process("Night.sdn");
  platform::copyItem(folder / "Night.sdn", outside / "Dawn.sdn");
  // Valid JSON without the fields of a process, so that it can be told apart from the Dawn copied
  // above and will not be listed.
  platform::writeFileAtomically(other / "Dawn.sdn", std::string("{\"later\": true}"));
  platform::writeFileAtomically(outside / "Mix.vlnx", std::string("{}"));
  auto* controller = open();
  ASSERT_NE(controller, nullptr);

  // The missing file stands third on purpose: the second Dawn after it must still be imported,
  // which shows that one failure does not end the run.
  presenter_.answerPanel({outside / "Dawn.sdn", outside / "Mix.vlnx", outside / "Missing.sch", other / "Dawn.sdn"});
  presenter_.answerAlert("OK");
  click(controller, "importButton");
  ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter_.alertsShown().size() == 1; }));
  const auto panel = presenter_.panelsShown().at(0);
  EXPECT_EQ(panel.title, "Import profiles into the library");
  EXPECT_EQ(panel.allowedTypes, (std::vector<std::string>{"sch", "vln", "vlnx", "vlnc", "sdn"}));
  EXPECT_TRUE(panel.allowsMultipleSelection);
  const auto failure = presenter_.alertsShown().at(0);
  EXPECT_EQ(failure.messageText, "Import failed");
  // rfind with position 0 matches only at the start, so the message has to begin with the name of
  // the failing file.
  EXPECT_EQ(failure.informativeText.rfind("Missing.sch: ", 0), 0u) << failure.informativeText;
  // The later of two same-named files wins; .vlnx is copied but not listed.
  EXPECT_EQ(platform::readFileText(folder / "Dawn.sdn"), "{\"later\": true}");
  EXPECT_TRUE(std::filesystem::exists(folder / "Mix.vlnx"));
  // The last file that was copied successfully heads the recent documents, under its path in the
  // library and not the one it came from.
  EXPECT_EQ(platform::RecentDocuments::shared().documents().front(), folder / "Dawn.sdn");
  // The replaced Dawn no longer decodes as a process: left out.
  EXPECT_EQ(rows(controller), (std::vector<std::string>{"Linearization Processes (.sdn)", "Night"}));

  // Cancelling the panel changes nothing.
  presenter_.cancelPanel();
  // The panel count is the only sign that the click was handled, since cancelling raises no alert.
  click(controller, "importButton");
  ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter_.panelsShown().size() == 2; }));

  select(controller, "Night");
  presenter_.answerPanel({outside / "Exported.sdn"});
  click(controller, "exportButton");
  ASSERT_TRUE(TestHarness::waitUntil([&] { return std::filesystem::exists(outside / "Exported.sdn"); }));
  EXPECT_EQ(presenter_.panelsShown().back().suggestedName, "Night.sdn");
  EXPECT_EQ(platform::readFile(outside / "Exported.sdn"), platform::readFile(folder / "Night.sdn"));
}

TEST_F(ProfileLibraryWindowTest, RevealAndUseInLayoutGoThroughTheirSeams) {
  const auto night = lib::process("Night.sdn");
  const auto warm = lib::chromeProfile("Warm", std::nullopt);
  auto* controller = open();
  ASSERT_NE(controller, nullptr);

  // With nothing selected, the folder itself is opened by starting a program. With a selection,
  // the file's URI goes to the other seam instead, so that the file can be pointed out in its
  // folder.
  click(controller, "revealButton");
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0], "xdg-open file://" + lib::folder().string());

  select(controller, "Night");
  click(controller, "revealButton");
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0], "file://" + night.string());

  EXPECT_FALSE(child<QPushButton>(controller, "useInLayoutButton")->isEnabled());
  // A disabled button ignores click(), so the method is called directly to show that it refuses a
  // process by itself.
  controller->useSelectedInPrintLayout();
  EXPECT_TRUE(handedOver_.empty());
  select(controller, "Warm");
  click(controller, "useInLayoutButton");
  EXPECT_EQ(handedOver_, (std::vector<std::filesystem::path>{warm}));
}

// The curve thumbnail's axis labels are drawn whole inside it: each text's
// box lies within the view, and the "255" beside the top of the plot shows
// as much ink as the same text drawn on its own.
TEST_F(ProfileLibraryWindowTest, TheCurveThumbnailsLabelsAreWhole) {
  lib::chromeProfile("Warm", std::string("P900"), shared::SorvaneChromeProfile::Kind::quad);
  auto* controller = open();
  ASSERT_NE(controller, nullptr);
  select(controller, "Warm");
  auto* view = child<app::CurvePreviewThumbView>(controller, "curvePreviewView");
  // Without curve data the thumbnail draws just its frame, and there would be no label to measure.
  ASSERT_FALSE(view->quad.empty());
  // Lets the layout settle, as the boxes are compared with the view's final size.
  TestHarness::pump();

  const QRectF inside(0, 0, view->width(), view->height());
  const auto labels = view->axisLabels();
  ASSERT_EQ(labels.size(), 5u);
  for (const auto& label : labels)
    EXPECT_TRUE(inside.contains(label.box)) << label.text.toStdString() << " at " << label.box.x() << ", "
                                            << label.box.y() << " " << label.box.width() << " x " << label.box.height()
                                            << " in " << view->width() << " x " << view->height();
  // Still beside the top of the vertical axis.
  EXPECT_LE(labels[0].box.right(), 24);
  // The boxes are y-up, so bottom(), the larger y of a QRectF, is the label's upper edge on
  // screen.
  EXPECT_GT(labels[0].box.bottom(), view->height() - 30);

  // Ink as alpha summed over the gutter left of the plot's upper half, where
  // only the "255" is drawn (column and row 0 hold the frame).
  QImage image(view->size(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  double shown = 0;
  // Image rows run downwards, so the first half of them is the upper half of the view. Columns
  // stop at 22, short of the plot's left edge at 24.
  for (int y = 1; y < image.height() / 2; ++y)
    for (int x = 1; x <= 22; ++x) shown += image.pixelColor(x, y).alpha();
  // The reference text gets ample room on every side so that nothing of it is cut off. Font and
  // pen match the view's, as the two alpha sums are comparable only then.
  QImage alone(80, 60, QImage::Format_ARGB32);
  alone.fill(Qt::transparent);
  {
    QPainter painter(&alone);
    painter.setFont(view->labelFont());
    painter.setPen(platform::SemanticColors::secondaryLabel());
    painter.drawText(QRectF(20, 20, 60, 40), Qt::AlignLeft | Qt::AlignTop, "255");
  }
  double whole = 0;
  for (int y = 0; y < alone.height(); ++y)
    for (int x = 0; x < alone.width(); ++x) whole += alone.pixelColor(x, y).alpha();
  // Guards the division below, and fails clearly if the font draws nothing at all.
  ASSERT_GT(whole, 0);
  // Summed alpha hardly depends on where the text falls between pixels, hence the narrow 4 %.
  // Losing one of the three digits would bring the ratio down to roughly two thirds.
  EXPECT_NEAR(shown / whole, 1.0, 0.04) << shown << " of " << whole;
  curveeditors_test::screenshot(platform::SceneWindow::containing(controller), "library-thumbnail-labels");
}

}  // namespace

// The file actions wait for a selection, and the profile acted on stays
// selected: the original after a duplicate, the file under its new name
// after a rename, the same file after a refresh.
TEST_F(ProfileLibraryWindowTest, FileActionsNeedASelectionAndKeepIt) {
  lib::process("Night.sdn");
  lib::process("Dawn.sdn");
  auto* controller = open();
  ASSERT_NE(controller, nullptr);
  const char* needSelection[] = {"exportButton", "duplicateButton", "renameButton", "deleteButton"};
  const auto enabled = [&](const char* name) { return child<QPushButton>(controller, name)->isEnabled(); };
  for (const char* name : needSelection) EXPECT_FALSE(enabled(name)) << name;
  // Without a selection these work on the folder.
  EXPECT_TRUE(enabled("importButton"));
  EXPECT_TRUE(enabled("revealButton"));

  select(controller, "Night");
  for (const char* name : needSelection) EXPECT_TRUE(enabled(name)) << name;
  click(controller, "duplicateButton");
  // The group header, Dawn, Night and Night copy.
  ASSERT_EQ(rows(controller).size(), 4u);
  EXPECT_EQ(child<QLabel>(controller, "nameLabel")->text(), "Night");
  for (const char* name : needSelection) EXPECT_TRUE(enabled(name)) << name;

  presenter_.answerAlert("Rename", false, {"Dusk"});
  click(controller, "renameButton");
  // The label changes only after the renamed file has been selected again, so waiting for it
  // covers the reload as well.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return child<QLabel>(controller, "nameLabel")->text() == "Dusk"; }));
  auto* table = child<QTableWidget>(controller, "tableView");
  // The label alone could be right while the table had lost its selection, so the selected row is
  // checked too.
  ASSERT_EQ(table->selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(table->item(table->selectionModel()->selectedRows().front().row(), 0)->text(), "Dusk");

  click(controller, "refreshButton");
  EXPECT_EQ(child<QLabel>(controller, "nameLabel")->text(), "Dusk");

  // Dawn and Night copy are still listed, but the selection is cleared rather than passed to a
  // neighbour, so a second click cannot delete another file.
  click(controller, "deleteButton");
  EXPECT_EQ(child<QLabel>(controller, "kindLabel")->text(), "No selection");
  for (const char* name : needSelection) EXPECT_FALSE(enabled(name)) << name;
  curveeditors_test::screenshot(platform::SceneWindow::containing(controller), "library-no-selection");
}
