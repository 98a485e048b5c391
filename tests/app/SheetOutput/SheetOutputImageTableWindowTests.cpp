// The layout window's image table: rows, selection both ways, row drags and
// file drops.
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/SheetOutput/ImageQueueTable.hpp"
#include "VelinorApp/SheetOutput/ui/ImageQueueTableView.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Presenters.hpp"
#include "VelinorApp/Negatives/ui/SegmentedControl.hpp"
#include "platform/ui/ElidedText.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/app/SheetLayout/SheetLayoutTestSupport.hpp"
#include "tests/app/Sheets/ImageReads.hpp"
#include "tests/app/CurveEditors/Screenshots.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <QFormLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace app;
using platform::TestHarness;
namespace fs = std::filesystem;

namespace {

// Implements the domain interface with empty bodies and an empty status suffix, so what the tests
// see comes from the controller, its model and its table.
struct StubDomain : SheetLayoutDomainIntegrating {
  void startObserving() override {}
  std::string statusSuffix() const override { return {}; }
  void outputModeDidChange(SheetOutputMode) override {}
  void updateCalibrationStatus(const std::vector<fs::path>&) override {}
  void setCalibrationMode(bool) override {}
};

// Each test starts with a shown controller whose sheet holds A to D in that order. Tests change
// the sheet through model(), the table through its selection, menus or drops, and then compare the
// two sides. Rows are reached with row(), the document's sequence with order().
struct ImageTableTest : ::testing::Test {
  platform::ScriptedPresenter presenter;
  std::unique_ptr<SheetLayoutViewController> controller;
  std::vector<fs::path> files;

  void SetUp() override {
    platform::setDefaultPresenters(&presenter, &presenter);
    // The factory is static and is set before the controller is built, so whichever step of
    // building asks for a domain gets the stub.
    SheetLayoutViewController::domainFactory = [](SheetLayoutViewController&) {
      return std::make_shared<StubDomain>();
    };
    controller = std::make_unique<SheetLayoutViewController>();
    controller->loadViewIfNeeded();
    controller->show();
    for (const char* name : {"A.tif", "B.tif", "C.tif", "D.tif"}) files.push_back(sheettest::grayImage(name, 60, 40));
    auto& model = controller->sheetView()->model();
    model.addImages(files, false);
    // Thumbnails come once the files are decoded, when the window reloads the table.
    ASSERT_TRUE(TestHarness::waitUntil([&] {
      // The wait ends only when all four files have a cache entry; one slow file keeps it going.
      return std::all_of(files.begin(), files.end(), [&](const fs::path& f) { return controller->cache()->cachedEntry(f); });
    }));
    ASSERT_TRUE(sheettest::readsHandedOver(*controller->cache()));
  }
  void TearDown() override {
    // The controller goes first, while the presenters and static hooks it was built with are still
    // in place. The default presenters point at this fixture's member, so they are cleared before
    // the fixture is destroyed.
    controller.reset();
    SheetLayoutViewController::domainFactory = nullptr;
    // A test may have put in a lambda that captures its own locals by reference. Those are gone by
    // now, so the saved hook goes back.
    SheetLayoutViewController::rowProfileMenuRequested = defaultRowProfileMenu;
    platform::setDefaultPresenters(nullptr, nullptr);
  }
  // Initialised when the fixture is constructed, before SetUp and the test body run, so it holds
  // the hook as it was before a test replaces it.
  const decltype(SheetLayoutViewController::rowProfileMenuRequested) defaultRowProfileMenu =
      SheetLayoutViewController::rowProfileMenuRequested;
  SheetViewModel& model() { return controller->sheetView()->model(); }
  ImageQueueTableView* table() { return qobject_cast<ImageQueueTableView*>(controller->imageQueueTableView); }
  // Joins the file stems in document order, so the starting sheet reads "ABCD". It asks the model,
  // not the table.
  std::string order() {
    std::string out;
    for (const auto& image : model().document().images) out += image.sourceURL.stem().string();
    return out;
  }
  // The row controller shown in a table row.
  ImageSelectionTableViewRowViewController* row(int index) {
    // The list item's widget is a holder, and the row controller is found among its descendants.
    // The result is null while the row has no widget yet, which waiting tests use as their signal.
    QWidget* holder = controller->imageQueueTableView->itemWidget(controller->imageQueueTableView->item(index));
    return holder ? holder->findChild<ImageSelectionTableViewRowViewController*>() : nullptr;
  }
};

}  // namespace

TEST_F(ImageTableTest, RowsShowFileThumbnailAndProfile) {
  ASSERT_EQ(controller->imageQueueTableView->count(), 4);
  for (int i = 0; i < 4; ++i) {
    auto* r = row(i);
    ASSERT_TRUE(r);
    // Row i must stand for image i, so table order and document order are the same.
    EXPECT_EQ(r->imageID, model().document().images[static_cast<std::size_t>(i)].id());
    EXPECT_EQ(r->fileNameLabel()->text().toStdString(), files[static_cast<std::size_t>(i)].filename().string());
    EXPECT_FALSE(r->thumbnailImageView()->pixmap().isNull());
    EXPECT_EQ(controller->imageQueueTableView->item(i)->sizeHint().height(), 56);
  }
  // The profile is set as the sheet's default, not on an image, so the button names it with
  // "(sheet)" after it.
  model().mutateDocument([](SheetDocument& d) {
    TileProfile ilford;
    ilford.name = "Ilford";
    d.defaultProfile = ilford;
  });
  controller->reloadImageQueue();
  EXPECT_EQ(row(0)->assignProfileButton()->text().toStdString(), "Ilford (sheet) \u25BE");
  // isHidden() reports an explicit hide of the button itself, whether or not its parents are on
  // screen.
  EXPECT_FALSE(row(0)->assignProfileButton()->isHidden());
  controller->setRowProfileControlsHidden(true);
  EXPECT_TRUE(row(0)->assignProfileButton()->isHidden());
  controller->setRowProfileControlsHidden(false);

  // The row's button asks for the profile menu of its own image.
  std::optional<UUID> asked;
  // The hook stores the id it is handed, so the click on row 2 proves that the button passes its
  // own image's id and not, say, the selected one.
  SheetLayoutViewController::rowProfileMenuRequested =
      [&](SheetLayoutViewController&, ImageSelectionTableViewRowViewController&, const UUID& id) { asked = id; };
  row(2)->assignProfileButton()->click();
  EXPECT_EQ(asked, model().document().images[2].id());

  const auto screenshot = testsupport::temporaryHome() / "image-table.png";
  EXPECT_TRUE(TestHarness::saveScreenshot(controller.get(), screenshot));
  // The picture is kept only when the variable names a folder. Overwriting lets a second run
  // replace the file, where a plain copy would throw.
  if (const char* folder = std::getenv("VELINOR_KEEP_SCREENSHOTS"))
    fs::copy_file(screenshot, fs::path(folder) / "image-table.png", fs::copy_options::overwrite_existing);

  // Row controllers live as long as their image: a removed image's row goes,
  // and the same file added again gets a new one.
  auto* first = row(0);
  // The id is copied before the deletion, because afterwards images[0] is B.
  const UUID removed = model().document().images[0].id();
  model().setSelection({removed}, removed);
  model().deleteSelected();
  EXPECT_FALSE(controller->rowControllers().contains(removed));
  EXPECT_EQ(controller->rowControllers().size(), 3u);
  // The old pointer is only compared, never followed, since its row may already be deleted.
  EXPECT_NE(row(0), first);
  EXPECT_EQ(row(0)->imageID, model().document().images[0].id());
}

// A long file name gives way in its row; the buttons keep their whole titles.
TEST_F(ImageTableTest, ALongFileNameLeavesTheButtonsWhole) {
  const auto long_ = sheettest::grayImage("Selenium toned baryta, second proof after the new curve.tif", 60, 40);
  model().addImages({long_}, false);
  // The row widget is asked for only once the count is 5, so the wait covers both the new item and
  // its controller.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return controller->imageQueueTableView->count() == 5 && row(4); }));
  // A fixed window size makes the widths below comparable, and the pump lets the layout settle
  // before they are measured.
  controller->resize(1000, 760);
  TestHarness::pump();
  // Row 0 has a short name and row 4 the long one; the buttons must fit in both.
  for (int i : {0, 4}) {
    for (QPushButton* button : {row(i)->assignProfileButton(), row(i)->findChild<QPushButton*>("editButton")}) {
      // The size hint is the width the button asks for to show its title. Its edges are then
      // mapped into the row: the left one at 0 or more, the right one no further than the row's
      // width, so nothing is cut off.
      EXPECT_GE(button->width(), button->sizeHint().width()) << i << " " << button->text().toStdString();
      EXPECT_GE(button->mapTo(row(i), QPoint(0, 0)).x(), 0);
      EXPECT_LE(button->mapTo(row(i), QPoint(button->width(), 0)).x(), row(i)->width());
    }
  }
  // With no profile on the image or the sheet, the button offers to assign one.
  EXPECT_EQ(row(4)->assignProfileButton()->text(), "Assign Profile\u2026");
  curveeditors_test::screenshot(controller.get(), "image-table-long-name");
}

// Long names and profile titles are drawn elided, keeping their start; the
// whole text is in the tool tip.
TEST_F(ImageTableTest, LongNamesAreElidedWithTheWholeTextInTheToolTip) {
  const std::string name = "Selenium toned baryta, second proof after the new curve.tif";
  model().addImages({sheettest::grayImage(name, 60, 40)}, false);
  ASSERT_TRUE(TestHarness::waitUntil([&] { return controller->imageQueueTableView->count() == 5 && row(4); }));
  // Rows without a profile of their own show the sheet's default, so this one long name lengthens
  // the buttons of row 0 and row 4 alike.
  model().mutateDocument([](SheetDocument& d) {
    TileProfile profile;
    profile.name = "Linearization curve from the March measurements";
    d.defaultProfile = profile;
  });
  controller->reloadImageQueue();
  controller->resize(1000, 760);
  TestHarness::pump();
  const QString profileTitle = "Linearization curve from the March measurements (sheet) \u25BE";
  struct Case {
    QWidget* widget;
    QString whole;
  };
  for (const auto& [widget, whole] : {Case{row(4)->fileNameLabel(), QString::fromStdString(name)},
                                      Case{row(4)->assignProfileButton(), profileTitle},
                                      Case{row(0)->assignProfileButton(), profileTitle}}) {
    // The drawn text is compared, not the widget's full text. Where the cut falls depends on font
    // and width, so the test asks only for an ellipsis, a shorter length and the first three
    // characters, such as "Sel" or "Lin".
    const QString shown = platform::ElidedText::shownText(widget);
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(whole.left(3))) << shown.toStdString();
    EXPECT_LT(shown.size(), whole.size());
    EXPECT_EQ(widget->toolTip(), whole);
  }
  // A short name is shown whole.
  EXPECT_EQ(platform::ElidedText::shownText(row(0)->fileNameLabel()), "A.tif");
  EXPECT_EQ(row(0)->fileNameLabel()->toolTip(), "A.tif");
  curveeditors_test::screenshot(controller.get(), "image-table-elided-names");
}

// The texts a user reads in the "Curve side" row, and the chosen segments
// of it and of "Process", as the selection's profiles say.
TEST_F(ImageTableTest, CurveSideAndProcessRowsShowTheSelectionsProfiles) {
  auto* side = controller->correctionDomainControl;
  auto* process = controller->processKindControl;
  auto* form = qobject_cast<QFormLayout*>(side->parentWidget()->layout());
  ASSERT_TRUE(form);
  int formRow = -1;
  QFormLayout::ItemRole role;
  // Qt sets the row to -1 when the control is not placed in the form directly. The loop below then
  // looks for the row whose nested field layout contains it.
  form->getWidgetPosition(side, &formRow, &role);
  if (formRow < 0)
    for (int r = 0; r < form->rowCount() && formRow < 0; ++r)
      if (auto* item = form->itemAt(r, QFormLayout::FieldRole); item && item->layout() && item->layout()->indexOf(side) >= 0)
        formRow = r;
  ASSERT_GE(formRow, 0);
  // Gathers the row's texts from left to right: the form label, the visible labels beside the
  // control, then the segment titles.
  auto rowTexts = [&] {
    QStringList texts;
    if (auto* label = qobject_cast<QLabel*>(form->itemAt(formRow, QFormLayout::LabelRole)->widget())) texts << label->text();
    // findChildren also returns deeper descendants and labels of other rows, so only direct
    // children of the same parent that sit in this row's layout count. Hidden ones are left out,
    // which is why "Multiple" appears only for a mixed selection.
    for (auto* label : side->parentWidget()->findChildren<QLabel*>())
      if (label->parentWidget() == side->parentWidget() && !label->isHidden() &&
          form->itemAt(formRow, QFormLayout::FieldRole)->layout()->indexOf(label) >= 0)
        texts << label->text();
    for (int i = 0; i < side->segmentCount(); ++i) texts << side->label(i);
    return texts;
  };
  auto own = [](const char* name, CorrectionDomain domain, ProcessKind kind) {
    TileProfile profile;
    profile.name = name;
    profile.curveDomain = domain;
    profile.processKind = kind;
    return profile;
  };
  model().mutateDocument([&](SheetDocument& d) {
    d.images[0].profile = own("Pt/Pd", CorrectionDomain::positive, ProcessKind::positive);
    d.images[1].profile = own("Carbon", CorrectionDomain::negative, ProcessKind::negative);
  });
  const auto& images = model().document().images;
  struct Case {
    std::set<UUID> selection;
    QStringList texts;
    int sideSegment;
    int processSegment;
  };
  // The two controls order their segments differently: Positive is segment 0 of "Curve side" but
  // segment 1 of "Process". The first image, positive in both, therefore gives 0 and 1, and the
  // second gives 1 and 0. -1 means that no segment is chosen, as when the two images disagree.
  const Case cases[] = {
      // Nothing selected: the sheet's default process, negative.
      {{}, {"Curve side:", "Positive", "Negative"}, -1, 0},
      {{images[0].id()}, {"Curve side:", "Positive", "Negative"}, 0, 1},
      {{images[1].id()}, {"Curve side:", "Positive", "Negative"}, 1, 0},
      {{images[0].id(), images[1].id()}, {"Curve side:", "Multiple", "Positive", "Negative"}, -1, -1},
  };
  for (const auto& c : cases) {
    // The anchor is the first selected id, or none for an empty set, whose begin() must not be
    // dereferenced.
    model().setSelection(c.selection, c.selection.empty() ? std::nullopt : std::optional<UUID>(*c.selection.begin()));
    TestHarness::pump();
    EXPECT_EQ(rowTexts(), c.texts) << c.selection.size();
    EXPECT_EQ(side->selectedSegment(), c.sideSegment) << c.selection.size();
    EXPECT_EQ(process->selectedSegment(), c.processSegment) << c.selection.size();
  }
  // Choosing Positive with nothing selected makes it the sheet's process.
  model().setSelection({}, std::nullopt);
  process->button(1)->click();
  EXPECT_EQ(model().document().defaultProcessKind, ProcessKind::positive);
  EXPECT_EQ(process->selectedSegment(), 1);
}

TEST_F(ImageTableTest, SelectionFollowsBothWays) {
  auto* view = controller->imageQueueTableView;
  auto* selection = view->selectionModel();
  // ClearAndSelect starts a fresh selection at row 0 and Select adds row 2 to it. The anchor
  // follows the row made current last.
  selection->setCurrentIndex(view->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
  selection->setCurrentIndex(view->model()->index(2, 0), QItemSelectionModel::Select);
  const auto& images = model().document().images;
  EXPECT_EQ(model().selectedIDs(), (std::set<UUID>{images[0].id(), images[2].id()}));
  EXPECT_EQ(model().anchorID(), images[2].id());

  // The other direction: the model's selection replaces A and C in the table. The size check shows
  // that the table's own change signals did not add rows back to the model.
  model().setSelection({images[1].id()}, images[1].id());
  EXPECT_FALSE(view->item(0)->isSelected());
  EXPECT_TRUE(view->item(1)->isSelected());
  EXPECT_EQ(model().selectedIDs().size(), 1u);

  // A right click on an unselected row selects it alone and offers the sheet's image commands.
  QMenu menu;
  // Row 3 is outside the current selection, which is B alone, so asking for its menu moves the
  // selection there.
  controller->imageQueueMenuNeedsUpdate(menu, 3);
  EXPECT_EQ(model().selectedIDs(), (std::set<UUID>{images[3].id()}));
  ASSERT_FALSE(menu.actions().isEmpty());
  EXPECT_EQ(menu.actions().front()->text().toStdString(), "Edit Image\u2026");
  QMenu below;
  // Row 9 lies past the four rows, so the menu stays empty.
  controller->imageQueueMenuNeedsUpdate(below, 9);
  EXPECT_TRUE(below.actions().isEmpty());
}

TEST_F(ImageTableTest, RowDragsReorderAsOneUndoStep) {
  const auto& images = model().document().images;
  // The ids are copied, because images refers to the live document that the drop reorders.
  const auto b = images[1].id(), d = images[3].id();
  std::unique_ptr<QMimeData> data(controller->imageQueueRowData({1, 3}));
  ASSERT_TRUE(data);
  // A drag carries the image ids in row order, separated by newlines with none at the end.
  EXPECT_EQ(data->data(ImageQueueTable::rowType).toStdString(), b.uuidString() + "\n" + d.uuidString());
  EXPECT_EQ(controller->validateImageQueueDrop(*data, true), Qt::MoveAction);

  // A drop on row 1 lands above it.
  auto* view = table();
  // dropRow answers with a gap between rows, from 0 above the first to 4 below the last. On row 1
  // the centre and the top edge give gap 1, the bottom edge gives gap 2.
  const QRect second = view->visualItemRect(view->item(1));
  EXPECT_EQ(view->dropRow(second.center()), 1);
  EXPECT_EQ(view->dropRow(QPoint(second.center().x(), second.top() + 2)), 1);
  EXPECT_EQ(view->dropRow(QPoint(second.center().x(), second.bottom() - 2)), 2);
  EXPECT_EQ(view->dropRow(QPoint(second.center().x(), view->viewport()->height() - 2)), 4);

  // B and D are taken out of ABCD, leaving A and C. Gap 1 lies after A, so they land there in
  // their own order: ABDC.
  EXPECT_TRUE(controller->acceptImageQueueDrop(*data, 1, true));
  TestHarness::pump();
  EXPECT_EQ(order(), "ABDC");
  EXPECT_EQ(row(2)->fileNameLabel()->text(), "D.tif");
  auto* undo = controller->undoManager();
  EXPECT_EQ(undo->undoActionName(), "Reorder Images");
  undo->undo();
  EXPECT_EQ(order(), "ABCD");

  // A drop that leaves the order as it was registers nothing.
  undo->removeAllActions();
  std::unique_ptr<QMimeData> c(controller->imageQueueRowData({2}));
  // C is already at row 2, so gap 2 is where it stands. The drop is still accepted.
  EXPECT_TRUE(controller->acceptImageQueueDrop(*c, 2, true));
  TestHarness::pump();
  EXPECT_FALSE(undo->canUndo());
  QMimeData junk;
  // An id that does not parse refuses the drop and leaves the order alone.
  junk.setData(ImageQueueTable::rowType, "not-a-uuid");
  EXPECT_FALSE(controller->acceptImageQueueDrop(junk, 0, true));
  EXPECT_EQ(order(), "ABCD");
}

TEST_F(ImageTableTest, FileDropsTakeOnlyImageFiles) {
  // The upper-case extension shows that the file filter ignores case.
  const auto psd = sheettest::grayImage("shot.PSD", 30, 30);
  const auto text = testsupport::temporaryHome() / "notes.txt";
  platform::writeFileAtomically(text, std::string("notes"));
  auto* viewport = controller->imageQueueTableView->viewport();
  EXPECT_FALSE(TestHarness::dropFiles(viewport, QPoint(10, 10), {text}));
  EXPECT_EQ(model().document().images.size(), 4u);
  // In a mixed drop the image is taken and the text file is left out, so four images become five.
  EXPECT_TRUE(TestHarness::dropFiles(viewport, QPoint(10, 10), {psd, text}));
  ASSERT_TRUE(TestHarness::waitUntil([&] { return model().document().images.size() == 5; }));
  // The drop point is near the top of the table, yet the new image goes to the end of the sheet.
  EXPECT_EQ(model().document().images.back().sourceURL, psd);
}
