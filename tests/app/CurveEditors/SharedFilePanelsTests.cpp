#include "VelinorApp/CurveEditors/ui/SharedFilePanels.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/core/Files.hpp"
#include "platform/ui/RecentDocuments.hpp"
#include "tests/app/CurveFiles/QuadTestSupport.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace fs = std::filesystem;

struct Panels {
  platform::ScriptedPresenter presenter;
  app::CurveFilesServices services;
  Panels() {
    services.alerts = &presenter;
    services.panels = &presenter;
  }
};

fs::path write(const std::string& name, const std::string& text) {
  const fs::path file = testsupport::temporaryHome() / name;
  platform::writeFileAtomically(file, text);
  return file;
}

bool isRecent(const fs::path& file) {
  const auto docs = platform::RecentDocuments::shared().documents();
  return std::find(docs.begin(), docs.end(), fs::absolute(file).lexically_normal()) != docs.end();
}

TEST(SharedFilePanels, QuadLinesDropCarriageReturnsAndSplitAtLineFeeds) {
  Panels p;
  const auto lf = app::readQuadFile(write("lf.quad", "## QuadToneRIP K\n# caf\xC3\xA9\n1\n"), p.services);
  const auto crlf = app::readQuadFile(write("crlf.quad", "## QuadToneRIP K\r\n# caf\xE9\r\n1\r\n"), p.services);
  const auto cr = app::readQuadFile(write("cr.quad", "## QuadToneRIP K\r# x\r1\r"), p.services);
  ASSERT_TRUE(lf && crlf && cr);
  EXPECT_EQ(lf->rawQuadData, (std::vector<std::string>{"## QuadToneRIP K", "# caf\xC3\xA9", "1", ""}));
  EXPECT_EQ(crlf->rawQuadData, lf->rawQuadData);
  EXPECT_EQ(cr->rawQuadData, (std::vector<std::string>{"## QuadToneRIP K# x1"}));
  EXPECT_EQ(lf->fileName, "lf.quad");
  EXPECT_TRUE(lf->inkList.empty());  // not parsed here
  EXPECT_TRUE(isRecent(testsupport::temporaryHome() / "crlf.quad"));
  EXPECT_TRUE(p.presenter.alertsShown().empty());
}

TEST(SharedFilePanels, AMissingQuadShowsWhyAndGivesNothing) {
  Panels p;
  const fs::path gone = testsupport::temporaryHome() / "gone.quad";
  fs::create_directory(testsupport::temporaryHome() / "folder.quad");
  EXPECT_FALSE(app::readQuadFile(gone, p.services));
  EXPECT_FALSE(app::readQuadFile(testsupport::temporaryHome() / "folder.quad", p.services));
  const auto alerts = p.presenter.alertsShown();
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].messageText, "Can't open Quad File");
  EXPECT_EQ(alerts[0].informativeText,
            "Could not read \u201Cgone.quad\u201D. Make sure the file is still there, then try again.");
  EXPECT_EQ(alerts[0].style, platform::AlertStyle::informational);
  EXPECT_EQ(alerts[0].shownButtons(), std::vector<std::string>{"OK"});
  EXPECT_FALSE(isRecent(gone));
}

TEST(SharedFilePanels, OpenPanelsAskForTheirKinds) {
  Panels p;
  p.presenter.cancelPanel();
  EXPECT_FALSE(app::chooseFile("acv", p.services));
  const fs::path quad = write("k.quad", curvefiles_test::quadText({"K", "C", "M", "Y", "LC", "LM", "LK", "LLK"}));
  p.presenter.answerPanel({quad});
  const auto document = app::chooseQuadFile(p.services);
  ASSERT_TRUE(document);
  EXPECT_EQ(document->rawQuadData.front(), "## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK");
  const fs::path folder = testsupport::temporaryHome() / "pictures";
  fs::create_directory(folder);
  p.presenter.answerPanel({folder});
  const auto image = app::chooseImageFile(p.services);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->url, folder);
  EXPECT_FALSE(image->image);
  const auto panels = p.presenter.panelsShown();
  ASSERT_EQ(panels.size(), 3u);
  EXPECT_EQ(panels[0].title, "Choose a acv file to open");
  EXPECT_EQ(panels[0].allowedTypes, std::vector<std::string>{"acv"});
  EXPECT_EQ(panels[1].title, "Choose a quad file");
  EXPECT_EQ(panels[2].title, "Open an image file");
  EXPECT_EQ(panels[2].allowedTypes, (std::vector<std::string>{"jpg", "jpeg", "tif", "tiff"}));
}

TEST(SharedFilePanels, ComponentsComeFromVlncOrQuadFiles) {
  Panels p;
  const fs::path quad = write("k.quad", curvefiles_test::quadText({"K", "C", "M", "Y", "LC", "LM", "LK", "LLK"}));
  p.presenter.answerPanel({quad});
  const auto fromQuad = app::chooseComponentOrQuadFile(p.services);
  ASSERT_TRUE(fromQuad);
  EXPECT_EQ(fromQuad->name, "k.quad");
  ASSERT_TRUE(fromQuad->labArray);
  ASSERT_EQ(fromQuad->labArray->size(), 21u);
  EXPECT_EQ(fromQuad->labArray->front().L, 99);
  EXPECT_EQ(fromQuad->labArray->back().L, 1);
  ASSERT_TRUE(fromQuad->curveArray);
  EXPECT_EQ(fromQuad->curveArray->size(), 8u);

  const fs::path good =
      write("c.vlnc", R"({"inkList":["# K Curve"],"quad":[[0,1,2]],"lab":[[95,0,0],[20,1,1]],"notes":"n"})");
  p.presenter.answerPanel({good});
  const auto component = app::chooseComponentOrQuadFile(p.services);
  ASSERT_TRUE(component);
  EXPECT_EQ(component->name, "c.vlnc");
  EXPECT_EQ(component->curveArray, (std::vector<std::vector<double>>{{0, 1, 2}}));

  for (const std::string text : {"{not json", R"({"inkList":"K","quad":[],"lab":[]})"}) {
    p.presenter.answerPanel({write("bad.vlnc", text)});
    EXPECT_FALSE(app::chooseComponentOrQuadFile(p.services));
  }
  fs::create_directory(testsupport::temporaryHome() / "dir.vlnc");
  p.presenter.answerPanel({testsupport::temporaryHome() / "dir.vlnc"});
  EXPECT_FALSE(app::chooseComponentOrQuadFile(p.services));
  // Files of another kind (a capital extension is another kind) are refused
  // with the kinds the window takes.
  for (const char* name : {"profile.vln", "K.QUAD"}) {
    p.presenter.answerPanel({write(name, curvefiles_test::quadText({"K"}))});
    EXPECT_FALSE(app::chooseComponentOrQuadFile(p.services));
  }

  const auto alerts = p.presenter.alertsShown();
  ASSERT_EQ(alerts.size(), 4u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(alerts[i].messageText, "Can't open VLN Component File");
    EXPECT_EQ(alerts[i].informativeText, "Could not read \u201C" "bad.vlnc" "\u201D. The file may be damaged or saved "
                                         "in a format this window can't open. Choose a different file.");
  }
  EXPECT_EQ(alerts[2].messageText, "Can't open This File");
  EXPECT_EQ(alerts[2].informativeText, "\u201Cprofile.vln\u201D is not a file this window takes. It blends VLN "
                                       "components (.vlnc) and QuadToneRIP curves (.quad): choose one of those.");
  EXPECT_EQ(alerts[3].informativeText.rfind("\u201CK.QUAD\u201D is not a file this window takes.", 0), 0u);
}

TEST(SharedFilePanels, SaveTextFileWritesOnConfirmAndWarnsWhenItCannot) {
  Panels p;
  std::vector<fs::path> saved;
  const fs::path target = testsupport::temporaryHome() / "notes.txt";
  {
    app::SaveTextFile save{"caf\xC3\xA9\n", "notes", [&](const fs::path& f) { saved.push_back(f); }, p.services};
    p.presenter.answerPanel({target});
    save.run();
  }
  ASSERT_TRUE(platform::runMainQueueUntil([&] { return !saved.empty(); }));
  EXPECT_EQ(saved.front(), target);
  EXPECT_EQ(platform::readFileText(target), "caf\xC3\xA9\n");
  EXPECT_EQ(p.presenter.panelsShown().front().suggestedName, "notes");
  EXPECT_EQ(p.presenter.panelsShown().front().allowedTypes, std::vector<std::string>{"txt"});

  const fs::path blocked = testsupport::temporaryHome() / "missing-folder" / "x.txt";
  p.presenter.answerPanel({blocked});
  app::SaveTextFile{"x", std::nullopt, [&](const fs::path& f) { saved.push_back(f); }, p.services}.run();
  ASSERT_TRUE(platform::runMainQueueUntil([&] { return p.presenter.alertsShown().size() == 1; }));
  EXPECT_EQ(p.presenter.alertsShown()[0].messageText, "Could not save file");
  EXPECT_FALSE(p.presenter.alertsShown()[0].informativeText.empty());
  EXPECT_EQ(saved.size(), 1u);
}

}  // namespace
