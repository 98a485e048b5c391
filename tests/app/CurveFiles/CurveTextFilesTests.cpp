#include "VelinorApp/CurveFiles/CurveFilesServices.hpp"
#include "VelinorApp/CurveFiles/InkDescriptorParser.hpp"
#include "VelinorApp/CurveFiles/gutenprintInkXML.hpp"

#include "CurveFilesToolSupport.hpp"
#include "platform/core/Files.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>
#include <gutenprint/gutenprint.h>

#include <cmath>

using namespace app;
namespace fs = std::filesystem;

namespace {

std::vector<double> ramp(std::size_t count) {
  std::vector<double> values;
  for (std::size_t i = 0; i < count; ++i) values.push_back(65535.0 * double(i) / double(count - 1));
  return values;
}

// The <gutenprint> element alone, as xmllint and Gutenprint see a curve.
std::string gutenprintElement(const std::string& text) {
  const auto at = text.find("<gutenprint>");
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + text.substr(at);
}

}  // namespace

TEST(GutenprintXML, ExactTextAndRounding) {
  gutenprintInkXML channel;
  channel.channelName = "K";
  channel.paperName = "Hahnemuhle -- Photo\nRag";
  channel.quadArray = {0, 0.5, 1.5, 65535};
  EXPECT_EQ(channel.xmlText(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- Hahnemuhle -- Photo\nRag -->\n<channelname>\nK\n"
            "</channelname>\n<gutenprint>\n<curve wrap=\"nowrap\" type=\"spline\" gamma=\"0\">\n"
            "<sequence count=\"4\" lower-bound=\"0\" upper-bound=\"65535\">\n0\n0\n2\n65535\n"
            "</sequence>\n</curve>\n</gutenprint>");
  channel.quadArray = ramp(256);
  EXPECT_NE(channel.xmlText().find("<sequence count=\"256\""), std::string::npos);
  channel.quadArray = {NAN, 3};
  EXPECT_NE(channel.xmlText().find(">\n0\n3\n</sequence>"), std::string::npos);
  channel.channelName = "<b>&";
  channel.paperName = "a --> b";
  const auto text = channel.xmlText();
  EXPECT_NE(text.find("\n&lt;b&gt;&amp;\n"), std::string::npos);
  EXPECT_NE(text.find("<!-- a -- > b -->"), std::string::npos);
}

TEST(GutenprintXML, XmllintAndGutenprintReadTheCurve) {
  gutenprintInkXML channel;
  channel.channelName = "LK";
  channel.paperName = "Glossy -- test";
  channel.quadArray = ramp(256);
  channel.quadArray[10] = 1234.5;
  const auto file = testsupport::temporaryHome() / "LK.xml";
  platform::writeFileAtomically(file, channel.xmlText());
  const auto element = testsupport::temporaryHome() / "LK-element.xml";
  platform::writeFileAtomically(element, gutenprintElement(channel.xmlText()));
  const auto lint = curvefiles_test::runTool("xmllint", {"--noout", element.string()});
  EXPECT_EQ(lint.exitStatus, 0) << lint.standardError;

  stp_init();
  // The file as written, both top-level elements included.
  stp_curve_t* curve = stp_curve_create_from_file(file.c_str());
  ASSERT_NE(curve, nullptr);
  std::size_t count = 0;
  const double* data = stp_curve_get_data(curve, &count);
  ASSERT_EQ(count, 256u);
  EXPECT_EQ(data[0], 0);
  EXPECT_EQ(data[10], 1234);  // "%0.f" rounds half to even
  EXPECT_EQ(data[255], 65535);
  stp_curve_destroy(curve);
}

TEST(GutenprintXML, ReferenceQuadBesideTheChannels) {
  platform::ScriptedPresenter presenter;
  class Desktop : public CurveFilesDesktop {
   public:
    bool revealFile(const fs::path& file) override {
      shown.push_back(file);
      return true;
    }
    bool openPath(const fs::path&) override { return true; }
    bool openURL(const std::string&) override { return true; }
    std::vector<fs::path> shown;
  } desktop;
  CurveFilesServices services;
  services.alerts = &presenter;
  services.desktop = &desktop;
  const fs::path folder = testsupport::temporaryHome() / "Prints";
  platform::createDirectories(folder);
  gutenprintInkXML::saveReferenceQuad("## QuadToneRIP K,C,M,Y", folder, services);
  EXPECT_EQ(platform::readFileText(folder / "Prints_ref.quad"), "## QuadToneRIP K,C,M,Y");
  gutenprintInkXML::saveReferenceQuad("x", testsupport::temporaryHome() / "missing", services);
  ASSERT_EQ(presenter.alertsShown().size(), 1u);
  EXPECT_EQ(presenter.alertsShown()[0].messageText, "can't save xml referecne quad file");
  EXPECT_EQ(desktop.shown.size(), 2u);
}

TEST(InkDescriptor, ParsesKeysValuesAndGrayInks) {
  const auto file = testsupport::temporaryHome() / "inks.qidf";
  platform::writeFileAtomically(file, std::string("N_OF_GRAY_PARTS=2\r\nGRAY_INK_1=K\nGRAY_INK_2=LK\nLIMIT_LK=45\n"
                                                  "DEFAULT_INK_LIMIT = 60\nGRAY_VAL_1=100\nGRAY_VAL_2 = 35,5\n"
                                                  "PRINTER=MyPrinter\nCURVE=Foo\nLIMIT_K = 50 # full\n"
                                                  "a=b=c\n=k=5\n=5\nkey=\nkey = \nkey\n\n# only a comment\n"
                                                  "dup=1\ndup=2\n"));
  const auto parser = InkDescriptorParser::read(file);
  EXPECT_EQ(parser.fileName, "inks.qidf");
  const auto& s = *parser.settings;
  EXPECT_EQ(s.at("printer"), "MyPrinter");
  EXPECT_EQ(s.at("curve"), "foo");
  EXPECT_EQ(s.at("limit_k"), "50");
  EXPECT_EQ(s.at("a"), "b=c");
  EXPECT_EQ(s.at("k"), "5");
  EXPECT_EQ(s.at("dup"), "2");
  EXPECT_EQ(s.count("key"), 0u);
  EXPECT_EQ(s.count("5"), 0u);
  const InkDescriptorSettings settings(parser);
  // LIMIT_K = 50 applies to k; lk has its own limit.
  EXPECT_EQ(*settings.grayInks, (std::vector<InkSetting>{{"k", 50, 100}, {"lk", 45, 35.5}}));
}

TEST(InkDescriptor, UnreadableAndHostileFiles) {
  const auto missing = InkDescriptorParser::read(testsupport::temporaryHome() / "none.qidf");
  ASSERT_TRUE(missing.rawFileContents);
  EXPECT_EQ(missing.rawFileContents->rfind("Error reading file: ", 0), 0u);
  EXPECT_TRUE(missing.settings->count("error reading file: ") == 0);

  for (const std::string& parts : std::vector<std::string>{"9223372036854775807", "-4", "2.5", "many"}) {
    InkDescriptorParser parser;
    parser.settings = InkDescriptorParser::parse("n_of_gray_parts=" + parts + "\ngray_ink_1=k\ngray_ink_3=lk\n"
                                                 "limit_k=x\n");
    const InkDescriptorSettings settings(parser);
    ASSERT_TRUE(settings.grayInks) << parts;
    EXPECT_LE(settings.grayInks->size(), 2u) << parts;
  }
  InkDescriptorParser parser;
  parser.settings = InkDescriptorParser::parse("n_of_gray_parts=3\ngray_ink_1=k\ngray_ink_3=lk\nlimit_k=x\n");
  EXPECT_EQ(*InkDescriptorSettings(parser).grayInks, (std::vector<InkSetting>{{"k", 0, 0}, {"lk", 0, 0}}));

  platform::ScriptedPresenter presenter;
  presenter.answerPanel({"/x/inks.txt"});
  EXPECT_EQ(InkDescriptorParser::chooseFile({"qidf", "txt"}, "Choose an Ink Descriptor File", &presenter),
            fs::path("/x/inks.txt"));
  EXPECT_EQ(presenter.panelsShown()[0].title, "Choose an Ink Descriptor File");
  EXPECT_EQ(presenter.panelsShown()[0].allowedTypes, (std::vector<std::string>{"qidf", "txt"}));
  presenter.cancelPanel();
  EXPECT_EQ(InkDescriptorParser::chooseFile({"qidf"}, std::nullopt, &presenter), std::nullopt);
}
