/*
 * Checks the sheet layout's logic without opening a window: inspector values and edits, the status
 * line, output modes, profile assignment, menu contents and correction domains. The tests with a
 * view typically put images in the document through mutateDocument, set the selection and call the
 * function under test. They then read the document, the view or the undo stack kept by
 * RecordingHost. What an edit reaches depends on the selection, so the selection has to be right
 * before the call. The menu tests need no view and compare lists of plain items.
 */
#include "VelinorApp/SheetLayout/SheetLayoutModel.hpp"
#include "tests/app/SheetLayout/SheetLayoutTestSupport.hpp"

#include <gtest/gtest.h>

using namespace app;
using namespace sheettest;

// The inspector describes the picture fitted into its frame, not the frame itself. The file is
// 3600 x 2400 pixels at 360 ppi, so 10 x 6.67 in at full size, and it is put into a frame 360 pt
// (5 in) square.
TEST(SheetLayoutInspector, ValuesOfTheFittedPicture) {
  // The view keeps a pointer to the host, so the host is declared first and, as locals are
  // destroyed in reverse order, outlives it.
  RecordingHost host;
  SheetViewModel view(&host);
  const auto file = grayImage("i.tif", 3600, 2400, 360);
  // Loads the file into the view's cache. Resolution and scale need its pixel size; the undecoded
  // source at the end of this test has neither.
  ASSERT_TRUE(view.cache()->entry(file));
  view.mutateDocument([&](SheetDocument& d) {
    d.images.push_back(placed({72, 72, 360, 360}, file));
    d.images.push_back(placed({72, 72, 360, 360}, file));
    d.images[1].rotationQuarterTurns = 1;
  });
  view.setSelection({view.document().images[0].id()}, std::nullopt);
  auto v = inspectorValues(view);
  // The 3:2 picture fills the 5 in width and is 3.33 in high. That gives 3600 px / 5 in = 720 ppi,
  // and 5 of 10 in = 50 %.
  EXPECT_EQ(commonValueText(v.width, 2).text, "5.00");
  EXPECT_EQ(commonValueText(v.height, 2).text, "3.33");
  EXPECT_EQ(commonValueText(v.ppi, 0).text, "720");
  EXPECT_EQ(commonValueText(v.scale, 1).text, "50.0");
  // The picture is 240 pt high in a 360 pt frame, so 60 pt stay free below it: 72 + 60 = 132 pt,
  // or 1.83 in.
  EXPECT_EQ(commonValueText(v.bottom, 2).text, "1.83");  // centred vertically

  view.setSelection({view.document().images[1].id()}, std::nullopt);
  v = inspectorValues(view);
  // After a quarter turn the 2400 px side lies across the sheet. The height of 5 in now limits the
  // fit, and 2400 px over 3.33 in is again 720 ppi.
  EXPECT_EQ(commonValueText(v.width, 2).text, "3.33");
  EXPECT_EQ(commonValueText(v.ppi, 0).text, "720");

  // Both: equal left distances would show; differing widths read "Multiple".
  view.selectAllImages();
  v = inspectorValues(view);
  EXPECT_EQ(commonValueText(v.width, 2), (CommonValueText{"", "Multiple"}));
  EXPECT_EQ(commonValueText(v.top, 2).text, "");
  view.units = SheetUnits::metric;
  view.setSelection({view.document().images[0].id()}, std::nullopt);
  // Metric means centimetres: 5 in x 2.54 = 12.70.
  EXPECT_EQ(commonValueText(inspectorValues(view).width, 2).text, "12.70");

  // A source not decoded yet: the frame, and no resolution or scale.
  view.mutateDocument([&](SheetDocument& d) { d.images.push_back(placed({0, 0, 72, 72}, "/not/here.tif")); });
  // The two decoded images are selected as well, yet one image without a known pixel size empties
  // both lists for the whole selection.
  view.selectAllImages();
  v = inspectorValues(view);
  EXPECT_TRUE(v.ppi.empty());
  EXPECT_TRUE(v.scale.empty());
  EXPECT_EQ(commonValueText(v.ppi, 0), (CommonValueText{}));

  // Values are compared before rounding, with a small tolerance: 0.0004 apart counts as equal,
  // 0.00051 does not, though both pairs would print as 1.00.
  EXPECT_EQ(commonValueText({1.0, 1.0004}, 2).text, "1.00");
  EXPECT_EQ(commonValueText({1.0, 1.00051}, 2).placeholder, "Multiple");
}

TEST(SheetLayoutStatus, CountsProfilesContextsAndCalibration) {
  RecordingHost host;
  SheetViewModel view(&host);
  view.mutateDocument([](SheetDocument& d) {
    for (int i = 0; i < 3; ++i) d.images.push_back(placed({0, 0, 50, 50}));
  });
  EXPECT_EQ(SheetLayoutModel::statusText(view, false, std::nullopt), "3 image(s)");
  view.mutateDocument([](SheetDocument& d) {
    TileProfile p;
    p.name = "Pt/Pd";
    d.defaultProfile = p;
  });
  EXPECT_EQ(SheetLayoutModel::statusText(view, true, ""), "3 image(s) · default profile: Pt/Pd");
  // Text handed in as the last argument takes the place of the default profile's part, although
  // the document still has that profile.
  EXPECT_EQ(SheetLayoutModel::statusText(view, true, " · QTR"), "3 image(s) · QTR");

  // Only two contexts that are both present and differ give the warning; a profile without a
  // context clashes with nothing.
  struct Case {
    std::optional<std::string> a, b;
    bool warns;
  } cases[] = {{"A", "A", false}, {"A", "B", true}, {"A", std::nullopt, false}, {"", "A", true}};
  for (const auto& k : cases) {
    view.mutateDocument([&](SheetDocument& d) {
      d.images[0].profile = TileProfile{};
      d.images[0].profile->calibrationContext = k.a;
      d.images[1].profile = TileProfile{};
      d.images[1].profile->calibrationContext = k.b;
      // The third image has no profile of its own, so with the default's context cleared only the
      // first two images can clash.
      d.defaultProfile->calibrationContext.reset();
    });
    const auto text = SheetLayoutModel::statusText(view, true, std::nullopt);
    EXPECT_EQ(text.find("tiles mix calibration contexts") != std::string::npos, k.warns) << text;
  }
  // The calibration note comes from the layout alone, so it shows with the second argument false
  // too.
  view.mutateDocument([](SheetDocument& d) { d.layout.ripCalibration = true; });
  EXPECT_NE(SheetLayoutModel::statusText(view, false, std::nullopt).find(" · Calibration Mode (RIP calibration, no curve)"),
            std::string::npos);

  EXPECT_EQ(SheetLayoutModel::reloadMessage({"a.tif"}), "Reloaded changed image: a.tif");
  EXPECT_EQ(SheetLayoutModel::reloadMessage({"a.tif", "b.tif"}), "Reloaded 2 changed images: a.tif, b.tif");
  // With no changed files there is no message at all, rather than an empty list after the prefix.
  EXPECT_FALSE(SheetLayoutModel::reloadMessage({}));
}

// Border, registration marks and the negative preview belong to film. Going to a positive mode
// stores them in the model and clears them in the view; going back to negative film restores them.
TEST(SheetLayoutOutputMode, PositiveModesPutTheFilmExtrasAside) {
  RecordingHost host;
  SheetViewModel view(&host);
  SheetLayoutModel model;
  view.mutateDocument([](SheetDocument& d) {
    d.layout.borderInches = 0.25;
    d.layout.showRegistrationMarks = true;
  });
  view.previewMode = SheetPreviewMode::correctedNegative;
  EXPECT_TRUE(model.applyOutputMode(view, SheetOutputMode::qtrPositive));
  EXPECT_EQ(view.document().layout.borderInches, 0);
  EXPECT_FALSE(view.document().layout.showRegistrationMarks);
  EXPECT_EQ(view.previewMode, SheetPreviewMode::original);
  // Going from one positive mode to another must not store the extras again: by now the border is
  // 0 and the marks are off, and these would overwrite the 0.25 in kept for the way back.
  EXPECT_TRUE(model.applyOutputMode(view, SheetOutputMode::positivePrint));
  // The return value tells whether the mode changed, so choosing the current mode again gives
  // false.
  EXPECT_FALSE(model.applyOutputMode(view, SheetOutputMode::positivePrint));
  EXPECT_TRUE(model.applyOutputMode(view, SheetOutputMode::negativeFilm));
  EXPECT_EQ(view.document().layout.borderInches, 0.25);
  EXPECT_TRUE(view.document().layout.showRegistrationMarks);
  EXPECT_EQ(view.previewMode, SheetPreviewMode::correctedNegative);
  // The stored extras are dropped once restored, so the next switch to a positive mode stores
  // fresh ones.
  EXPECT_FALSE(model.filmExtrasBeforePositive);

  // A soft proof is left alone and not put aside.
  view.previewMode = SheetPreviewMode::finalSoftProof;
  model.applyOutputMode(view, SheetOutputMode::qtrPositive);
  EXPECT_EQ(view.previewMode, SheetPreviewMode::finalSoftProof);
  EXPECT_FALSE(model.previewModeBeforePositive);
}

TEST(SheetLayoutModel, CurveAndProfileAssignment) {
  RecordingHost host;
  SheetViewModel view(&host);
  SheetLayoutModel model;
  // A curve that is present but has no points is refused, just as if there were none to adopt.
  model.correctionCurve = std::vector<double>{};
  EXPECT_FALSE(model.adoptCorrectionCurve(view));
  model.correctionCurve = std::vector<double>{0, 50, 100};
  EXPECT_TRUE(model.adoptCorrectionCurve(view));
  EXPECT_EQ(view.document().defaultProfile->name, "Linearization curve");

  view.mutateDocument([](SheetDocument& d) {
    for (int i = 0; i < 3; ++i) d.images.push_back(placed({0, 0, 50, 50}));
  });
  const auto& images = view.document().images;
  // The ids are copied out here, since the assignments below change the document they come from.
  const auto a = images[0].id(), b = images[1].id(), c = images[2].id();
  view.setSelection({a, b}, a);
  TileProfile profile;
  profile.name = "X";
  EXPECT_TRUE(SheetLayoutModel::assignProfile(view, profile, c));  // outside the selection: c alone
  EXPECT_FALSE(view.document().images[0].profile);
  EXPECT_EQ(host.undoName(), "Assign Profile");
  // The target is part of the selection, so every selected image gets the profile and the undo
  // name turns plural.
  EXPECT_TRUE(SheetLayoutModel::assignProfile(view, profile, a));
  EXPECT_TRUE(view.document().images[1].profile);
  EXPECT_EQ(host.undoName(), "Assign Profiles");
  const auto steps = host.undoStack.size();
  // Assigning what the images already have is no change: it returns false and leaves no empty step
  // in the undo stack.
  EXPECT_FALSE(SheetLayoutModel::assignProfile(view, profile, a));
  EXPECT_EQ(host.undoStack.size(), steps);
  // An id that belongs to no image is refused.
  EXPECT_FALSE(SheetLayoutModel::assignProfile(view, profile, UUID::random()));
}

TEST(SheetLayoutInspectorEdits, FieldsMoveAndResizeThePicture) {
  RecordingHost host;
  SheetViewModel view(&host);
  const auto file = grayImage("e.tif", 3600, 2400, 360);
  ASSERT_TRUE(view.cache()->entry(file));
  view.mutateDocument([&](SheetDocument& d) {
    // The frames have the picture's own 3:2 shape, so the fitted picture fills them and frame
    // numbers can be checked directly.
    for (int i = 0; i < 3; ++i) d.images.push_back(placed({100.0 + 10 * i, 100, 360, 240}, file));
  });
  view.selectAllImages();
  // The distance is absolute: the images start at 100, 110 and 120 pt and all end at 1 in = 72 pt,
  // losing their offsets from each other.
  EXPECT_TRUE(applyInspectorValue(view, InspectorField::left, "1"));
  for (const auto& image : view.document().images) EXPECT_DOUBLE_EQ(image.frame.x, 72);
  EXPECT_EQ(host.undoName(), "Move Images");

  view.setSelection({view.document().images[0].id()}, std::nullopt);
  view.units = SheetUnits::metric;
  EXPECT_TRUE(applyInspectorValue(view, InspectorField::width, "2.54"));
  EXPECT_DOUBLE_EQ(view.document().images[0].frame.width, 72);
  EXPECT_EQ(host.undoName(), "Resize Image");
  view.units = SheetUnits::imperial;

  // Expected widths in points. "abc" reads as 0 and the width stops at 24; "2.5in" is 2.5 x 72 =
  // 180; scale 100 is the full 10 in, 720; 300 ppi is 3600 / 300 = 12 in, 864. A resolution of
  // zero, a negative scale or a number too large for a double leaves the picture alone.
  struct Case {
    InspectorField field;
    std::string text;
    std::optional<double> width;  // none: nothing changes
  } cases[] = {
      {InspectorField::width, "abc", 24},
      {InspectorField::width, "  2.5in", 180},
      {InspectorField::scale, "100", 720},
      {InspectorField::ppi, "300", 864},
      {InspectorField::ppi, "0", std::nullopt},
      {InspectorField::scale, "-5", std::nullopt},
      {InspectorField::width, "", std::nullopt},
      {InspectorField::width, "1e400", std::nullopt},  // not finite
  };
  for (const auto& k : cases) {
    // Each case starts from the same 360 pt frame; otherwise one case's result would be the next
    // one's start, and the fallback of 360 would be wrong.
    view.mutateDocument([](SheetDocument& d) { d.images[0].frame = {100, 100, 360, 240}; });
    const bool changed = applyInspectorValue(view, k.field, k.text);
    EXPECT_EQ(changed, k.width.has_value()) << k.text;
    EXPECT_DOUBLE_EQ(view.document().images[0].frame.width, k.width.value_or(360)) << k.text;
  }
  // The picture keeps its top-left corner.
  view.mutateDocument([](SheetDocument& d) { d.images[0].frame = {100, 100, 360, 240}; });
  applyInspectorValue(view, InspectorField::width, "2.5");
  // Sheet y runs upwards, so the top edge is maxY = 100 + 240 = 340. At half the size the height
  // is 120 and the lower edge has to rise to 220.
  EXPECT_DOUBLE_EQ(view.document().images[0].frame.maxY(), 340);
  EXPECT_DOUBLE_EQ(view.document().images[0].frame.height, 120);

  // The number at the start of the text counts and whatever follows it is ignored; text that does
  // not start with a number gives 0.
  EXPECT_EQ(fieldDoubleValue("-.5x"), -0.5);
  EXPECT_EQ(fieldDoubleValue("7."), 7);
  EXPECT_EQ(fieldDoubleValue("x7"), 0);
}

TEST(SheetLayoutInspectorEdits, MarginsAndTrimMarks) {
  RecordingHost host;
  SheetViewModel view(&host);
  // With no image selected the style becomes the layout's default for marks, and no undo step is
  // made.
  applyMarkStyle(view, TrimMarkStyle::crosshair);
  EXPECT_EQ(view.document().layout.defaultMarkStyle, TrimMarkStyle::crosshair);
  EXPECT_TRUE(host.undoStack.empty());
  view.mutateDocument([](SheetDocument& d) {
    d.images.push_back(placed({0, 0, 50, 50}));
    d.images.push_back(placed({0, 0, 50, 50}));
    d.images[1].margins.top = 18;
  });
  view.selectAllImages();
  // Negative margins are accepted and stored as given, without clamping to 0.
  EXPECT_TRUE(applyMarginValue(view, MarginEdge::left, -10));
  EXPECT_EQ(view.document().images[0].margins.left, -10);
  EXPECT_EQ(host.undoName(), "Change Margins");
  EXPECT_EQ(equalMarginSeed(view).top, 18);  // the anchor's
  applyMarkStyle(view, TrimMarkStyle::line);
  EXPECT_EQ(host.undoName(), "Change Trim Marks");
  // The format keeps three significant digits and drops trailing zeros, so 0.25 is not shown as
  // 0.250.
  EXPECT_EQ(commonValueText({0.25, 0.2504}, "%.3g").text, "0.25");
  EXPECT_EQ(commonValueText({1.8765}, "%.3g").text, "1.88");
}

#include "VelinorApp/SheetOutput/SheetLayoutMenus.hpp"

namespace {

// Flattens a menu into its titles, with "-" for a separator, so order and grouping compare in one
// go. Submenus are not entered and have to be checked separately.
std::vector<std::string> titles(const std::vector<LayoutMenuItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.kind == LayoutMenuItem::Kind::separator ? "-" : i.title);
  return out;
}

PrinterEntry printer(std::string name, PrinterDriverKind::Kind kind, bool online = true) {
  return {name, "driver of " + name, PrinterDriverKind(kind), online};
}

}  // namespace

TEST(SheetLayoutMenus, PrinterMenuGroupsAndSections) {
  using K = PrinterDriverKind::Kind;
  const std::vector<PrinterEntry> entries{printer("Office", K::standard), printer("QTR", K::quadToneRIP),
                                          printer("Sorvane", K::sorvaneRIP), printer("Old", K::standard, false)};
  // Online printers are grouped by driver kind, not by their order in the list: Office comes first
  // in the entries but last among the online ones. The offline printer goes under its own heading.
  EXPECT_EQ(titles(SheetLayoutMenus::printerMenu(entries, "QTR", false)),
            (std::vector<std::string>{"QTR", "-", "Sorvane", "-", "Office", "-", "Offline", "Old"}));
  // A chosen printer that is not among the entries still gets the first item, with a detail saying
  // why it cannot be used. The last argument picks the reason.
  const auto missing = SheetLayoutMenus::printerMenu(entries, "Gone", true);
  EXPECT_EQ(missing[0].detail, "not a quad printer");
  EXPECT_EQ(SheetLayoutMenus::printerMenu(entries, "Gone", false)[0].detail, "not available");
  // With only offline printers the menu starts at the heading, with no separator left over above
  // it.
  EXPECT_EQ(titles(SheetLayoutMenus::printerMenu({printer("Old", K::standard, false)}, "", false)),
            (std::vector<std::string>{"Offline", "Old"}));
  const auto empty = SheetLayoutMenus::printerMenu({}, "", true);
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty[0].title, "No QuadToneRIP or SorvaneRIP printers installed");
  EXPECT_FALSE(empty[0].enabled);
}

TEST(SheetLayoutMenus, MediaPresetsAndColorModes) {
  EXPECT_EQ(titles(SheetLayoutMenus::mediaPresetMenu({})),
            (std::vector<std::string>{"Media Preset…", "-", "Save Current Settings as Preset…"}));
  const auto presets = SheetLayoutMenus::mediaPresetMenu({"a", "B"});
  EXPECT_EQ(titles(presets.back().submenu), (std::vector<std::string>{"a", "B"}));

  std::vector<ICCProfileInfo> all;
  for (int i = 0; i < 20; ++i) all.push_back({"Other " + std::to_string(i), "/icc/o" + std::to_string(i) + ".icc"});
  auto menu = SheetLayoutMenus::colorModeMenu(all, "Epson P900", std::nullopt);
  // Twenty profiles are still listed in full: three fixed modes, a separator and a heading, then
  // the 20 profiles, with no search item.
  EXPECT_EQ(menu.size(), 3u + 2 + 20);
  EXPECT_EQ(menu[4].title, "Color — Application Managed");
  EXPECT_TRUE(menu[4].bold);
  EXPECT_EQ(menu[5].indentation, 1);
  // The 21st profile makes the list too long. Only those matching the printer's name stay, under a
  // heading for that printer, and the search item gives the full count.
  all.push_back({"P900 Baryta", "/icc/p900.icc"});
  // The profile in use is not among those known, yet it is listed under its file name, so the
  // current choice still has an item to show.
  menu = SheetLayoutMenus::colorModeMenu(all, "Epson P900", "/gone/My Paper.icc");
  EXPECT_EQ(titles(menu), (std::vector<std::string>{"Grayscale", "Color — Printer Manages Color (normal)",
                                                    "Off — No Color Management (targets only)", "-",
                                                    "Color — Application Managed", "Epson P900", "P900 Baryta", "-",
                                                    "My Paper", "-", "Search All Profiles… (21)"}));
  EXPECT_EQ(menu[6].indentation, 2);
  EXPECT_EQ(menu[6].representedPath, "/icc/p900.icc");
  EXPECT_EQ(menu.back().tag, 9001);
  EXPECT_EQ(SheetLayoutMenus::intentPosition(SorvaneRenderingIntent::absoluteColorimetric), 3);
}

#include "VelinorApp/CurveMath/CorrectionDomain.hpp"

TEST(SheetLayoutCorrection, DomainDisplayAssignmentAndMemory) {
  RecordingHost host;
  SheetViewModel view(&host);
  TileProfile own;
  own.name = "own";
  own.curveDomain = CorrectionDomain::positive;
  own.sourceURL = testsupport::temporaryHome() / "own.vlnc";
  TileProfile sheetDefault;
  sheetDefault.name = "default";
  sheetDefault.curveDomain = CorrectionDomain::negative;
  sheetDefault.sourceURL = testsupport::temporaryHome() / "default.vlnc";
  view.mutateDocument([&](SheetDocument& d) {
    d.defaultProfile = sheetDefault;
    d.images.push_back(placed({0, 0, 50, 50}));
    d.images.push_back(placed({0, 0, 50, 50}));
    d.images[0].profile = own;
  });
  EXPECT_EQ(correctionDomainDisplay(view), CorrectionDomainDisplay{});  // nothing selected
  view.selectAllImages();
  // The first image's own profile is positive and the second falls back on the negative default,
  // so there is no single position to select and the index is -1.
  EXPECT_EQ(correctionDomainDisplay(view), (CorrectionDomainDisplay{true, "Multiple", -1}));
  view.mutateDocument([](SheetDocument& d) { d.layout.outputMode = SheetOutputMode::qtrPositive; });
  // Only the output mode changed, and the stored domains still differ, yet for this mode the same
  // selection shows one domain.
  EXPECT_EQ(correctionDomainDisplay(view), (CorrectionDomainDisplay{true, "Negative", 1}));
  view.mutateDocument([](SheetDocument& d) { d.layout.outputMode = SheetOutputMode::negativeFilm; });

  applyCorrectionDomain(view, CorrectionDomain::negative);
  EXPECT_EQ(view.document().images[0].profile->curveDomain, CorrectionDomain::negative);
  EXPECT_EQ(host.undoName(), "Change Correction Domain");
  // The choice is also remembered by the curve file's path, apart from the sheet document.
  EXPECT_EQ(CorrectionDomainMemory::domain(*own.sourceURL), CorrectionDomain::negative);

  // Selected images without own profiles: nothing changes.
  view.setSelection({view.document().images[1].id()}, std::nullopt);
  const auto steps = host.undoStack.size();
  // The selected image uses the default profile, but an edit made on a selection does not reach
  // through to that shared default.
  applyCorrectionDomain(view, CorrectionDomain::positive);
  EXPECT_EQ(host.undoStack.size(), steps);
  EXPECT_EQ(view.document().defaultProfile->curveDomain, CorrectionDomain::negative);
  // The process kind differs from the domain here: it sets the sheet's default even while an image
  // is selected, and adds no undo step.
  applyProcessKind(view, ProcessKind::positive);
  EXPECT_EQ(view.document().defaultProcessKind, ProcessKind::positive);
  EXPECT_EQ(host.undoStack.size(), steps);

  view.setSelection({}, std::nullopt);
  // With nothing selected the default profile is the target, and its choice is remembered for its
  // file as well.
  applyCorrectionDomain(view, CorrectionDomain::positive);
  EXPECT_EQ(view.document().defaultProfile->curveDomain, CorrectionDomain::positive);
  EXPECT_EQ(CorrectionDomainMemory::domain(*sheetDefault.sourceURL), CorrectionDomain::positive);

  SheetLayout layout;
  layout.pixelColorMode = PixelColorMode::unmanagedDeviceRGB;
  // Unmanaged output turns the mirror control off and shows it unchecked whatever the layout
  // holds; the stored setting shows again once the colour mode allows mirroring.
  EXPECT_FALSE(mirrorControlState(layout).enabled);
  EXPECT_FALSE(mirrorControlState(layout).checked);
  layout.pixelColorMode = PixelColorMode::grayGamma22;
  EXPECT_TRUE(mirrorControlState(layout).checked);  // mirrorDefault
}
