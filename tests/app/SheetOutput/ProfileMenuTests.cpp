/*
 * Builds the profile menu of one image and checks its titles, actions and check marks. The items
 * come from the readable files in the library, the sheet's default profile, the image's own
 * profile, the output mode and the name of the current quad curve. The tests change the document
 * between builds, and a menu is a snapshot that has to be built again to show a change. The order
 * matters: a disabled header and the library entries first, then the fixed items.
 */
#include "VelinorApp/SheetOutput/ProfileMenu.hpp"

#include "platform/core/Files.hpp"
#include "shared/formats/SorvaneChromeProfileLibrary.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

using namespace app;
namespace fs = std::filesystem;
using State = ProfileMenuItem::State;

namespace {

// The file is named after the profile, so two profiles of one name would overwrite each other. The
// optional curve name lets a quad entry be matched by something other than its title.
fs::path libraryProfile(const std::string& name, shared::SorvaneChromeProfile::Kind kind,
                        std::optional<std::string> curveName = std::nullopt) {
  shared::SorvaneChromeProfile p;
  p.profileName = name;
  p.kind = kind;
  p.curveName = std::move(curveName);
  // A correction gets a plain two-point curve; quad profiles are written without curves, as the
  // menu is checked for names and kinds only.
  if (kind == shared::SorvaneChromeProfile::Kind::correction) p.correctionCurve = std::vector<double>{0, 100};
  const fs::path file = testsupport::temporaryHome() / (name + ".sch");
  EXPECT_TRUE(shared::SorvaneChromeProfileLibrary::write(p, file));
  return file;
}

std::vector<std::string> titles(const ProfileMenu& menu) {
  std::vector<std::string> out;
  // A separator shows as a dash, so one list comparison covers order, titles and grouping.
  for (const auto& item : menu.items) out.push_back(item.separator ? "-" : item.title);
  return out;
}

// The default curve is not empty, which matters: an empty one makes the menu treat the profile as
// no correction.
TileProfile named(const std::string& name, std::vector<double> curve = {0, 100}) {
  TileProfile p;
  p.name = name;
  p.curve = std::move(curve);
  return p;
}

}  // namespace

TEST(ProfileMenu, LibraryPartAndItsStates) {
  SheetDocument document;
  PlacedImage image(UUID::random(), "/a.tif", Rect{0, 0, 100, 100});
  document.images.push_back(image);

  // An empty library leaves the library part out.
  EXPECT_EQ(titles(ProfileMenu::build(document, image.id(), {}, "QTR quad")),
            (std::vector<std::string>{ProfileMenu::chooseTitle, "Manage Library…", "-", "No Correction",
                                      "Use Sheet Default"}));

  const fs::path broken = testsupport::temporaryHome() / "Broken.sch";
  platform::writeFileAtomically(broken, std::string_view("{"));
  // The broken file sits between two good ones to show that it is skipped without ending the list.
  const std::vector<fs::path> library{libraryProfile("Ilford", shared::SorvaneChromeProfile::Kind::correction),
                                      broken, libraryProfile("K7", shared::SorvaneChromeProfile::Kind::quad, "K7curve"),
                                      libraryProfile("Plain", shared::SorvaneChromeProfile::Kind::quad)};
  // A library of unreadable files still shows its header and separator.
  EXPECT_EQ(titles(ProfileMenu::build(document, image.id(), {broken}, "QTR quad")).front(), "Profile Library");
  EXPECT_EQ(titles(ProfileMenu::build(document, image.id(), {broken}, "QTR quad"))[1], "-");

  // Matched to the library entry by name; the image itself has no profile yet.
  document.defaultProfile = named("Ilford");
  ProfileMenu menu = ProfileMenu::build(document, image.id(), library, "K7curve");
  EXPECT_EQ(titles(menu), (std::vector<std::string>{"Profile Library", "Ilford", "K7 — QTR quad", "Plain — QTR quad",
                                                    "-", ProfileMenu::chooseTitle, "Manage Library…", "-",
                                                    "No Correction", "Use Sheet Default"}));
  EXPECT_FALSE(menu.items[0].enabled);
  // A reference into the menu's items. It dangles once menu is assigned again below, so the later
  // checks index the new menu instead.
  const ProfileMenuItem& ilford = menu.items[1];
  EXPECT_EQ(ilford.indentation, 1);
  EXPECT_TRUE(ilford.action.empty());
  EXPECT_EQ(ilford.state, State::mixed);  // the sheet default's name, no own profile
  // A correction can go to one image or to the whole sheet, so it opens a submenu and has no
  // action of its own. A quad entry acts directly.
  ASSERT_EQ(ilford.submenu.size(), 2u);
  EXPECT_EQ(ilford.submenu[0].title, "Apply to This Image");
  EXPECT_EQ(ilford.submenu[0].action, "profileMenuLibraryPresetForTile:");
  EXPECT_EQ(ilford.submenu[1].action, "profileMenuLibraryPresetForSheet:");
  EXPECT_EQ(ilford.submenu[1].representedObject, library[0]);
  EXPECT_EQ(menu.items[2].action, "profileMenuLibraryPreset:");
  // Menu and library positions differ: the broken file at index 1 has no entry, so K7 is item 2
  // after the header and Ilford, yet file 2 of the library.
  EXPECT_EQ(menu.items[2].representedObject, library[2]);
  // A quad entry is checked only while printing through the QTR positive path.
  EXPECT_EQ(menu.items[2].state, State::off);
  EXPECT_EQ(menu.item("Use Sheet Default")->state, State::on);

  // With the mode switched, the same curve name K7curve that left the quad entry off above now
  // checks it.
  document.layout.outputMode = SheetOutputMode::qtrPositive;
  document.images[0].profile = named("Ilford");
  menu = ProfileMenu::build(document, image.id(), library, "K7curve");
  EXPECT_EQ(menu.items[1].state, State::on);  // its own profile
  EXPECT_EQ(menu.items[2].state, State::on);  // by its curve name
  EXPECT_EQ(menu.items[3].state, State::off);
  // Plain has no curve name, so the name to match is the title.
  EXPECT_EQ(ProfileMenu::build(document, image.id(), library, "Plain").items[3].state, State::on);  // by its title
}

TEST(ProfileMenu, TheImageProfileChecksOneOfTheLastItems) {
  SheetDocument document;
  PlacedImage image(UUID::random(), "/a.tif", Rect{0, 0, 100, 100});
  document.images.push_back(image);
  // Captures the document by reference, so each call builds a menu from its current state.
  const auto checked = [&](const UUID& id) {
    std::vector<std::string> on;
    for (const auto& item : ProfileMenu::build(document, id, {}, "").items)
      if (item.state == State::on) on.push_back(item.title);
    return on;
  };
  EXPECT_EQ(checked(image.id()), std::vector<std::string>{"Use Sheet Default"});
  // An empty curve is what checks No Correction.
  document.images[0].profile = named("None", {});
  EXPECT_EQ(checked(image.id()), std::vector<std::string>{"No Correction"});
  // A profile with a curve that the empty library can't show is marked on the choose item.
  document.images[0].profile = named("Pd");
  EXPECT_EQ(checked(image.id()), std::vector<std::string>{ProfileMenu::chooseTitle});
  EXPECT_TRUE(checked(UUID::random()).empty());  // not on the sheet
}
