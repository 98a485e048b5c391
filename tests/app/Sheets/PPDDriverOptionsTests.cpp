/*
 * Checks the parsers that read colour modes, 16-bit options, media type names and option choices
 * out of PPD text, and the step before them that turns raw bytes into that text. Most tests feed
 * short hand-written PPD lines that differ in one detail, so each shows one rule for picking a
 * choice. The rest read fixture files, where CRLF and gzip copies must give the same facts as the
 * plain file. Damaged, deeply nested and very large input closes the set.
 */
#include "VelinorApp/Sheets/MediaPresetCapture.hpp"

#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <random>

using namespace app;
using namespace app::MediaPresetCapture;

namespace {

// Binary mode keeps carriage returns and gzip bytes as they are on disk. A file that cannot be
// opened gives an empty vector, not an error.
std::vector<std::uint8_t> fixtureBytes(const std::string& name) {
  std::ifstream in(testsupport::fixturesDir() / "print/ppd" / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Dereferences the result unchecked, so use it only for fixtures that are known to decode; tests
// of damaged data call ppdTextFromBytes themselves.
std::string fixtureText(const std::string& name) { return *ppdTextFromBytes(fixtureBytes(name)); }

std::string lines(std::initializer_list<const char*> l) {
  std::string text;
  for (const char* line : l) text += std::string(line) + "\n";
  return text;
}

using Switch = PPDBitDepthOption::VendorSwitch;

}  // namespace

TEST(PPDDriverOptions, ColorModesFindTheDriversModes) {
  const PPDColorModes modes = parseColorModes(lines({
      "*DefaultColorModel:  Gray ",
      "*ColorModel Gray/Grayscale: \"<</cupsColorSpace 0>>setpagedevice\"",
      "*ColorModel ABWGray/Black and White: \"\"",
      "*ColorModel Warm/Calibration Target: \"\"",
      "*ColorModel CalGray/Other: \"\"",
      "*ColorModel Plain: \"\"",
      "*ColorModel: not a choice line",
      "*ColorModel NoColon",
      "*OpenUI *SorvaneCurveSet/Curves: PickOne",
  }));
  EXPECT_EQ(modes.blackAndWhite, "ABWGray");
  EXPECT_EQ(modes.calibration, "Warm");
  // The blanks around the value in the text are trimmed.
  EXPECT_EQ(modes.defaultChoice, "Gray");
  EXPECT_TRUE(modes.hasSorvaneCurveSet);
  // Only lines with both a choice and a colon count: the NoColon line and the one without a choice
  // leave no entry.
  EXPECT_EQ(modes.choices, (std::set<std::string>{"Gray", "ABWGray", "Warm", "CalGray", "Plain"}));

  // Labels count only after a slash; a slashless choice counts by its keyword.
  const PPDColorModes bare = parseColorModes(lines({"*ColorModel Advanced: \"\"", "*ColorModel ABW: \"\"",
                                                    "*ColorModel Mono/Advanced Black: \"\"", "*ColorModel CalGray: \"\""}));
  // The keyword Advanced alone is not enough for the role. ABW is, and being listed first it wins
  // over Mono, whose label would also do.
  EXPECT_EQ(bare.blackAndWhite, "ABW");
  EXPECT_EQ(bare.calibration, "CalGray");
  EXPECT_FALSE(bare.defaultChoice);
  // Text without any known line equals a default record, which is also what callers see for a PPD
  // that says nothing.
  EXPECT_EQ(parseColorModes(""), PPDColorModes());

  // The same choice listed again with a calibration label takes no second
  // role: calibrating would otherwise switch the black-and-white mode on.
  const PPDColorModes twice = parseColorModes(lines({"*ColorModel CalGray/Advanced B&W: \"\"",
                                                     "*ColorModel CalGray/Calibration: \"\"",
                                                     "*ColorModel QTCAL/Calibration: \"\""}));
  EXPECT_EQ(twice.blackAndWhite, "CalGray");
  EXPECT_EQ(twice.calibration, "QTCAL");
}

TEST(PPDDriverOptions, VendorSwitchCases) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<Switch> expected;
  };
  // Builds one complete option block. The unclosed case below writes its text by hand because this
  // helper always adds the closing line.
  auto block = [](const char* openUI, std::initializer_list<const char*> choices) {
    std::string text = std::string(openUI) + "\n";
    for (const char* c : choices) text += std::string(c) + "\n";
    return text + "*CloseUI: *Hi\n";
  };
  // The translation after the slash decides whether a block is a 16-bit switch: "16-Bit Output",
  // "16-bit Mode" and "16 Bit" pass, while "High Bit Depth" does not. A keyword such as Hi16Bit
  // does not stand in for a missing translation. The block must also offer separate off and on
  // choices. The first matching block settles the matter, so a usable second one is not tried.
  const std::vector<Case> cases = {
      {"false and true", block("*OpenUI *Hi/16-Bit Output: PickOne", {"*Hi False/Off: \"\"", "*Hi True/On: \"\""}),
       Switch{"Hi", "False", "True"}},
      // "none" holds "on", but a choice that says off is never the on choice.
      {"none first", block("*OpenUI *Hi/16-bit Mode: PickOne", {"*Hi None/Off: \"\"", "*Hi Full/16 bits: \"\""}),
       Switch{"Hi", "None", "Full"}},
      {"none then true", block("*OpenUI *Hi/16 Bit: PickOne", {"*Hi None/Off: \"\"", "*Hi Yes/True: \"\""}),
       Switch{"Hi", "None", "Yes"}},
      {"no translation", block("*OpenUI *Hi16Bit: PickOne", {"*Hi16Bit False/Off: \"\"", "*Hi16Bit True/On: \"\""}),
       std::nullopt},
      {"high bit depth", block("*OpenUI *Hi/High Bit Depth: PickOne", {"*Hi False/Off: \"\"", "*Hi True/On: \"\""}),
       std::nullopt},
      {"one choice", block("*OpenUI *Hi/16-Bit Output: PickOne", {"*Hi True/On: \"\""}), std::nullopt},
      {"slashless choices", block("*OpenUI *Hi/16-Bit Output: PickOne", {"*Hi Off: \"\"", "*Hi On: \"\""}),
       Switch{"Hi", "Off", "On"}},
      {"unclosed block", "*OpenUI *Hi/16-Bit Output: PickOne\n*Hi False/Off: \"\"\n*Hi True/On: \"\"\n",
       Switch{"Hi", "False", "True"}},
      {"second block ignored",
       block("*OpenUI *Hi/16-Bit Output: PickOne", {"*Hi Same/On Off: \"\""}) +
           block("*OpenUI *Lo/16-Bit Other: PickOne", {"*Lo False/Off: \"\"", "*Lo True/On: \"\""}),
       std::nullopt},
  };
  for (const Case& c : cases) {
    const auto option = parseBitDepthOption(c.text);
    // No option at all and an option without a switch both become nullopt here, so the table does
    // not tell them apart.
    const std::optional<Switch> got = option ? option->vendorSwitch : std::nullopt;
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(PPDDriverOptions, ColourModelPairCases) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::pair<std::string, std::string>> expected;
  };
  const char* rgb16 = "*ColorModel RGB16/RGB 16: \"<</cupsBitsPerColor 16>>setpagedevice\"";
  // The 16-bit mode is found by its cupsBitsPerColor value, and its partner is looked for in
  // order: RGB8, then RGB, then the default choice. A default that is itself the 16-bit mode
  // cannot be its own partner, even if another line lists it without the value. The value must
  // stand on the choice's own line, so one continued on the next line is not seen.
  const std::vector<Case> cases = {
      {"RGB8", lines({rgb16, "*ColorModel RGB8/RGB: \"\"", "*ColorModel RGB/Plain: \"\""}),
       std::pair<std::string, std::string>{"RGB16", "RGB8"}},
      {"RGB", lines({"*ColorModel RGB/Plain: \"\"", rgb16}), std::pair<std::string, std::string>{"RGB16", "RGB"}},
      {"default", lines({"*DefaultColorModel: Gray", "*ColorModel Gray/G: \"\"", rgb16}),
       std::pair<std::string, std::string>{"RGB16", "Gray"}},
      {"default is sixteen", lines({"*DefaultColorModel: RGB16", rgb16}), std::nullopt},
      {"default listed twice, once without 16 bits",
       lines({"*DefaultColorModel: RGB16", "*ColorModel RGB16/RGB: \"\"", rgb16}), std::nullopt},
      {"continuation line",
       lines({"*ColorModel RGB16/RGB 16: \"<</cupsColorSpace 1", "/cupsBitsPerColor 16>>setpagedevice\"",
              "*ColorModel RGB8/RGB: \"\""}),
       std::nullopt},
  };
  for (const Case& c : cases) {
    const auto option = parseBitDepthOption(c.text);
    std::optional<std::pair<std::string, std::string>> got;
    if (option && option->colorModelOn) got = std::pair{*option->colorModelOn, *option->colorModelOff};
    EXPECT_EQ(got, c.expected) << c.name;
    // The pair is whole or absent. Code that reads the off mode after checking only the on mode,
    // as the line above does, depends on this.
    if (option) {
      EXPECT_EQ(option->colorModelOn.has_value(), option->colorModelOff.has_value()) << c.name;
    }
  }
  // A single-choice switch block still leaves the pair to be found.
  const auto both = parseBitDepthOption(
      lines({"*OpenUI *Hi/16-Bit Output: PickOne", "*Hi True/On: \"\"", "*CloseUI: *Hi", rgb16, "*ColorModel RGB8: \"\""}));
  ASSERT_TRUE(both);
  EXPECT_FALSE(both->vendorSwitch);
  EXPECT_EQ(both->colorModelOn, "RGB16");
  // With neither a switch nor a 16-bit mode there is no record at all, rather than an empty one.
  EXPECT_FALSE(parseBitDepthOption(lines({"*ColorModel RGB/Plain: \"\""})));
}

TEST(PPDDriverOptions, MediaTypeNames) {
  const auto names = parseMediaTypeNames(lines({"*OpenUI *MediaType/Media Type: PickOne", "*DefaultMediaType: Plain",
                                               "*MediaType Glossy/Premium Glossy: \"\"", "*MediaType Plain: \"\"",
                                               "*MediaType Matte/ : \"\"", "*MediaType Glossy/ Glossy Photo : \"\""}));
  // Only Glossy remains: Plain has no label, Matte's label is blank, and the default line is not a
  // choice. The second Glossy line replaces the first, and its label is trimmed.
  EXPECT_EQ(names, (std::map<std::string, std::string>{{"Glossy", "Glossy Photo"}}));
}

// What a queue can take for each option: its choice lines, not its
// defaults, dependencies or other keywords' lines.
TEST(PPDDriverOptions, OptionChoices) {
  const auto choices = parseOptionChoices(fixtureText("qtr-like.ppd"));
  EXPECT_EQ(choices.at("ripCurve1"), (std::set<std::string>{"-", "PK-Matte"}));
  EXPECT_EQ(choices.at("ColorModel"), (std::set<std::string>{"QTRGray", "QTRGray16", "QTCAL"}));
  // The whole map is compared, so Other, which no OpenUI line introduces, must not get a key. B
  // counts although it has no label.
  EXPECT_EQ(parseOptionChoices(lines({"*OpenUI *Curve/Curve: PickOne", "*DefaultCurve: A", "*OrderDependency: 10 AnySetup *Curve",
                                      "*Curve A/First: \"\"", "*Curve B: \"\"", "*CloseUI: *Curve",
                                      "*Other X/Not an option: \"\""})),
            (std::map<std::string, std::set<std::string>>{{"Curve", {"A", "B"}}}));
}

TEST(PPDDriverOptions, HandMadeFixturesReadTheSameAsCRLFAndGzipCopies) {
  for (const char* name : {"qtr-like", "sorvanerip-like", "sorvanerip-like-none-off"}) {
    const std::string model = name;
    const std::string plain = fixtureText(model + ".ppd");
    for (const std::string& copy : {model + "-crlf.ppd", model + ".ppd.gz"}) {
      const auto text = ppdTextFromBytes(fixtureBytes(copy));
      ASSERT_TRUE(text) << copy;
      EXPECT_EQ(parseColorModes(*text), parseColorModes(plain)) << copy;
      EXPECT_EQ(parseBitDepthOption(*text), parseBitDepthOption(plain)) << copy;
      EXPECT_EQ(parseMediaTypeNames(*text), parseMediaTypeNames(plain)) << copy;
    }
  }
  const PPDColorModes qtr = parseColorModes(fixtureText("qtr-like.ppd"));
  EXPECT_EQ(qtr.calibration, "QTCAL");
  EXPECT_FALSE(qtr.blackAndWhite);
  const auto qtrDepth = parseBitDepthOption(fixtureText("qtr-like.ppd"));
  // The fields are the vendor switch, the 16-bit mode and the mode to return to. This PPD has no
  // switch, so only the pair is filled.
  EXPECT_EQ(qtrDepth, (PPDBitDepthOption{std::nullopt, "QTRGray16", "QTRGray"}));
  const PPDColorModes sorvane = parseColorModes(fixtureText("sorvanerip-like.ppd"));
  EXPECT_EQ(sorvane.blackAndWhite, "ABW");
  EXPECT_EQ(sorvane.calibration, "CalRGB");
  EXPECT_TRUE(sorvane.hasSorvaneCurveSet);
  EXPECT_EQ(parseBitDepthOption(fixtureText("sorvanerip-like-none-off.ppd"))->vendorSwitch,
            (Switch{"SorvaneHighBit", "None", "Full"}));
}

TEST(PPDDriverOptions, CompressedDataIsInflatedOnce) {
  // 400 gzip layers around qtr-like.ppd. Only the outer layer is inflated (a
  // nested call per layer, each with a 64 KiB buffer on the stack, would run
  // out of stack), and what it holds is no PPD.
  const auto nested = ppdTextFromBytes(fixtureBytes("qtr-like-400-layers.ppd.gz"));
  ASSERT_TRUE(nested);
  // The text still holds gzip bytes, so no line in it starts with a PPD keyword and the parsers
  // find nothing.
  EXPECT_EQ(parseColorModes(*nested), PPDColorModes{});
  EXPECT_FALSE(parseBitDepthOption(*nested));
  EXPECT_EQ(parseColorModes(fixtureText("qtr-like.ppd.gz")).calibration, "QTCAL");
}

TEST(PPDDriverOptions, BrokenBinaryAndHugeInputNeverCrash) {
  // The gzip signature and method are there, but a gzip header is ten bytes long and this one
  // stops after five.
  std::vector<std::uint8_t> gzipHeaderOnly = {0x1F, 0x8B, 0x08, 0x00, 0x01};
  EXPECT_FALSE(ppdTextFromBytes(gzipHeaderOnly));
  std::vector<std::uint8_t> truncated = fixtureBytes("qtr-like.ppd.gz");
  // Half a stream starts to inflate but never reaches its end. The result must be empty: part of a
  // PPD would look like a printer with fewer choices.
  truncated.resize(truncated.size() / 2);
  EXPECT_FALSE(ppdTextFromBytes(truncated));

  // The fixed seed gives the same megabyte of noise on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<std::uint8_t> noise(1 << 20);
  for (auto& b : noise) b = static_cast<std::uint8_t>(random());
  const auto text = ppdTextFromBytes(noise);  // not UTF-8: read as Latin-1
  ASSERT_TRUE(text);
  // The results are ignored on purpose: these calls only have to return.
  parseColorModes(*text);
  parseBitDepthOption(*text);
  parseMediaTypeNames(*text);

  std::string huge;
  // Adds 300,000 lines in all, with unclosed blocks and empty labels. The choice names run from X0
  // to X6, so the set must hold seven entries however often they repeat.
  for (int i = 0; i < 100000; ++i) huge += "*ColorModel X" + std::to_string(i % 7) + "/: \n*OpenUI *A/16 bit:\n*A On/\n";
  EXPECT_EQ(parseColorModes(huge).choices.size(), 7u);
  parseBitDepthOption(huge);
}
