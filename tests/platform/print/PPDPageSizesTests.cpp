#include "platform/print/PPDPageSizes.hpp"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Two sizes of the same paper, told apart only by their imageable areas,
// CR LF line ends, one size without a translation.
constexpr const char* ppd =
    "*PPD-Adobe: \"4.3\"\r\n"
    "*OpenUI *PageSize/Media Size: PickOne\r\n"
    "*DefaultPageSize: Letter\r\n"
    "*PageSize Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\r\n"
    "*PageSize Letter.Borderless/US Letter (Borderless): \"<</PageSize[612 792]>>setpagedevice\"\r\n"
    "*PageSize A4/A4 (210 x 297 mm): \"<</PageSize[595 842]>>setpagedevice\"\r\n"
    "*PageSize w288h432: \"<</PageSize[288 432]>>setpagedevice\"\r\n"
    "*CloseUI: *PageSize\r\n"
    "*PageRegion Letter/Region Letter: \"\"\r\n"
    "*ImageableArea Letter/US Letter: \"18 36 594 756\"\r\n"
    "*ImageableArea Letter.Borderless/US Letter (Borderless): \"0 0 612 792\"\r\n"
    "*ImageableArea A4/A4 (210 x 297 mm): \"18 36 577 806\"\r\n"
    "*ImageableArea w288h432: \"9 9 279 423\"\r\n"
    "*PaperDimension Letter/US Letter: \"612 792\"\r\n"
    "*PaperDimension Letter.Borderless/US Letter (Borderless): \"612 792\"\r\n"
    "*PaperDimension A4/A4 (210 x 297 mm): \"595 842\"\r\n"
    "*PaperDimension w288h432: \"288 432\"\r\n";

}  // namespace

TEST(PPDPageSizes, TheTranslationsOfThePageSizesWithTheirGeometry) {
  const auto sizes = parsePPDPageSizes(ppd);
  ASSERT_EQ(sizes.size(), 4u);
  EXPECT_EQ(sizes[0].choice, "Letter");
  EXPECT_EQ(sizes[0].translation, "US Letter");
  EXPECT_EQ(sizes[0].size, (PrintSize{612, 792}));
  EXPECT_EQ(sizes[0].imageableArea, (PrintRect{18, 36, 576, 720}));
  EXPECT_EQ(sizes[1].translation, "US Letter (Borderless)");
  EXPECT_EQ(sizes[1].imageableArea, (PrintRect{0, 0, 612, 792}));
  EXPECT_EQ(sizes[2].translation, "A4 (210 x 297 mm)");
  // A size without a translation goes by its choice.
  EXPECT_EQ(sizes[3].translation, "w288h432");
}

TEST(PPDPageSizes, TheServersMediaFindTheirPPDNames) {
  const auto sizes = parsePPDPageSizes(ppd);
  struct Case {
    const char* media;
    PrintSize size;
    PrintRect area;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      // The registry's name of a standard size.
      {"na_letter_8.5x11in", {612, 792}, {18, 36, 576, 720}, "US Letter"},
      {"iso_a4_210x297mm", {595.3, 841.9}, {18, 36, 559, 770}, "A4 (210 x 297 mm)"},
      // A vendor name: the same size and area.
      {"na_letter_8.5x11in_borderless", {612, 792}, {0, 0, 612, 792}, "US Letter (Borderless)"},
      {"oe_w288h432_4x6in", {288, 432}, {9, 9, 270, 414}, "w288h432"},
      // Two Letters and an area that is neither: no guess.
      {"na_letter_8.5x11in_other", {612, 792}, {9, 9, 594, 774}, std::nullopt},
      {"na_legal_8.5x14in", {612, 1008}, {18, 36, 576, 936}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ppdPaperName(sizes, c.media, c.size, c.area), c.name) << c.media;
  EXPECT_EQ(ppdPaperName({}, "na_letter_8.5x11in", {612, 792}, {18, 36, 576, 720}), std::nullopt);
}
