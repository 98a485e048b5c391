#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <limits>

#include "platform/core/Error.hpp"
#include "platform/print/PrintTicket.hpp"

namespace {

using nlohmann::json;

platform::PrintInfo everyField() {
  platform::PrintInfo info;
  info.printerName = "Studio “Keep”";
  info.paperName = "na_letter_8.5x11in";
  info.localizedPaperName = "US Letter";
  info.paperSize = {792, 612};
  info.imageablePageBounds = {36, 18, 720, 576.25};
  info.orientation = platform::PrintOrientation::landscape;
  info.leftMargin = 36;
  info.rightMargin = 36.5;
  info.topMargin = 0;
  info.bottomMargin = 18;
  info.scalingFactor = 1;
  info.horizontallyCentered = false;
  info.verticallyCentered = false;
  info.horizontalPagination = platform::PrintPagination::clip;
  info.verticalPagination = platform::PrintPagination::fit;
  info.copies = 3;
  info.printSettings = {{"ColorModel", std::string("ABWGray")},
                        {"cupsPrintQuality", std::string("High")},
                        {"Resolution", 2880.0},
                        {"StpHigh", true},
                        {"Gamma", 0.1 + 0.2}};
  return info;
}

TEST(PrintTicket, EveryFieldRoundTripsEqual) {
  auto info = everyField();
  std::string ticket = platform::encodePrintTicket(info);
  EXPECT_EQ(platform::decodePrintTicket(ticket), info);
  EXPECT_EQ(json::parse(ticket)["version"], 1);

  platform::PrintInfo bare;  // no paper names, no settings
  EXPECT_EQ(platform::decodePrintTicket(platform::encodePrintTicket(bare)), bare);
}

// Each edit of a valid ticket must be refused with an error naming the key.
TEST(PrintTicket, RefusesWhatIsNotAKnownSaneTicket) {
  json good = json::parse(platform::encodePrintTicket(everyField()));
  struct Case {
    const char* what;
    std::function<void(json&)> edit;
    std::string key;
  };
  std::vector<Case> cases{
      {"unknown key", [](json& t) { t["NSPrinter"] = "x"; }, "NSPrinter"},
      {"unknown nested key", [](json& t) { t["paperSize"]["depth"] = 1; }, "paperSize.depth"},
      {"future version", [](json& t) { t["version"] = 2; }, "version"},
      {"fractional version", [](json& t) { t["version"] = 1.5; }, "version"},
      {"no version", [](json& t) { t.erase("version"); }, "version"},
      {"zero paper", [](json& t) { t["paperSize"] = {{"width", 0}, {"height", 0}}; }, "paperSize.width"},
      {"giant paper", [](json& t) { t["paperSize"]["height"] = 1e9; }, "paperSize.height"},
      {"text size", [](json& t) { t["paperSize"]["width"] = "612"; }, "paperSize.width"},
      {"area outside", [](json& t) { t["imageableArea"]["width"] = 800; }, "imageableArea"},
      {"negative area", [](json& t) { t["imageableArea"]["x"] = -5; }, "imageableArea"},
      {"no copies", [](json& t) { t["copies"] = 0; }, "copies"},
      {"too many copies", [](json& t) { t["copies"] = 10000; }, "copies"},
      {"orientation", [](json& t) { t["orientation"] = "upside"; }, "orientation"},
      {"pagination", [](json& t) { t["verticalPagination"] = "shrink"; }, "verticalPagination"},
      {"scaling", [](json& t) { t["scaling"] = 0; }, "scaling"},
      {"margin", [](json& t) { t["margins"]["left"] = -1; }, "margins.left"},
      {"nested setting", [](json& t) { t["settings"]["ColorModel"] = json::array({"a"}); }, "settings.ColorModel"},
      {"null setting", [](json& t) { t["settings"]["ColorModel"] = nullptr; }, "settings.ColorModel"},
      {"too many settings",
       [](json& t) {
         for (int i = 0; i < 513; ++i) t["settings"]["k" + std::to_string(i)] = i;
       },
       "settings"},
      {"printer not text", [](json& t) { t["printer"] = 5; }, "printer"},
  };
  for (const auto& c : cases) {
    json ticket = good;
    c.edit(ticket);
    try {
      platform::decodePrintTicket(ticket.dump());
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const platform::DecodingError& error) {
      EXPECT_EQ(error.key(), c.key) << c.what << ": " << error.what();
      EXPECT_NE(std::string(error.what()).find(c.key), std::string::npos) << error.what();
    }
  }
}

TEST(PrintTicket, RefusesBytesThatAreNotATicket) {
  for (std::string bad : {std::string(""), std::string("[]"), std::string("{\"version\":1"),
                          std::string("{\"version\":NaN}"), std::string("{\"version\":1,\"paperSize\":{\"width\":1e400}}"), std::string("\xff\xfe{}"),
                          std::string(platform::maximumTicketBytes + 1, ' ')})
    EXPECT_THROW(platform::decodePrintTicket(bad), platform::DecodingError) << bad.substr(0, 20);

  auto info = everyField();
  info.paperSize = {0, 0};
  EXPECT_THROW(platform::encodePrintTicket(info), platform::DecodingError);
  info = everyField();
  info.printSettings["bad"] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_THROW(platform::encodePrintTicket(info), platform::DecodingError);
}

}  // namespace
