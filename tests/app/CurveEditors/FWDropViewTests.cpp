/*
 * Sends file drags and drops to a drop view and checks when a drag is accepted and which delegate
 * callback gets the paths. Acceptance depends on the extensions of the dragged files and on the
 * list held by the view. The files are created under the temporary home first, then handed to the
 * harness as paths. The receiver keeps a separate list for each callback, so a single-file drop
 * can be told from a multi-file one.
 */
#include "VelinorApp/CurveEditors/ui/FWDropView.hpp"
#include "platform/core/Files.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>

namespace {

using platform::TestHarness;
namespace fs = std::filesystem;

struct Receiver : app::FWDropViewDelegate {
  std::vector<fs::path> single;
  // One entry per drop, so the outer size counts drops and not files.
  std::vector<std::vector<fs::path>> several;
  void dropViewDidReceiveFile(app::FWDropView&, const fs::path& file) override { single.push_back(file); }
  void dropViewDidReceiveFiles(app::FWDropView&, const std::vector<fs::path>& files) override { several.push_back(files); }
};

fs::path touch(const std::string& name) {
  const fs::path file = testsupport::temporaryHome() / name;
  platform::writeFileAtomically(file, std::string_view("x"));
  return file;
}

TEST(FWDropView, AcceptsOnlyDragsWhoseEveryFileHasAListedExtension) {
  app::FWDropView view;
  view.resize(100, 100);
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> accepted;
    bool ok;
  };
  // Copied before the loop overwrites the field, so the rows that use it test the list a new view
  // starts with.
  const std::vector<std::string> defaults = view.acceptedFileExtensions;
  // Case is folded on one side: a.QUAD matches a listed quad, but a.quad does not match a listed
  // QUAD. An empty list accepts nothing.
  const std::vector<Case> cases = {
      {{"a.QUAD"}, {"quad"}, true},
      {{"a.quad"}, {"QUAD"}, false},
      {{"a.quad", "b.pdf"}, {"quad"}, false},
      {{"README"}, defaults, false},
      {{"a.txt", "b.csv", "c.ti3", "d.quad", "e.vln", "f.vlnc"}, defaults, true},
      {{"a.cmxf"}, defaults, false},
      {{"a.quad"}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.front());
    view.acceptedFileExtensions = c.accepted;
    std::vector<fs::path> files;
    for (const auto& name : c.names) files.push_back(touch(name));
    EXPECT_EQ(TestHarness::dragFiles(&view, QPoint(50, 50), files), c.ok);
    // The view is shared by the rows, so the flag has to fall back to false after an accepted
    // drag.
    EXPECT_EQ(view.fileTypeIsOk, c.ok);
  }
}

TEST(FWDropView, HandsOneFileOrSeveralToTheDelegate) {
  app::FWDropView view;
  view.resize(100, 100);
  auto receiver = std::make_shared<Receiver>();
  view.delegate = receiver;
  const std::vector<fs::path> three = {touch("a.quad"), touch("b.txt"), touch("c.vlnc")};
  EXPECT_TRUE(TestHarness::dropFiles(&view, QPoint(50, 50), three));
  ASSERT_EQ(receiver->several.size(), 1u);
  EXPECT_EQ(receiver->several[0], three);
  EXPECT_TRUE(receiver->single.empty());
  EXPECT_FALSE(view.highlight);

  EXPECT_TRUE(TestHarness::dropFiles(&view, QPoint(50, 50), {three[0]}));
  EXPECT_EQ(receiver->single, std::vector<fs::path>{three[0]});
  // Still one: a single file is not also reported as a list of one.
  EXPECT_EQ(receiver->several.size(), 1u);

  // A refused drag reaches no one.
  EXPECT_FALSE(TestHarness::dropFiles(&view, QPoint(50, 50), {three[0], touch("d.pdf")}));
  EXPECT_EQ(receiver->single.size(), 1u);
  EXPECT_EQ(receiver->several.size(), 1u);

  // The owner went away: the drop is still taken and nothing happens.
  receiver.reset();
  EXPECT_TRUE(TestHarness::dropFiles(&view, QPoint(50, 50), {three[1]}));
}

TEST(FWDropView, TextIsNoFile) {
  app::FWDropView view;
  view.resize(100, 100);
  QMimeData text;
  // Looks like an acceptable path, but it is set as text and not as a URL, so the drag carries no
  // file.
  text.setText("/tmp/a.quad");
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&view, &enter);
  EXPECT_FALSE(enter.isAccepted());
  EXPECT_FALSE(view.fileTypeIsOk);
  // The highlight comes on for a refused drag too; fileTypeIsOk is what tells the two apart.
  EXPECT_TRUE(view.highlight);
}

}  // namespace
