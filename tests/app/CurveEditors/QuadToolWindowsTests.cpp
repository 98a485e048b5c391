/*
 * Drives the printer migration and ink channel remapping windows from opening a .quad file to
 * reading back the saved one, with scripted answers in place of real panels and alerts. The
 * fixture builds a temporary QuadToneRIP root, points the driver roots at it and hands its own
 * presenter, notification center and desktop to the windows as services. A test queues an answer
 * first and then triggers the action that consumes it, because the alert or panel is answered
 * inside that call. Results are checked in the widgets, in the window's model and in the written
 * file. One test covers the snapshot type on its own, without a window.
 */
#include "VelinorApp/CurveEditors/QuadFileSnapshot.hpp"
#include "VelinorApp/CurveEditors/ui/FWDropView.hpp"
#include "VelinorApp/CurveEditors/ui/QuadCurveGraph.hpp"
#include "VelinorApp/CurveEditors/ui/QuadFilePrinterModelUpdaterViewController.hpp"
#include "VelinorApp/CurveEditors/ui/QuadSwappingViewController.hpp"
#include "VelinorApp/CurveMath/InkList.hpp"
#include "platform/core/DriverRoots.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Text.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/app/CurveEditors/PointerHover.hpp"
#include "tests/app/CurveEditors/RecordingDesktop.hpp"
#include "tests/app/CurveEditors/Screenshots.hpp"
#include "tests/app/CurveFiles/QuadTestSupport.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <sys/stat.h>

namespace fs = std::filesystem;
using curveeditors_test::hover;
using platform::TestHarness;

namespace {

// The order matters: tests address channels by position, so index 0 is K, 6 is LK and 7 is LLK.
const std::vector<std::string> kEight = {"K", "C", "M", "Y", "LC", "LM", "LK", "LLK"};
// The reader keeps the header among the notes, with one "#".
const std::string kHeader8 = "#QuadToneRIP K,C,M,Y,LC,LM,LK,LLK";

// A QuadToneRIP root whose stand-in quadinstall records its arguments and
// lists every curve it is given as installed; panels and alerts answered by
// the script.
class QuadToolWindows : public ::testing::Test {
 protected:
  // Everything a window may touch is redirected here before any test constructs one. The services
  // hold pointers to fixture members, which outlive the windows because those are locals of the
  // test bodies.
  void SetUp() override {
    root = testsupport::temporaryHome() / "QTR";
    platform::createDirectories(root / "bin");
    platform::createDirectories(root / "quadtone" / "QuadP900");
    // The script finds the root from its own location, so it needs no environment. It writes its
    // arguments to argv in the root, one per line, and then prints a "Curve" line for each .quad
    // in the model's folder. A test can therefore tell from argv whether an install ran and for
    // which model.
    platform::writeFileAtomically(root / "bin" / "quadinstall",
                                  "#!/bin/bash\n"
                                  "here=\"$(dirname \"$0\")/..\"\n"
                                  "printf '%s\\n' \"$@\" > \"$here/argv\"\n"
                                  "for f in \"$here\"/quadtone/Quad$1/*.quad; do echo \"    Curve $(basename \"$f\" .quad)\"; done\n");
    ::chmod((root / "bin" / "quadinstall").c_str(), 0755);
    // Only the QuadToneRIP root is replaced; the other roots keep their current values.
    auto roots = platform::DriverRoots::current();
    roots.quadToneRIP = root;
    platform::DriverRoots::setCurrent(roots);
    services.alerts = &presenter;
    services.panels = &presenter;
    services.notifications = &center;
    services.desktop = &desktop;
    // Collects the name carried by each install notification. The any_cast throws if the
    // notification's object is not a std::string, so a change of payload type shows up here.
    token = center.addObserver("com.Ferrowind.didInstallQuadCurve",
                               [this](const platform::Notification& n) { installed.push_back(std::any_cast<std::string>(n.object)); });
  }
  void TearDown() override {
    // The roots are static state shared by the whole process, so they are reset to keep the
    // temporary folder from leaking into later tests.
    platform::DriverRoots::reset();
    EXPECT_TRUE(presenter.unexpected().empty()) << (presenter.unexpected().empty() ? "" : presenter.unexpected()[0]);
  }

  // Writes a curve with the given ink codes into the temporary home and returns its path. Notes
  // are passed with their leading "#", which the reader strips: "# made by a test" is read back as
  // "made by a test". An empty list leaves the header as the only note.
  fs::path curveFile(const std::string& name, const std::vector<std::string>& codes,
                     const std::vector<std::string>& notes = {"# made by a test"}) {
    const fs::path file = testsupport::temporaryHome() / name;
    platform::writeFileAtomically(file, curvefiles_test::quadText(codes, notes));
    return file;
  }
  std::vector<std::string> alertMessages() const {
    std::vector<std::string> messages;
    for (const auto& alert : presenter.alertsShown()) messages.push_back(alert.messageText);
    return messages;
  }
  // Imitates a user's choice. QComboBox emits activated only for user interaction, so
  // setCurrentIndex alone would not reach a handler connected to it. Emitting it by hand also
  // covers choosing the entry that is already current. The text must match an entry exactly, since
  // findText returns -1 otherwise and the selection is cleared.
  static void pick(QComboBox* popup, const QString& text) {
    popup->setCurrentIndex(popup->findText(text));
    emit popup->activated(popup->currentIndex());
  }

  fs::path root;
  platform::ScriptedPresenter presenter;
  platform::NotificationCenter center;
  curveeditors_test::RecordingDesktop desktop;
  app::CurveFilesServices services;
  platform::NotificationCenter::ObserverToken token;
  std::vector<std::string> installed;
};

TEST(QuadFileSnapshot, OnlyACompleteCurveHasOne) {
  // Kept mutable, because the same document is damaged in two ways below to show what makes a
  // snapshot impossible.
  auto document = curvefiles_test::parsed(curvefiles_test::quadText({"K", "C", "M", "Y"}));
  const auto snapshot = app::QuadFileSnapshot::of(document);
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->header, "## QuadToneRIP K,C,M,Y");
  EXPECT_EQ(snapshot->inkList.size(), 4u);
  EXPECT_EQ(snapshot->notes, "#QuadToneRIP K,C,M,Y\nmade by a test");  // the header is a note line too
  // The header is 22 characters long, so 23 takes in the line break and proves that the header is
  // a line of its own.
  EXPECT_EQ(snapshot->text.substr(0, 23), "## QuadToneRIP K,C,M,Y\n");

  document.inkList.push_back("# LC Curve");  // more labels than channels
  EXPECT_FALSE(app::QuadFileSnapshot::of(document));
  // The extra label is removed again so that the next refusal can come only from the short
  // channel.
  document.inkList.pop_back();
  (*document.inputQuadCurveArray)[2].pop_back();  // a channel of 255 values
  EXPECT_FALSE(app::QuadFileSnapshot::of(document));

  // Parsing still yields a document here; it is the snapshot that is refused.
  auto unknown = curvefiles_test::parsed("## QuadToneRIP Q,R\n# Q Curve\n0");
  EXPECT_FALSE(app::QuadFileSnapshot::of(unknown));

  // Starts from a default-constructed file, so the ink count, output curves and notes checked
  // below all come from the restore.
  app::QuadDataFile working;
  app::restoreQuadFile(working, *snapshot);
  EXPECT_EQ(working.numInks, 4);
  EXPECT_EQ(working.outputQuadCurveArray, snapshot->curves);
  EXPECT_EQ(working.quadNotes, snapshot->notes);
}

TEST_F(QuadToolWindows, MigrationCarriesAnEightInkCurveIntoTheMatteBlackSlotAndInstallsIt) {
  app::QuadFilePrinterModelUpdaterViewController window(services);
  window.resize(900, 680);
  // A child widget reports isVisible() only once its window is shown, so the visibility checks
  // depend on this call.
  window.show();
  EXPECT_FALSE(window.optionsStackView()->isVisible());
  EXPECT_FALSE(window.resetButton()->isEnabled());
  EXPECT_TRUE(curveeditors_test::screenshot(&window, "printer-migration-empty"));

  // The spaces in the name are deliberate: the suggested save name further down has dashes in
  // their place.
  const fs::path file = curveFile("my matte curve.quad", kEight);
  ASSERT_TRUE(TestHarness::dropFiles(window.dropView(), QPoint(40, 40), {file}));
  EXPECT_EQ(window.quadFileName()->text(), "my matte curve.quad");
  EXPECT_TRUE(window.optionsStackView()->isVisible());
  // The pop-up is preselected from the ink list of the file, and eight inks in this order match
  // x800-x890.
  EXPECT_EQ(window.printerModelPopupMenu()->currentText(), "x800-x890");
  EXPECT_EQ(window.printerModelPopupMenu()->count(), 10);
  EXPECT_TRUE(window.quadTextView()->toPlainText().startsWith("## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK\n# made by a test"));
  EXPECT_EQ(window.outputQuadGraph()->series().size(), 8u);

  // Saving before a migration asks for a printer model first.
  presenter.answerAlert("OK");
  window.handleSaveButton(window.saveButton());
  EXPECT_EQ(alertMessages().back(), "Choose a printer model first");

  // Queued before the pick because the cartridge question is asked while the pop-up's signal is
  // being handled.
  presenter.answerAlert("Matte Black");
  pick(window.printerModelPopupMenu(), "P700/P900");
  const auto question = presenter.alertsShown().back();
  EXPECT_EQ(question.messageText, "Which black cartridge should the P700/P900 curve use?");
  EXPECT_EQ(question.buttons, (std::vector<std::string>{"Photo Black", "Matte Black"}));
  EXPECT_EQ(question.style, platform::AlertStyle::informational);
  const auto& migrated = *window.model().quadFile->outputQuadCurveArray;
  // An assertion rather than an expectation, since the next checks index up to channel 9.
  ASSERT_EQ(migrated.size(), 10u);
  // Matte Black moves the source's K curve from channel 0 to channel 9, the MK slot, and leaves K
  // as 256 zeros. The expected curve is parsed afresh from the same generated text, so it does not
  // depend on the window's own copy.
  EXPECT_EQ(migrated[9], curvefiles_test::parsed(curvefiles_test::quadText(kEight)).inputQuadCurveArray->at(0));
  EXPECT_EQ(migrated[0], std::vector<double>(256, 0.0));
  const std::string note =
      "Migrated to P700-P900 (K,C,M,Y,LC,LM,LK,LLK,V,MK) from a 8-ink curve, black in the Matte Black slot";
  // The model holds notes without "# ", while the text view shows the same line with it. The
  // migration line is appended after the notes the file already had.
  EXPECT_EQ(window.model().migrationNotesText(), "#QuadToneRIP K,C,M,Y,LC,LM,LK,LLK\nmade by a test\n" + note);
  const QString text = window.quadTextView()->toPlainText();
  EXPECT_TRUE(text.startsWith("## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK,V,MK\n")) << text.left(80).toStdString();
  EXPECT_TRUE(text.contains(QString::fromStdString("# " + note)));
  EXPECT_EQ(window.outputQuadGraph()->series().size(), 10u);
  // The source graph stays at the eight opened channels while the output graph shows the ten
  // migrated ones.
  EXPECT_EQ(window.quadGraph()->series().size(), 8u);
  EXPECT_TRUE(curveeditors_test::screenshot(&window, "printer-migration"));

  // Saved with auto-install into the P900 folder: the stand-in runs and lists it.
  window.autoInstallCheckbox()->setChecked(true);
  const fs::path target = root / "quadtone" / "QuadP900" / "my-matte-curve-P700-P900.quad";
  presenter.answerPanel({target});
  presenter.answerAlert("OK");  // "Installed …"
  // Two answers are consumed in this one call, the panel's target and then the alert that reports
  // the install.
  window.handleSaveButton(window.saveButton());
  // The suggestion is the file's base name with dashes for spaces, followed by the model with a
  // dash for its slash, since a slash cannot be part of a file name.
  EXPECT_EQ(presenter.panelsShown().back().suggestedName, "my-matte-curve-P700-P900");
  EXPECT_EQ(platform::readFileText(root / "argv"), "P900\n");
  EXPECT_EQ(installed, std::vector<std::string>{"my-matte-curve-P700-P900"});
  const auto saved = app::QuadDataFile::read(target);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->inkList.size(), 10u);
  // The new header once, at the top: the old one is not kept as a note.
  EXPECT_EQ(saved->quadNotes, "#QuadToneRIP K,C,M,Y,LC,LM,LK,LLK,V,MK\nmade by a test\n" + note);
  // Reads the raw lines as well, because the reader turns the header into a note and would not by
  // itself show a second header line in the file.
  const auto savedLines = platform::splitLinesLF(platform::readFileText(target));
  EXPECT_EQ(std::count_if(savedLines.begin(), savedLines.end(),
                          [](const std::string& line) { return line.find("QuadToneRIP") != std::string::npos; }),
            1);
  EXPECT_EQ(desktop.revealed, std::vector<fs::path>{target});
}

TEST_F(QuadToolWindows, MigrationAlwaysStartsFromTheOpenedFile) {
  app::QuadFilePrinterModelUpdaterViewController window(services);
  window.show();
  // No curve: saving asks for one, and Alt over Save keeps its title.
  presenter.answerAlert("OK");
  window.handleSaveButton(window.saveButton());
  EXPECT_EQ(alertMessages().back(), "Open a .quad file first");
  // Alt stays held until the end of this test. The pointer leaves and enters the button while it
  // is down, so both the title without a curve and the title with one are checked under the same
  // key state.
  TestHarness::holdModifier(window.saveButton(), Qt::Key_Alt, true);
  hover(window.saveButton(), true);
  EXPECT_EQ(window.saveButton()->text(), window.defaultSaveTitle());
  hover(window.saveButton(), false);

  // Four inks match no title: the first is shown.
  ASSERT_TRUE(window.openFile(curveFile("four.quad", {"K", "C", "M", "Y"})));
  EXPECT_EQ(window.printerModelPopupMenu()->currentText(), "1400/1430");

  // A file that is not a complete curve keeps the window as it was.
  platform::writeFileAtomically(testsupport::temporaryHome() / "short.quad", "## QuadToneRIP K,C,M,Y\n# K Curve\n0\n1");
  presenter.answerAlert("OK");
  EXPECT_FALSE(window.openFile(testsupport::temporaryHome() / "short.quad"));
  EXPECT_EQ(alertMessages().back(), "short.quad is not a QuadToneRIP curve");
  EXPECT_EQ(presenter.alertsShown().back().style, platform::AlertStyle::warning);
  EXPECT_EQ(window.quadFileName()->text(), "four.quad");
  // No alert answer is queued for the missing file, unlike for the incomplete one above.
  EXPECT_FALSE(window.openFile(testsupport::temporaryHome() / "missing.quad"));

  const fs::path pro = curveFile("pro.quad", {"K", "C", "M", "Y", "LC", "LM", "LK", "LLK", "V", "MK"});
  ASSERT_TRUE(window.openFile(pro));
  EXPECT_EQ(window.printerModelPopupMenu()->currentText(), "P700/P900");
  // Choosing the layout the file already has is answered with an alert and leaves the model
  // unmigrated.
  presenter.answerAlert("OK");
  pick(window.printerModelPopupMenu(), "P700/P900");
  EXPECT_EQ(alertMessages().back(), "pro.quad already uses the P700/P900 ink channels");
  EXPECT_FALSE(window.model().migratedModel);

  // Two migrations in a row. The final note names only x900 and says "from a 10-ink curve"; had
  // the second started from the eight-channel P600/P800 result, it would mention that step and 8
  // inks.
  pick(window.printerModelPopupMenu(), "P600/P800");
  pick(window.printerModelPopupMenu(), "x900");
  EXPECT_EQ(window.model().quadFile->outputQuadCurveArray->size(), 10u);
  EXPECT_EQ(window.model().migrationNotesText(),
            "#QuadToneRIP K,C,M,Y,LC,LM,LK,LLK,V,MK\nmade by a test\nMigrated to x900 (K,C,M,Y,LC,LM,LK,LLK,OR,GR) from a 10-ink curve");

  // Alt over Save with a curve open: "Reset", which restores the opened file.
  hover(window.saveButton(), true);
  EXPECT_EQ(window.saveButton()->text(), "Reset");
  // A real click on the button while it reads "Reset" must restore the opened curve instead of
  // saving, so no panel answer is queued. The button's centre is mapped into window coordinates
  // because the click is sent to the window.
  TestHarness::clickAt(&window, window.saveButton()->mapTo(&window, window.saveButton()->rect().center()));
  EXPECT_FALSE(window.model().migratedModel);
  EXPECT_EQ(window.model().quadFile->inkList.size(), 10u);
  EXPECT_EQ(window.printerModelPopupMenu()->currentText(), "P700/P900");
  EXPECT_TRUE(window.quadTextView()->toPlainText().startsWith("## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK,V,MK"));
  // The key is released and the pointer moved away before the title is expected to be the default
  // again.
  TestHarness::holdModifier(window.saveButton(), Qt::Key_Alt, false);
  hover(window.saveButton(), false);
  EXPECT_EQ(window.saveButton()->text(), window.defaultSaveTitle());
}

TEST_F(QuadToolWindows, RemappingSavesARemapWithItsNotesLine) {
  app::QuadSwappingViewController window(services);
  window.resize(980, 760);
  window.show();
  // All ten rows exist before a file is opened; they are merely hidden, with empty, disabled
  // pop-ups.
  for (int i = 0; i < 10; ++i) {
    EXPECT_FALSE(window.channelRow(i)->isVisible());
    EXPECT_FALSE(window.outputSelection(i)->isEnabled());
    EXPECT_EQ(window.outputSelection(i)->count(), 0);
  }
  EXPECT_TRUE(curveeditors_test::screenshot(&window, "channel-remapping-empty"));

  presenter.answerPanel({curveFile("3 ink matte.quad", kEight)});
  TestHarness::clickAt(&window, window.openButton()->mapTo(&window, window.openButton()->rect().center()));
  EXPECT_EQ(presenter.panelsShown().back().title, "Choose a quad file");
  ASSERT_EQ(window.quadFileName()->text(), "3 ink matte.quad");
  // Until a channel is remapped, the output text is identical to the original.
  EXPECT_EQ(window.outputQuadTextView()->toPlainText(), window.originalQuadTextView()->toPlainText());
  for (int i = 0; i < 10; ++i) EXPECT_EQ(window.channelRow(i)->isVisible(), i < 8) << i;
  EXPECT_EQ(window.channelNumberLabel(6)->text(), "Ink 7");
  EXPECT_EQ(window.sourceNameLabel(7)->text(), "LLK");
  // Nine entries are the eight channels of the file plus "Empty".
  EXPECT_EQ(window.outputSelection(7)->count(), 9);
  // Rows beyond the file's channels get the same entries but stay disabled, so the count alone
  // does not show whether a row is in use.
  EXPECT_EQ(window.outputSelection(8)->count(), 9);
  EXPECT_FALSE(window.outputSelection(8)->isEnabled());
  EXPECT_EQ(window.outputSelection(3)->currentText(), "Y");

  // The row is the output channel and the chosen text is its source: row 0 (K) takes the LK curve,
  // which is index 6 of the opened file.
  pick(window.outputSelection(0), "LK");
  // "Empty" fills output LK with 256 zeros. K still has the LK curve, because sources are read
  // from the opened curves and not from the output being changed.
  pick(window.outputSelection(6), "Empty");
  // Both are references into the model, taken after the two picks; out is used once more to
  // compare with the saved file, before the pop-ups are changed again.
  const auto& opened = window.model().original->curves;
  const auto& out = *window.model().quadFile->outputQuadCurveArray;
  EXPECT_EQ(out[0], opened[6]);
  EXPECT_EQ(out[6], std::vector<double>(256, 0.0));
  EXPECT_EQ(out[7], opened[7]);
  // The note lists just the outputs that differ from their own channel, in channel order, so the
  // untouched LLK does not appear.
  EXPECT_EQ(window.model().remapNotesText(), kHeader8 + "\nmade by a test\nInk channels remapped: K from LK, LK left empty");
  EXPECT_TRUE(window.outputQuadTextView()->toPlainText().contains("# Ink channels remapped: K from LK, LK left empty"));
  EXPECT_EQ(window.outputQuadGraph()->series().size(), 8u);
  EXPECT_TRUE(curveeditors_test::screenshot(&window, "channel-remapping"));

  const fs::path target = testsupport::temporaryHome() / "q3-ink-matte-remap.quad";
  presenter.answerPanel({target});
  window.handleSaveButton(window.saveButton());
  // A name starting with a digit gets a "q" in front, and spaces become dashes: "3 ink matte"
  // gives "q3-ink-matte" and then the "-remap" suffix.
  EXPECT_EQ(presenter.panelsShown().back().suggestedName, "q3-ink-matte-remap");
  const auto saved = app::QuadDataFile::read(target);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->quadNotes, kHeader8 + "\nmade by a test\nInk channels remapped: K from LK, LK left empty");
  // What was the output in the window is the input curve of the saved file, so reopening it starts
  // from the remapped state.
  EXPECT_EQ(*saved->inputQuadCurveArray, out);
  EXPECT_FALSE(fs::exists(root / "argv"));  // no auto-install

  // Every pop-up back on its own channel: no remap line.
  pick(window.outputSelection(0), "K");
  pick(window.outputSelection(6), "LK");
  EXPECT_EQ(window.model().remapNotesText(), kHeader8 + "\nmade by a test");
}

TEST_F(QuadToolWindows, RemappingAfterAMigrationAndReset) {
  app::QuadSwappingViewController window(services);
  window.show();
  // With no notes of its own, the file reads back with just the header as a note.
  const fs::path six = curveFile("six.quad", {"K", "C", "M", "Y", "LC", "LM"}, {});
  ASSERT_TRUE(window.openFile(six));
  EXPECT_EQ(window.printerModelPopupMenu()->currentText(), "1400/1430");
  for (int i = 0; i < 10; ++i) EXPECT_EQ(window.channelRow(i)->isVisible(), i < 6) << i;
  EXPECT_EQ(window.outputSelection(0)->count(), 7);
  EXPECT_EQ(window.model().remapNotesText(), "#QuadToneRIP K,C,M,Y,LC,LM");

  // This choice exists only to be discarded: migrating rebuilds the rows for the new layout, and
  // output M must be back on M afterwards.
  pick(window.outputSelection(2), "C");
  presenter.answerAlert("Photo Black");
  pick(window.printerModelPopupMenu(), "P700/P900");
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(window.channelRow(i)->isVisible()) << i;
  EXPECT_EQ(window.sourceNameLabel(9)->text(), "MK");
  EXPECT_EQ(window.outputSelection(2)->currentText(), "M");  // the earlier choice is gone
  EXPECT_EQ(window.model().quadFile->outputQuadCurveArray->size(), 10u);
  // The migration line is present but no remap line is, which confirms that the earlier choice did
  // not reach the migrated curve.
  EXPECT_EQ(window.model().remapNotesText(),
            "#QuadToneRIP K,C,M,Y,LC,LM\nMigrated to P700-P900 (K,C,M,Y,LC,LM,LK,LLK,V,MK) from a 6-ink curve, black in the Photo Black slot");

  pick(window.outputSelection(9), "K");
  const fs::path target = testsupport::temporaryHome() / "six-P700-P900.quad";
  presenter.answerPanel({target});
  window.handleSaveButton(window.saveButton());
  // After a migration the model suffix is used, and "-remap" is not added even though a channel
  // was remapped as well.
  EXPECT_EQ(presenter.panelsShown().back().suggestedName, "six-P700-P900");
  ASSERT_TRUE(fs::exists(target));

  // Goes back past both the migration and the later remap, to the six channels that were opened.
  window.resetToOpenedCurve();
  EXPECT_FALSE(window.model().migratedModel);
  EXPECT_EQ(window.printerModelPopupMenu()->currentText(), "1400/1430");
  for (int i = 0; i < 10; ++i) EXPECT_EQ(window.channelRow(i)->isVisible(), i < 6) << i;
  EXPECT_EQ(*window.model().quadFile->outputQuadCurveArray, window.model().original->curves);
  EXPECT_EQ(window.outputQuadTextView()->toPlainText(), window.originalQuadTextView()->toPlainText());

  // Several dropped files: the first .quad is loaded; none, nothing happens.
  window.receiveDroppedFiles({testsupport::temporaryHome() / "notes.txt", curveFile("k.quad", kEight)});
  EXPECT_EQ(window.quadFileName()->text(), "k.quad");
  // The text file is never created on disk; a drop without a .quad must leave the current curve in
  // place.
  window.receiveDroppedFiles({testsupport::temporaryHome() / "notes.txt"});
  EXPECT_EQ(window.quadFileName()->text(), "k.quad");
}

// A curve an earlier version migrated and saved names the model with dashes
// in its notes and its file name. It opens with its own layout under the
// title the pop-ups show, and what is written stays in the dashed form.
TEST_F(QuadToolWindows, ACurveSavedWithTheDashedModelNameOpensWithItsLayout) {
  const std::vector<std::string> pro10 = {"K", "C", "M", "Y", "LC", "LM", "LK", "LLK", "V", "MK"};
  // Written into the file as plain data. It has to come back word for word after the next
  // migration, including its dashed model name.
  const std::string oldNote =
      "Migrated to P700-P900 (K,C,M,Y,LC,LM,LK,LLK,V,MK) from a 8-ink curve, black in the Photo Black slot";
  const fs::path stored = curveFile("matte-P700-P900.quad", pro10, {"# " + oldNote});

  app::QuadSwappingViewController remapping(services);
  remapping.show();
  // The panel answer must be waiting before the click, since the open button shows the panel at
  // once.
  presenter.answerPanel({stored});
  TestHarness::clickAt(&remapping, remapping.openButton()->mapTo(&remapping, remapping.openButton()->rect().center()));
  EXPECT_EQ(remapping.printerModelPopupMenu()->currentText(), "P700/P900");
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(remapping.channelRow(i)->isVisible()) << i;
  EXPECT_EQ(remapping.sourceNameLabel(8)->text(), "V");
  EXPECT_EQ(remapping.sourceNameLabel(9)->text(), "MK");

  app::QuadFilePrinterModelUpdaterViewController migration(services);
  migration.resize(900, 680);
  migration.show();
  ASSERT_TRUE(TestHarness::dropFiles(migration.dropView(), QPoint(40, 40), {stored}));
  EXPECT_EQ(migration.printerModelPopupMenu()->currentText(), "P700/P900");
  EXPECT_EQ(migration.quadGraph()->series().size(), 10u);
  EXPECT_TRUE(curveeditors_test::screenshot(&migration, "printer-migration-stored-P700-P900"));

  // Going to P600/P800 asks no cartridge question, so only the save panel gets an answer in this
  // part.
  pick(migration.printerModelPopupMenu(), "P600/P800");
  EXPECT_EQ(migration.printerModelPopupMenu()->currentText(), "P600/P800");
  EXPECT_EQ(migration.outputQuadGraph()->series().size(), 8u);
  const fs::path target = testsupport::temporaryHome() / "matte-P700-P900-P600-P800.quad";
  presenter.answerPanel({target});
  migration.handleSaveButton(migration.saveButton());
  // The new model is appended to the existing base name; the earlier P700-P900 suffix is not
  // replaced.
  EXPECT_EQ(presenter.panelsShown().back().suggestedName, "matte-P700-P900-P600-P800");
  const auto saved = app::QuadDataFile::read(target);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->inkList, app::InkList().inkListfor8Ink);
  // The header note now gives the eight-ink layout, while the migration lines form a history: the
  // old one stays and the new one follows it.
  EXPECT_EQ(saved->quadNotes, "#QuadToneRIP K,C,M,Y,LC,LM,LK,LLK\n" + oldNote +
                                  "\nMigrated to P600-P800 (K,C,M,Y,LC,LM,LK,LLK) from a 10-ink curve");
}

TEST_F(QuadToolWindows, LaunchersOpenOneWindowEach) {
  // Both scenes are registered before their launchers are asked for a window.
  app::QuadFilePrinterModelUpdaterViewController::registerScene();
  app::QuadSwappingViewController::registerScene();
  auto* migration = app::QuadPrinterMigrationWindowLauncher::showWindow();
  ASSERT_NE(migration, nullptr);
  // A second call returns the same pointer, so the open window is reused and not duplicated.
  EXPECT_EQ(app::QuadPrinterMigrationWindowLauncher::showWindow(), migration);
  auto* remap = app::QuadRemappingWindowLauncher::showWindow();
  ASSERT_NE(remap, nullptr);
  EXPECT_EQ(app::QuadRemappingWindowLauncher::showWindow(), remap);
  EXPECT_EQ(platform::SceneWindow::containing(migration)->windowTitle(), "Printer Model Migration");
  EXPECT_EQ(platform::SceneWindow::containing(remap)->windowTitle(), "Ink Channel Remapping");
  // No local object owns the launched windows, so the test deletes them itself. It deletes the
  // enclosing scene window rather than the view inside it.
  delete platform::SceneWindow::containing(migration);
  delete platform::SceneWindow::containing(remap);
}

}  // namespace
