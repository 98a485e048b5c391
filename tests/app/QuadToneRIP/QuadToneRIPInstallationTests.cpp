/*
 * Checks how a QuadToneRIP installation is read from disk and how curves are judged and copied
 * into it. Templates and install scripts give the printer models, PPD text goes through the value
 * and ink parsers to become queues, and a queue's inks then decide which curve files fit it. The
 * text parsers are tested with tables of input and result, the rest against files in a temporary
 * home or a fixture tree. The driver roots are process-wide state, so a test that sets them by
 * hand has to put them back.
 */
#include "VelinorApp/QuadToneRIP/QuadToneRIPDriver.hpp"
#include "VelinorApp/QuadToneRIP/QuadToneRIPHost.hpp"
#include "VelinorApp/QuadToneRIP/QuadToneRIPInstallation.hpp"
#include "platform/core/DriverRoots.hpp"
#include "platform/core/Files.hpp"
#include "tests/support/QuadToneRIPFixtureTree.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <string>
#include <vector>

namespace app {
namespace {

using Installation = QuadToneRIPInstallation;
using Strings = std::vector<std::string>;

// Parent folders are made first, so a test can name a deep path in one call. Unlike the shell
// command, it replaces the contents of an existing file.
void touch(const std::filesystem::path& path, const std::string& contents = "") {
  platform::createDirectories(path.parent_path());
  platform::writeFileAtomically(path, contents);
}

TEST(QuadToneRIPInstallation, TemplateModelsInFinderOrder) {
  const auto folder = testsupport::temporaryHome() / "ppd";
  // Only three names qualify: the prefix must be Quad in that exact case, a model must follow it,
  // and the file must end in .ppd.gz. Numbers are compared by value, which puts P7000 after P800,
  // where a plain text sort would put it before.
  for (const char* name : {"QuadP800.ppd.gz", "QuadP400.ppd.gz", "QuadP7000.ppd.gz", "Quad.ppd.gz", "P900.ppd.gz",
                           "quadp10.ppd.gz", "QuadP20.ppd"})
    touch(folder / name);
  EXPECT_EQ(Installation::ppdTemplateModels(folder), (Strings{"P400", "P800", "P7000"}));
  EXPECT_TRUE(Installation::ppdTemplateModels(folder / "missing").empty());
}

TEST(QuadToneRIPInstallation, FinderOrderIgnoresCaseAndComparesNumbers) {
  // Digits are compared as numbers, so 2 comes before 10, and case plays no part. In byte order
  // "B" would come before "a".
  EXPECT_LT(Installation::finderCompare("warm2", "Warm10"), 0);
  EXPECT_EQ(Installation::finderCompare("WARM", "warm"), 0);
  EXPECT_LT(Installation::finderCompare("a", "B"), 0);
}

TEST(QuadToneRIPInstallation, VersionFromTheP800TemplateElseTheFirst) {
  testsupport::QuadToneRIPFixtureTree tree;
  EXPECT_EQ(Installation::installedVersion(), "3.1.2");

  // Without P800 the first code's template is read; a non-gzip one gives none.
  platform::removeItem(tree.root() / "ppd" / "QuadP800.ppd.gz");
  const auto text = testsupport::temporaryHome() / "other.ppd";
  // The blanks inside the quotes are trimmed, so the version reads 2.9.
  touch(text, "*PPD-Adobe: \"4.3\"\n*FileVersion: \"  2.9 \"\n");
  tree.addTemplate("P400", text);
  // P900 sorts after P400, so this unreadable template does no harm until P400 is removed. Then it
  // is the first one, and there is no version.
  touch(tree.root() / "ppd" / "QuadP900.ppd.gz", "not gzip");
  EXPECT_EQ(Installation::installedVersion(), "2.9");
  platform::removeItem(tree.root() / "ppd" / "QuadP400.ppd.gz");
  EXPECT_EQ(Installation::installedVersion(), std::nullopt);
  platform::removeItem(tree.root() / "ppd" / "QuadP900.ppd.gz");
  EXPECT_EQ(Installation::installedVersion(), std::nullopt);
}

TEST(QuadToneRIPInstallation, ScriptNames) {
  using Name = Installation::ScriptName;
  // The text between Install and .command is split in two steps. The part before "=" is the queue
  // model, and its start up to the first "-" or "_" is the plain model. The part after "=" names
  // the template's model and falls back to the plain model when it is absent or empty. So
  // P700_P900=P900 gives P700_P900, P700 and P900. Without a plain model, as in Install-DN, the
  // name is refused.
  const std::vector<std::pair<std::string, std::optional<Name>>> cases{
      {"InstallP800-DN.command", Name{"P800-DN", "P800", "P800"}},
      {"installP700_P900=P900.COMMAND", Name{"P700_P900", "P700", "P900"}},
      {"InstallP800=.command", Name{"P800", "P800", "P800"}},
      {"Install.command", std::nullopt},
      {"Install-DN.command", std::nullopt},
      {"Install=P800.command", std::nullopt},
      {"Setup.command", std::nullopt},
      {"InstallP800.sh", std::nullopt},
  };
  for (const auto& [fileName, expected] : cases)
    EXPECT_EQ(Installation::BundledInstaller::parseScriptName(fileName), expected) << fileName;
}

TEST(QuadToneRIPInstallation, InstallersIsolatedFirstOnePerQueueModel) {
  const auto resources = testsupport::temporaryHome() / "Resources";
  touch(resources / "InstallCommands" / "InstallP800-DN.command");
  touch(resources / "InstallCommands" / "b.quad");
  touch(resources / "InstallCommands" / "A.QUAD");
  touch(resources / "InstallCommands" / "notes.txt");
  // The same queue model in another case, outside InstallCommands. The isolated script is taken
  // first, so this one is dropped and four scripts give three installers.
  touch(resources / "installp800-dn.command");
  touch(resources / "InstallP400.command");
  touch(resources / "InstallP10-DN.command");
  const auto installers = Installation::installerScripts(resources);
  ASSERT_EQ(installers.size(), 3u);
  EXPECT_EQ(installers[0].queueModel, "P10-DN");
  EXPECT_EQ(installers[1].queueModel, "P400");
  EXPECT_EQ(installers[2].queueModel, "P800-DN");
  EXPECT_TRUE(installers[2].isolated);
  EXPECT_EQ(installers[2].path, (resources / "InstallCommands" / "InstallP800-DN.command").string());
  // The curves of an isolated script are the .quad files in its own folder, in either case and
  // sorted without regard to case, so A.QUAD comes before b.quad.
  EXPECT_EQ(installers[2].curveFiles(), (std::vector<std::filesystem::path>{resources / "InstallCommands" / "A.QUAD",
                                                                            resources / "InstallCommands" / "b.quad"}));
  EXPECT_TRUE(installers[1].curveFiles().empty());
  EXPECT_TRUE(Installation::installerScripts(std::nullopt).empty());
  EXPECT_TRUE(Installation::installerScripts(resources / "missing").empty());
  // A resource folder without scripts: the Model pop-up lists templates only.
  EXPECT_TRUE(Installation::installerScripts(testsupport::temporaryHome() / "ppd-less").empty());
}

TEST(QuadToneRIPInstallation, SuffixModelsAndDisplayNames) {
  using Installer = Installation::BundledInstaller;
  const Installer plain{"P400", "P400", "P400", "/r/InstallP400.command", false};
  const Installer dn{"P800-DN", "P800", "P800", "/r/InstallP800-DN.command", true};
  const Installer second{"P800_Matte", "P800", "P800", "/r/InstallP800_Matte.command", false};
  // The suffix is what a queue model has beyond its plain model, taken from the first script that
  // has any: P800_Matte less P800 leaves _Matte. Without such a script it is -DN.
  EXPECT_EQ(Installation::queueSuffix({plain}), "-DN");
  EXPECT_EQ(Installation::queueSuffix({plain, second, dn}), "_Matte");
  EXPECT_EQ(Installation::queueSuffix({}), "-DN");

  // Scripts come first, and two for the same model stay separate entries. A template adds an entry
  // only if no script covers its model in any case, so p800 adds nothing; EX gives no entry
  // either.
  const auto models = Installation::printerModels({dn, second}, {"p800", "EX", "Q123"});
  ASSERT_EQ(models.size(), 3u);
  EXPECT_EQ(models[0].installer, dn);
  EXPECT_EQ(models[0].name, "Epson SureColor P800");
  EXPECT_EQ(models[1].installer, second);
  EXPECT_EQ(models[2].model, "Q123");
  EXPECT_EQ(models[2].name, "Epson Q123");
  EXPECT_FALSE(models[2].installer);
}

TEST(QuadToneRIPInstallation, PPDValues) {
  // A key is found only after a line feed, and its value runs from the first quote on that line to
  // the next quote, even across lines. So Broken swallows the Split line up to the quote before
  // "below", Split has no quote on its own line, and Last is not read because its line never ends.
  const std::string ppd =
      "*NickName: \"first line is not found\"\n*Manufacturer: \"QuadToneRIP\"\n*Multi: \"two\nlines\"\n"
      "*Late: x \"quote on the value line\"\n*Broken: \"never closed\n*Split:\n\"below\"\n*Last: \"no line end\"";
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
      {"NickName", std::nullopt},        {"Manufacturer", "QuadToneRIP"}, {"Multi", "two\nlines"},
      {"Late", "quote on the value line"}, {"Broken", "never closed\n*Split:\n"}, {"Split", std::nullopt},
      {"Last", std::nullopt},            {"Missing", std::nullopt},
  };
  for (const auto& [key, expected] : cases) EXPECT_EQ(Installation::ppdValue(key, ppd), expected) << key;
}

TEST(QuadToneRIPInstallation, PPDInks) {
  // A known set name stands for its inks, here seven. Otherwise the word is split at commas and
  // ends at the first space, so "K, C, M, Y" yields K alone. The key is case-sensitive.
  const std::vector<std::pair<std::string, Strings>> cases{
      {"*%Inks PhotoCMYK7\n", {"K", "C", "M", "Y", "LC", "LM", "LK"}},
      {"*%Inks  K,C,M,Y\n", {"K", "C", "M", "Y"}},
      {"*%Inks K, C, M, Y\n", {"K"}},
      {"*%Inks\n", {}},
      {"*%inks CMYK\n", {}},
      {"*Other: \"x\"\n", {}},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(Installation::inks("*PPD-Adobe: \"4.3\"\n" + text), expected) << text;
}

TEST(QuadToneRIPInstallation, QueuesFromPPDs) {
  const auto folder = testsupport::temporaryHome() / "cups-ppd";
  const std::string head = "*PPD-Adobe: \"4.3\"\n";
  // A complete queue PPD: the model comes from PCFileName, the version from the end of the
  // nickname, and PhotoCMYK stands for six inks.
  touch(folder / "QuadP800.ppd", head + "*Manufacturer: \"QuadToneRIP\"\n*PCFileName: \"QuadP800.ppd\"\n"
                                        "*NickName: \"QuadToneRIP P800 v 3.1.2\"\n*%Inks PhotoCMYK\n");
  // Only the comment line marks this as a QuadToneRIP printer, since it has no Manufacturer and
  // its nickname lacks the closing line feed.
  touch(folder / "upper.ppd", head + "*%PPD file for QuadToneRIP\n*PCFileName: \"QUADP400.PPD\"\n"
                                     "*ModelName: \"Quad-P400-x\"\n*NickName: \"QuadToneRIP 2.0\"");
  touch(folder / "plain.ppd", head + "*Manufacturer: \"Epson\"\n*NickName: \"Epson P800\"\n");
  touch(folder / "noModel.ppd", head + "*NickName: \"QuadToneRIP x\"\n");
  // The byte E9 is not valid UTF-8 here. The file must still be read, with its version, instead of
  // being dropped.
  touch(folder / "Latin.ppd", head + "*NickName: \"QuadToneRIP caf\xe9 1.5\"\n");
  touch(folder / "notes.txt", head + "*NickName: \"QuadToneRIP\"\n");
  // Keys past the first 16384 bytes are not read.
  touch(folder / "late.ppd", head + std::string(17000, '*') + "\n*NickName: \"QuadToneRIP\"\n");
  // A UTF-8 PPD cut inside a character at 16384 bytes stays UTF-8.
  std::string utf8 = head + "*NickName: \"QuadToneRIP \xc3\xa9 4.0\"\n";
  // The filler brings the text to 16383 bytes, so the first byte of the last character is number
  // 16384 and the second falls behind the limit. That half character must not make the whole text
  // count as something other than UTF-8.
  utf8 += std::string(16384 - utf8.size() - 1, 'x') + "\xc3\xa9";
  touch(folder / "cut.ppd", utf8);

  auto roots = platform::DriverRoots::current();
  roots.cupsPPDFolder = folder;
  platform::DriverRoots::setCurrent(roots);
  const auto queues = Installation::queues();
  // Eight files give five queues: plain.ppd belongs to another maker, notes.txt has the wrong
  // extension, and late.ppd has its key too far down. The order ignores case, so cut comes before
  // Latin.
  ASSERT_EQ(queues.size(), 5u);
  EXPECT_EQ(queues[0].name, "cut");
  EXPECT_EQ(queues[0].version, "4.0");
  EXPECT_EQ(queues[1].name, "Latin");
  EXPECT_EQ(queues[1].version, "1.5");
  EXPECT_EQ(queues[2].name, "noModel");
  // A queue without a recognisable model is kept, with an empty model, so that the printer does
  // not vanish from the list.
  EXPECT_EQ(queues[2].ppdModel, "");
  EXPECT_EQ(queues[2].version, std::nullopt);
  EXPECT_EQ(queues[3], (QuadToneRIPQueue{"QuadP800", "P800", {"K", "C", "M", "Y", "LC", "LM"}, "3.1.2"}));
  // The nickname on the last line without a line feed is not read; the
  // upper-case QUAD prefix gives no model, so the ModelName decides.
  EXPECT_EQ(queues[4], (QuadToneRIPQueue{"upper", "P400-x", {}, std::nullopt}));
  roots.cupsPPDFolder = folder / "missing";
  platform::DriverRoots::setCurrent(roots);
  EXPECT_TRUE(Installation::queues().empty());
  // Later tests in the same process would otherwise look for PPDs in this test's folder.
  platform::DriverRoots::reset();
}

TEST(QuadToneRIPInstallation, CurveHeaders) {
  using Inks = std::optional<Strings>;
  // No value means that the line is not a curve header; an empty list means a header that names no
  // inks. KCMYcmk is a known set of seven inks, whereas the unknown word kcmy is kept as one ink.
  // Blanks and a carriage return around the line are dropped, but the marker itself must match in
  // case.
  const std::vector<std::pair<std::string, Inks>> cases{
      {"## QuadToneRIP K,C,M,Y,LC,LM,LK", Strings{"K", "C", "M", "Y", "LC", "LM", "LK"}},
      {"  ## QuadToneRIP KCMYcmk \r", Strings{"K", "C", "M", "Y", "LC", "LM", "LK"}},
      {"## QuadToneRIP", Strings{}},
      {"## QuadToneRIP kcmy", Strings{"kcmy"}},
      {"## quadtonerip K,C,M,Y", std::nullopt},
      {"# K Curve", std::nullopt},
  };
  for (const auto& [line, expected] : cases) EXPECT_EQ(Installation::inksFromCurveHeader(line), expected) << line;
}

TEST(QuadToneRIPInstallation, CurveProblems) {
  const Strings eight{"K", "C", "M", "Y", "LC", "LM", "LK", "LLK"};
  const Strings ten{"K", "C", "M", "Y", "LC", "LM", "LK", "LLK", "OR", "GR"};
  const std::string header8 = "## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK";
  struct Case {
    std::string name;
    std::optional<std::string> line;
    Strings printer;
    std::optional<std::string> problem;
  };
  // One problem is reported per curve, the name before the header and the ink count before the
  // comparison with the printer: K,C,M is refused for its 3 inks and not for the mismatch. A name
  // of 40 characters passes and one of 41 does not. A printer whose inks are unknown takes any
  // valid count. The ten-ink printer accepts the eight-ink curve, but the eight-ink printer
  // refuses one with seven. Ink names are case-sensitive.
  const std::vector<Case> cases{
      {"", header8, eight, "the name is empty"},
      {"Warm 1", header8, eight, "the name may hold only letters, digits, _ and - (no spaces)"},
      {"caf\xc3\xa9", header8, eight, "the name may hold only letters, digits, _ and - (no spaces)"},
      {"Warm.1", header8, eight, "the name may hold only letters, digits, _ and - (no spaces)"},
      {std::string(41, 'a'), header8, eight, "the name is longer than 40 characters"},
      {std::string(40, 'a'), header8, eight, std::nullopt},
      {"Warm", std::nullopt, eight, "not a QuadToneRIP curve file (its first line is not \"## QuadToneRIP\")"},
      {"Warm", "# K Curve", eight, "not a QuadToneRIP curve file (its first line is not \"## QuadToneRIP\")"},
      {"Warm", "## QuadToneRIP K,C,M", eight, "names 3 inks; a curve names 4 to 10"},
      {"Warm", "## QuadToneRIP", {}, "names 0 inks; a curve names 4 to 10"},
      {"Warm", header8, ten, std::nullopt},
      {"Warm", "## QuadToneRIP KCMYcmk", eight,
       "made for inks K,C,M,Y,LC,LM,LK; this printer has K,C,M,Y,LC,LM,LK,LLK"},
      {"Warm", "## QuadToneRIP KCMYcmk", {}, std::nullopt},
      {"Warm", "## QuadToneRIP k,c,m,y", {"K", "C", "M", "Y"}, "made for inks k,c,m,y; this printer has K,C,M,Y"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Installation::curveProblem(c.name, c.line, c.printer), c.problem) << c.name << " / " << c.line.value_or("-");
}

TEST(QuadToneRIPInstallation, CurveInventory) {
  testsupport::QuadToneRIPFixtureTree tree;
  const std::string header = "## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK\n# K Curve\n";
  tree.addCurve("QuadP800", "warm10.quad", header);
  tree.addCurve("QuadP800", "Warm2.quad", header);
  tree.addCurve("QuadP800", ".hidden.quad", header);
  tree.addCurve("QuadP800", "notes.txt", header);
  tree.addCurve("QuadP800", "CAPS.QUAD", header);
  tree.addCurve("QuadP800", "empty.quad", "");
  // The length is given because the text holds a zero byte, where a plain string literal would be
  // cut off after two bytes.
  tree.addCurve("QuadP800", "binary.quad", std::string("\xff\xfe\x00\x01", 4));
  const QuadToneRIPQueue queue{"QuadP800", "P800", {"K", "C", "M", "Y", "LC", "LM", "LK", "LLK"}, std::nullopt};
  const auto curves = Installation::curves(queue);
  Strings names;
  for (const auto& curve : curves) names.push_back(curve.name());
  // The hidden file and notes.txt are left out, while the unusable curves stay in the list so that
  // their problem can be shown. Warm2 comes before warm10 by number.
  EXPECT_EQ(names, (Strings{"binary", "CAPS", "empty", "Warm2", "warm10"}));
  EXPECT_FALSE(curves[0].inks);
  EXPECT_EQ(curves[0].problem, "not a QuadToneRIP curve file (its first line is not \"## QuadToneRIP\")");
  EXPECT_FALSE(curves[1].problem);
  EXPECT_TRUE(curves[1].modified);
  EXPECT_EQ(curves[2].problem, "not a QuadToneRIP curve file (its first line is not \"## QuadToneRIP\")");
  // An empty file has an empty first line, which is not the header, hence the problem above.
  EXPECT_EQ(Installation::firstLine(tree.curveFolder("QuadP800") / "empty.quad"), "");

  // Names that would leave the curve root read nothing.
  tree.addCurve("..", "outside.quad", header);
  for (const char* name : {"", ".", "..", ".hidden", "a/b"}) {
    EXPECT_FALSE(QuadToneRIPDriver::curveFolder(name)) << name;
    EXPECT_TRUE(Installation::curves({name, "", {}, std::nullopt}).empty()) << name;
  }
  EXPECT_EQ(QuadToneRIPDriver::curveFolder("QuadP800"), tree.root() / "quadtone" / "QuadP800");
}

TEST(QuadToneRIPInstallation, CopyingCurvesReplacesAndMakesThemReadable) {
  testsupport::QuadToneRIPFixtureTree tree;
  const auto folder = tree.curveFolder("QuadP800");
  tree.addCurve("QuadP800", "warm.quad", "old");
  const auto source = testsupport::temporaryHome() / "new" / "warm.quad";
  // The source is made readable by its owner alone in the next step, so that the mode of the copy
  // can be told from the mode of the source.
  touch(source, "new");
  ::chmod(source.string().c_str(), 0600);
  const auto missing = testsupport::temporaryHome() / "new" / "gone.quad";

  const auto installed = Installation::curves({"QuadP800", "", {}, std::nullopt});
  // The comparison ignores case and uses names only: neither file has to exist. The answer keeps
  // the spelling of the new file, Warm, not that of the installed warm.
  EXPECT_EQ(Installation::replacedCurveNames({testsupport::temporaryHome() / "Warm.quad", missing}, installed),
            (Strings{"Warm"}));

  // The file that cannot be copied comes first, to show that one failure does not stop the files
  // after it.
  const auto result = Installation::copyCurves({missing, source}, folder);
  EXPECT_EQ(result.copied, (std::vector<std::filesystem::path>{folder / "warm.quad"}));
  ASSERT_EQ(result.failures.size(), 1u);
  EXPECT_EQ(result.failures[0].first, "gone.quad");
  EXPECT_FALSE(result.failures[0].second.empty());
  EXPECT_EQ(platform::readFileText(folder / "warm.quad"), "new");
  struct stat info {};
  ASSERT_EQ(::stat((folder / "warm.quad").c_str(), &info), 0);
  // The mode is set on the copy and not taken over from the source's 0600, so other accounts can
  // read the curve.
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

// Replacing never deletes: whatever stops the copy, the installed curve stays
// whole and no partial file is left beside it.
TEST(QuadToneRIPInstallation, AFailedCopyKeepsTheInstalledCurve) {
  testsupport::QuadToneRIPFixtureTree tree;
  const auto folder = tree.curveFolder("QuadP800");
  // Over 4096 bytes of known text, so that a cut or mixed file would show in the final comparison.
  const std::string installed = "## QuadToneRIP K,C,M,Y\n" + std::string(4096, '7') + "\n";
  // Each of the names copied below is installed already, which makes each copy a replacement.
  for (const char* name : {"warm.quad", "gone.quad", "big.quad", "pipe.quad"}) tree.addCurve("QuadP800", name, installed);
  // The installed file itself, reached through a link to its folder.
  const auto linked = testsupport::temporaryHome() / "mycurves";
  std::filesystem::create_symlink(folder, linked);
  const auto elsewhere = testsupport::temporaryHome() / "new";
  platform::createDirectories(elsewhere);
  // One MiB is sixteen times the 64 KiB limit set below, so the copy starts and then fails on the
  // way.
  touch(elsewhere / "big.quad", std::string(1 << 20, '1'));
  // Opening a pipe for reading normally waits until somebody writes to it. The copy has to refuse
  // it as not a regular file, or the test would hang.
  ASSERT_EQ(::mkfifo((elsewhere / "pipe.quad").c_str(), 0600), 0);

  {
    // A full disk: writes past 64 KiB fail.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Writing past the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write returns an error that the copy can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved;
    // Only the soft limit is lowered; a process may raise that again up to the hard limit without
    // special rights. It is restored straight after the copy, before the results are checked.
    limit.rlim_cur = 65536;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const auto full = Installation::copyCurves({elsewhere / "big.quad"}, folder);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(full.copied.empty());
    ASSERT_EQ(full.failures.size(), 1u);
    EXPECT_EQ(full.failures[0].first, "big.quad");
  }
  const auto result =
      Installation::copyCurves({linked / "warm.quad", elsewhere / "gone.quad", elsewhere / "pipe.quad"}, folder);
  // A curve copied onto itself through the link counts as copied, and its contents have to
  // survive.
  EXPECT_EQ(result.copied, (std::vector<std::filesystem::path>{folder / "warm.quad"}));
  ASSERT_EQ(result.failures.size(), 2u);
  EXPECT_EQ(result.failures[0].first, "gone.quad");
  EXPECT_EQ(result.failures[1].first, "pipe.quad");
  EXPECT_NE(result.failures[1].second.find("not a regular file"), std::string::npos) << result.failures[1].second;

  for (const char* name : {"warm.quad", "gone.quad", "big.quad", "pipe.quad"})
    EXPECT_EQ(platform::readFileText(folder / name), installed) << name;
  EXPECT_EQ(platform::listDirectory(folder).size(), 4u);  // no partial file beside them
}

TEST(QuadToneRIPInstallation, ChannelColours) {
  const auto& colors = Installation::channelColors();
  ASSERT_EQ(colors.size(), 14u);
  // The leading # and the closing Curve are stripped, and both short codes and long names are
  // known, with or without blanks. LK is entry 6 and Light Light Black entry 7; an unknown channel
  // such as Q gets entry 0.
  EXPECT_EQ(Installation::channelColor("# LK Curve"), colors[6]);
  EXPECT_EQ(Installation::channelColor("#Light Light Black Curve"), colors[7]);
  EXPECT_EQ(Installation::channelColor("GLOSSCURVE"), colors[13]);
  EXPECT_EQ(Installation::channelColor("# Q Curve"), colors[0]);
  EXPECT_EQ(Installation::normalizedChannelName("# OR Curve"), colors[8]);
  const auto& translucent = Installation::translucentChannelColors();
  // The translucent table has the same order as the opaque one, so an index fits both. Cyan has an
  // alpha of 0.625 here, while the last entry is the same in both tables.
  EXPECT_EQ(translucent[1], (InkColor{0.1, 1, 1, 0.625}));
  EXPECT_EQ(translucent[13], colors[13]);
  EXPECT_EQ(inkLineColor("# LLK Curve"), colors[7]);
  EXPECT_EQ(inkColor("#lightcyancurve"), colors[4]);
  // The addresses are compared, so these functions must return the tables themselves and not
  // copies.
  EXPECT_EQ(&inkCurveColors(), &colors);
  EXPECT_EQ(&overlayCurveColors(), &translucent);
}

TEST(QuadToneRIPInstallation, QueueNames) {
  // Up to 127 letters, digits, dots, hyphens and underscores are allowed. A hyphen may not come
  // first, where command-line tools would take the name for an option, but it may come last. The
  // two dot names pass here and are refused by the printer form.
  const std::vector<std::pair<std::string, bool>> cases{
      {"QuadP800-DN", true},  {"Quad.P800_x", true},     {std::string(127, 'a'), true},
      {std::string(128, 'a'), false}, {"", false},       {"Quad P800", false},
      {"Quad\xc3\xa9", false}, {"a/b", false},           {"a'b", false},
      {".", true},            {"..", true},              {"-P800", false},
      {"--help", false},      {"P800-", true},
  };
  for (const auto& [name, valid] : cases) EXPECT_EQ(Installation::isValidQueueName(name), valid) << name;
}

TEST(QuadToneRIPInstallation, SuggestedQueueNames) {
  using Installer = Installation::BundledInstaller;
  const Installation::PrinterModel dn{"P800", "P800", "Epson SureColor P800",
                                      Installer{"P800-DN", "P800", "P800", "/r/x.command", true}};
  const Installation::PrinterModel plain{"P900", "P900", "Epson P900", std::nullopt};
  // The script's own queue model P800-DN decides, and the suffix passed in is not used.
  EXPECT_EQ(Installation::suggestedQueueName(dn, "-VLN", {}), "QuadP800-DN");
  // Taken names are compared without regard to case. The plain name and the one ending in 2 are
  // both in use, so the number goes on to 3.
  EXPECT_EQ(Installation::suggestedQueueName(dn, "-DN", {"QuadP800-DN", "quadp800-dn-2"}), "QuadP800-DN-3");
  // Without a script the name is put together from Quad, the model and the given suffix.
  EXPECT_EQ(Installation::suggestedQueueName(plain, "-DN", {"Other"}), "QuadP900-DN");
}

}  // namespace
}  // namespace app
