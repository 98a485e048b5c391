/*
 * Checks which files a drag may bring and who receives it. FileDrag supplies the extension rules
 * and the conversion between paths and mime data; the overlay tests combine these in a small
 * window whose callbacks record drops and calls. Simulated drags, drops and clicks then show that
 * the overlay takes file drops over its window's controls, lets clicks through and leaves other
 * windows alone.
 */
#include "platform/ui/DropOverlay.hpp"
#include "platform/ui/FileDrag.hpp"
#include "platform/ui/TestHarness.hpp"

#include <QApplication>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

using platform::FileDrag;
using platform::TestHarness;
using Paths = std::vector<std::filesystem::path>;

TEST(FileDrag, EveryFileMustHaveAnAcceptedExtension) {
  const std::vector<std::string> quadOnly{"quad"};
  const std::vector<std::string> defaults{"quad", "txt", "csv", "ti3", "vln", "vlnc"};
  // Only the last extension counts, so archive.tar.TXT passes as txt. An empty file list is
  // refused, and so is any file against an empty extension list.
  struct Case {
    Paths files;
    std::vector<std::string> accepted;
    bool expected;
  } cases[] = {
      {{"/a/curve.QUAD"}, quadOnly, true},       // the file's extension is lower-cased
      {{"/a/curve.quad"}, {"QUAD"}, false},      // the list is not
      {{"/a/curve.quad", "/a/doc.pdf"}, quadOnly, false},
      {{"/a/README"}, defaults, false},
      {{"/a/m.txt", "/a/m.csv", "/a/m.ti3", "/a/c.quad", "/a/p.vln", "/a/c.vlnc"}, defaults, true},
      {{"/a/m.cmxf"}, defaults, false},
      {{"/a/c.quad"}, {}, false},
      {{}, defaults, false},
      {{"/a/archive.tar.TXT"}, defaults, true},
  };
  for (const auto& c : cases) {
    // front() on an empty list is undefined, hence the "(none)" label for that case.
    EXPECT_EQ(FileDrag::allAccepted(c.files, c.accepted), c.expected)
        << (c.files.empty() ? std::string("(none)") : c.files.front().string());
  }
  // One acceptable file is enough here, where allAccepted would refuse the same pair.
  EXPECT_TRUE(FileDrag::anyAccepted({"/a/doc.pdf", "/a/c.quad"}, quadOnly));
  EXPECT_FALSE(FileDrag::anyAccepted({"/a/doc.pdf"}, quadOnly));
}

TEST(FileDrag, OnlyLocalFilesAreRead) {
  QMimeData text;
  // A path offered as plain text is not a file.
  text.setText("/a/c.quad");
  EXPECT_TRUE(FileDrag::files(&text).empty());
  QMimeData remote;
  // The web address is dropped and the local file beside it is still returned.
  remote.setUrls({QUrl("https://example.org/c.quad"), QUrl::fromLocalFile("/a/b.txt")});
  EXPECT_EQ(FileDrag::files(&remote), (Paths{"/a/b.txt"}));
  std::unique_ptr<QMimeData> made(FileDrag::makeMimeData({"/x/one.quad", "/x/two.txt"}));
  EXPECT_EQ(FileDrag::files(made.get()), (Paths{"/x/one.quad", "/x/two.txt"}));
  EXPECT_TRUE(FileDrag::files(nullptr).empty());
}

namespace {

// A window with a button and a text field under an overlay that takes
// measurement files and curves.
struct OverlayWindow {
  // The window owns the button, field and overlay as Qt children, so the raw pointers below are
  // valid as long as this struct lives and must not be deleted.
  QWidget window;
  QPushButton* button;
  QLineEdit* field;
  platform::DropOverlay* overlay;
  std::vector<Paths> drops;
  int clicks = 0;
  int endings = 0;

  OverlayWindow() {
    auto* layout = new QVBoxLayout(&window);
    button = new QPushButton("Open", &window);
    field = new QLineEdit(&window);
    layout->addWidget(button);
    layout->addWidget(field);
    window.resize(300, 200);
    QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    overlay = new platform::DropOverlay(&window);
    // A mixed drag is welcome if any one file fits; IgnoreAction refuses the drag, and handleDrop
    // must then not run.
    overlay->operationFor = [](const QMimeData& data) {
      return FileDrag::anyAccepted(FileDrag::files(&data), {"quad", "txt", "ti3", "csv"}) ? Qt::CopyAction
                                                                                          : Qt::IgnoreAction;
    };
    // Keeps the file list of each drop, so tests can check both how many arrived and what they
    // held.
    overlay->handleDrop = [this](const QMimeData& data) {
      drops.push_back(FileDrag::files(&data));
      return true;
    };
    // Counts every call, whatever value is passed; the test with two drops expects exactly 2.
    overlay->setActive = [this](bool) { ++endings; };
    window.show();
    // Forces the layout to place the controls now. Otherwise centreOf could read geometry from
    // before they were arranged.
    layout->activate();
  }
  // geometry() is relative to the parent, so this is a point in the window only for its direct
  // children.
  QPoint centreOf(QWidget* w) const { return w->geometry().center(); }
};

}  // namespace

TEST(DropOverlay, TakesDropsOverEveryControlWhileClicksStillReachThem) {
  OverlayWindow w;
  // Over the text field, which would take text drops itself.
  EXPECT_TRUE(TestHarness::dropFiles(&w.window, w.centreOf(w.field), {"/m/a.quad", "/m/b.txt"}));
  ASSERT_EQ(w.drops.size(), 1u);
  EXPECT_EQ(w.drops[0], (Paths{"/m/a.quad", "/m/b.txt"}));
  // The field must not have taken the paths as dropped text.
  EXPECT_TRUE(w.field->text().isEmpty());
  // Over the button.
  EXPECT_TRUE(TestHarness::dropFiles(&w.window, w.centreOf(w.button), {"/m/c.csv"}));
  EXPECT_EQ(w.drops.size(), 2u);
  EXPECT_EQ(w.endings, 2);

  // Clicks are not taken by the overlay.
  QWidget* clicked = TestHarness::clickAt(&w.window, w.centreOf(w.button));
  EXPECT_EQ(clicked, w.button);
  EXPECT_EQ(w.clicks, 1);
}

TEST(DropOverlay, RefusedDragsReachNothing) {
  OverlayWindow w;
  for (const Paths& files : {Paths{"/m/a.cmxf"}, Paths{"/m/profile.sch"}, Paths{"/m/folder"}}) {
    // The drag alone has to be refused as well as the full drop, since the drag's answer is what
    // the user sees while hovering. "/m/folder" has no extension at all.
    EXPECT_FALSE(TestHarness::dragFiles(&w.window, w.centreOf(w.field), files)) << files[0];
    EXPECT_FALSE(TestHarness::dropFiles(&w.window, w.centreOf(w.field), files)) << files[0];
  }
  EXPECT_TRUE(w.drops.empty());
  // Plain text only, as another application may offer.
  auto text = std::make_unique<QMimeData>();
  text->setText("hello");
  // The event holds only a pointer to the mime data, so text must stay alive until the event has
  // been sent.
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, text.get(), Qt::LeftButton, Qt::NoModifier);
  // Sent straight to the field, which would accept text by itself; the refusal shows that the
  // overlay steps in before the field does.
  QApplication::sendEvent(w.field, &enter);
  EXPECT_FALSE(enter.isAccepted());
}

TEST(DropOverlay, WidgetsOutsideTheHostAreLeftAlone) {
  OverlayWindow w;
  // Has no parent, so it is a window of its own beside the overlay's host.
  QLineEdit outside;
  outside.show();
  auto text = std::make_unique<QMimeData>();
  text->setText("hello");
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, text.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&outside, &enter);
  EXPECT_TRUE(enter.isAccepted());  // the field's own text drop still works
  EXPECT_TRUE(w.drops.empty());
}
