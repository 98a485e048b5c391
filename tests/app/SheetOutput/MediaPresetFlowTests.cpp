/*
 * Checks the values a media preset stores and reads back. Color handling goes out of a sheet
 * layout as two optional texts, a profile and an intent, and comes back through
 * applyColorHandling, which changes the layout in place and returns a warning text when the
 * recorded profile can't be found. Preset names and the mismatch alert are checked on plain
 * values, without a window.
 */
#include "VelinorApp/SheetOutput/MediaPresetFlow.hpp"

#include <gtest/gtest.h>

using namespace app;

TEST(MediaPresetFlow, ColorHandlingRecordedByPixelMode) {
  SheetLayout layout;
  // The path and the intent stay set for all four modes, which shows that the pixel mode decides
  // what is recorded: the path and the intent come out for appManagedRGB alone.
  layout.colorProfilePath = "/profiles/Baryta.icc";
  layout.colorIntent = SorvaneRenderingIntent::saturation;
  struct Case {
    PixelColorMode mode;
    std::optional<std::string> profile, intent;
  };
  for (const auto& c : std::vector<Case>{
           {PixelColorMode::grayGamma22, std::nullopt, std::nullopt},
           {PixelColorMode::printerManagedRGB, "Printer Managed", std::nullopt},
           {PixelColorMode::appManagedRGB, "/profiles/Baryta.icc", "saturation"},
           {PixelColorMode::unmanagedDeviceRGB, "No Color Management", std::nullopt},
       }) {
    layout.pixelColorMode = c.mode;
    const auto handling = MediaPresetFlow::colorHandling(layout);
    EXPECT_EQ(handling.profile, c.profile);
    EXPECT_EQ(handling.intent, c.intent);
  }
}

TEST(MediaPresetFlow, ColorHandlingAppliedFromRecordedTexts) {
  // Takes the place of the disk check, so just this one path counts as installed whatever the
  // machine has.
  const auto exists = [](const std::filesystem::path& p) { return p == "/profiles/Baryta.icc"; };
  SheetLayout layout;
  layout.colorProfilePath = "/old.icc";
  layout.colorIntent = SorvaneRenderingIntent::perceptual;

  // False means no warning. The old path and intent set above are both replaced.
  EXPECT_FALSE(MediaPresetFlow::applyColorHandling(layout, "/profiles/Baryta.icc", "absoluteColorimetric", exists));
  EXPECT_EQ(layout.pixelColorMode, PixelColorMode::appManagedRGB);
  EXPECT_EQ(layout.colorProfilePath, "/profiles/Baryta.icc");
  EXPECT_EQ(layout.colorIntent, SorvaneRenderingIntent::absoluteColorimetric);
  // An unknown intent text leaves the intent as it was.
  EXPECT_FALSE(MediaPresetFlow::applyColorHandling(layout, "/profiles/Baryta.icc", "Perceptual", exists));
  EXPECT_EQ(layout.colorIntent, SorvaneRenderingIntent::absoluteColorimetric);

  // The fixed text selects the unmanaged mode and also clears the path left by the calls before; a
  // missing text then means gray, the reverse of what colorHandling records.
  EXPECT_FALSE(MediaPresetFlow::applyColorHandling(layout, "No Color Management", std::nullopt, exists));
  EXPECT_EQ(layout.pixelColorMode, PixelColorMode::unmanagedDeviceRGB);
  EXPECT_FALSE(layout.colorProfilePath);
  EXPECT_FALSE(MediaPresetFlow::applyColorHandling(layout, std::nullopt, std::nullopt, exists));
  EXPECT_EQ(layout.pixelColorMode, PixelColorMode::grayGamma22);

  // The path is set again so that the last check shows the fallback clearing it. The warning names
  // the file without its folder.
  layout.colorProfilePath = "/gone/Old Paper.icc";
  const auto warning = MediaPresetFlow::applyColorHandling(layout, "/gone/Old Paper.icc", "saturation", exists);
  ASSERT_TRUE(warning);
  EXPECT_EQ(*warning,
            "\u201COld Paper.icc\u201D is no longer installed \u2014 falling back to Printer Manages Colors. Reinstall "
            "the profile to restore app-managed color.");
  EXPECT_EQ(layout.pixelColorMode, PixelColorMode::printerManagedRGB);
  EXPECT_FALSE(layout.colorProfilePath);
}

TEST(MediaPresetFlow, NamesAndAlerts) {
  EXPECT_FALSE(MediaPresetFlow::presetName("  \n\t "));
  EXPECT_EQ(MediaPresetFlow::presetName("  Baryta 1440\n"), "Baryta 1440");

  // The info is filled step by step to show the order of preference: the media type wins over the
  // paper name, which wins over the default name.
  platform::PrintInfo info;
  EXPECT_EQ(MediaPresetFlow::initialPresetName(info), MediaPresetFlow::defaultPresetName);
  info.localizedPaperName = "A4";
  EXPECT_EQ(MediaPresetFlow::initialPresetName(info), "A4");
  info.printSettings["MediaType"] = std::string("Glossy");
  EXPECT_EQ(MediaPresetFlow::initialPresetName(info), "Glossy");

  const auto mismatch = MediaPresetFlow::mismatchAlert("Baryta", {"Paper was \"A4\".", "Quality was \"high\"."});
  EXPECT_EQ(mismatch.informativeText,
            "\u201C" "Baryta\u201D:\n\n\u2022 Paper was \"A4\".\n\u2022 Quality was \"high\".\n\nApplying it may print "
            "with the wrong settings.");
  EXPECT_EQ(mismatch.buttons, (std::vector<std::string>{"Cancel", "Apply Anyway"}));
}
