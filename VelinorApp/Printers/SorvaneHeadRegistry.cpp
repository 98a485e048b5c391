/*
 * Holds the built-in printer table and answers which heads can print a given list of ink codes.
 * Each configuration is kept as text, a channel count and its codes, and heads() expands the rows
 * into one Head per configuration on every call. The other lookups filter that list or scan the
 * table, so table order and the order inside each set decide which match comes first. Codes are
 * compared as exact, case-sensitive strings.
 */
#include "VelinorApp/Printers/SorvaneHeadRegistry.hpp"

#include "platform/core/Numbers.hpp"

#include <set>
#include <string_view>

namespace app {

namespace {

using Set = std::vector<std::string>;

// In each set the count before the colon equals the number of codes after it, and configurations
// run from fewest channels to most. Keep both when editing: heads() takes the count from the text
// without checking it, and printers() returns the first configuration that fits. The rows copy
// these sets when table() is first called, so that call belongs after static initialization.
const Set setA = {"1:K", "3:C,M,Y", "4:K,C,M,Y", "5:C,LC,M,LM,Y", "6:K,C,LC,M,LM,Y"};
const Set setB = {"1:K",           "2:K,LK",          "3:C,M,Y", "4:K,C,M,Y", "5:C,LC,M,LM,Y",
                  "6:K,C,LC,M,LM,Y", "7:K,LK,C,LC,M,LM,Y"};
const Set setC = {"8:K,LK,LLK,C,LC,M,LM,Y"};
const Set setD = {"8:K,LK,LLK,C,LC,M,LM,Y", "10:K,LK,LLK,C,LC,M,LM,Y,OR,GR"};
const Set setE = {"8:K,LK,LLK,C,LC,M,LM,Y", "10:K,LK,LLK,C,LC,M,LM,Y,V,MK"};
// Its last entry is the only configuration with both V and OR, so an ink list naming the two is
// covered by the setF printers alone.
const Set setF = {"8:K,LK,LLK,C,LC,M,LM,Y", "10:K,LK,LLK,C,LC,M,LM,Y,V,MK", "12:K,LK,LLK,C,LC,M,LM,Y,V,MK,OR,GR"};
const Set setG = {"1:PK", "2:PK,GL", "3:C,M,Y", "4:C,M,Y,GL", "5:PK,C,M,Y,GL", "7:PK,C,M,Y,R,OR,GL",
                  "8:MK,PK,C,M,Y,R,OR,GL"};
// Differs from setG only in having B where setG has OR: inks with OR fit escp2-p400 but not
// escp2-r1800.
const Set setH = {"1:PK", "2:PK,GL", "3:C,M,Y", "4:C,M,Y,GL", "5:PK,C,M,Y,GL", "7:PK,C,M,Y,R,B,GL",
                  "8:MK,PK,C,M,Y,R,B,GL"};

// Splits at the separator and drops empty pieces. Once one piece short of maximumPieces, the rest
// of the text becomes the last piece, separators included; 0 sets no limit, because the size plus
// one is never 0. "8:K,LK" split at ':' with 2 gives "8" and "K,LK".
std::vector<std::string> split(std::string_view text, char separator, std::size_t maximumPieces) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = pieces.size() + 1 == maximumPieces ? std::string_view::npos : text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) pieces.emplace_back(text.substr(start, end - start));
    // Steps past the separator. When the end of the text was reached this makes start greater than
    // the size, which ends the loop.
    start = end + 1;
  }
  return pieces;
}

}  // namespace

const std::vector<SorvaneHeadRegistry::Row>& SorvaneHeadRegistry::table() {
  // A function-local static is built once, even when several threads make the first call, and the
  // returned reference stays valid until the program exits.
  static const std::vector<Row> rows = {
      {"escp2-10000", "Epson Stylus Pro 10000", setA},
      {"escp2-11880", "Epson Stylus Pro 11880", setC},
      {"escp2-1400", "Epson Stylus Photo 1400", setA},
      {"escp2-3800", "Epson Stylus Pro 3800", setC},
      {"escp2-3880", "Epson Stylus Pro 3880", setC},
      {"escp2-4800", "Epson Stylus Pro 4800", setC},
      {"escp2-4880", "Epson Stylus Pro 4880", setC},
      {"escp2-4900", "Epson Stylus Pro 4900", setD},
      {"escp2-7500", "Epson Stylus Pro 7500", setA},
      {"escp2-7600", "Epson Stylus Pro 7600", setB},
      {"escp2-7800", "Epson Stylus Pro 7800", setC},
      {"escp2-7880", "Epson Stylus Pro 7880", setC},
      {"escp2-7900", "Epson Stylus Pro 7900", setD},
      {"escp2-9500", "Epson Stylus Pro 9500", setA},
      {"escp2-9600", "Epson Stylus Pro 9600", setB},
      {"escp2-9800", "Epson Stylus Pro 9800", setC},
      {"escp2-9880", "Epson Stylus Pro 9880", setC},
      {"escp2-9900", "Epson Stylus Pro 9900", setD},
      {"escp2-artisan1430", "Epson Artisan 1430", setA},
      {"escp2-p10000", "Epson SureColor P10000", setC},
      {"escp2-p20000", "Epson SureColor P20000", setC},
      {"escp2-p400", "Epson SureColor P400", setG},
      {"escp2-p5000ce", "Epson SureColor P5000 Commercial Edition", setD},
      {"escp2-p5000se", "Epson SureColor P5000 Standard Edition", setD},
      {"escp2-p600", "Epson SureColor P600", setC},
      {"escp2-p6000", "Epson SureColor P6000", setC},
      {"escp2-p700", "Epson SureColor P700", setE},
      {"escp2-p7000", "Epson SureColor P7000", setD},
      {"escp2-p7000c", "Epson SureColor P7000 Commercial Edition", setD},
      {"escp2-p7570", "Epson SureColor P7570", setF},
      {"escp2-p800", "Epson SureColor P800", setC},
      {"escp2-p8000", "Epson SureColor P8000", setC},
      {"escp2-p900", "Epson SureColor P900", setE},
      {"escp2-p9000", "Epson SureColor P9000", setD},
      {"escp2-p9000c", "Epson SureColor P9000 Commercial Edition", setD},
      {"escp2-p9570", "Epson SureColor P9570", setF},
      {"escp2-r1800", "Epson Stylus Photo R1800", setH},
      {"escp2-r1900", "Epson Stylus Photo R1900", setG},
      {"escp2-r2400", "Epson Stylus Photo R2400", setC},
      {"escp2-r2880", "Epson Stylus Photo R2880", setC},
      {"escp2-r3000", "Epson Stylus Photo R3000", setC},
      {"escp2-sorvane600", "SorvaneRIP 600-dpi Test Head (150 nozzles)", setE},
  };
  return rows;
}

std::vector<SorvaneHeadRegistry::Head> SorvaneHeadRegistry::heads() {
  std::vector<Head> result;
  for (const Row& row : table()) {
    for (const std::string& configuration : row.configurations) {
      const auto pieces = split(configuration, ':', 2);
      // An entry without both a count and codes is skipped, as is one whose count does not parse,
      // so a malformed configuration disappears from the list without an error.
      if (pieces.size() != 2) continue;
      const auto count = platform::parseInteger(pieces[0]);
      if (!count) continue;
      // For "4:K,C,M,Y" this stores channels 4 and the codes K, C, M and Y in that order.
      result.push_back({row.driver, row.printer, *count, split(pieces[1], ',', 0)});
    }
  }
  return result;
}

std::vector<SorvaneHeadRegistry::Head> SorvaneHeadRegistry::heads(const std::string& driver) {
  std::vector<Head> result;
  // heads() returns a fresh vector, so moving its elements out leaves the table untouched. An
  // unknown driver gives an empty list.
  for (Head& head : heads())
    if (head.driver == driver) result.push_back(std::move(head));
  return result;
}

// Order and repeats do not matter, and spare channels are allowed: channels C, M, Y cover inks Y,
// C but not K. An empty ink list is covered by any head.
bool SorvaneHeadRegistry::covers(const std::vector<std::string>& channelCodes,
                                 const std::vector<std::string>& inkCodes) {
  const std::set<std::string> channels(channelCodes.begin(), channelCodes.end());
  for (const std::string& code : inkCodes)
    if (!channels.contains(code)) return false;
  return true;
}

std::string SorvaneHeadRegistry::missingCodes(const std::vector<std::string>& channelCodes,
                                              const std::vector<std::string>& inkCodes) {
  const std::set<std::string> channels(channelCodes.begin(), channelCodes.end());
  std::string result;
  // Walks the inks in the caller's order, and a code listed twice is reported twice. With channels
  // C, M, Y and inks K, C, LK the result is "K, LK".
  for (const std::string& code : inkCodes) {
    if (channels.contains(code)) continue;
    if (!result.empty()) result += ", ";
    result += code;
  }
  return result;
}

std::vector<SorvaneHeadRegistry::Head> SorvaneHeadRegistry::printers(const std::vector<std::string>& covering) {
  std::vector<Head> result;
  std::set<std::string> taken;
  for (Head& head : heads()) {
    // A driver counts as taken only once one of its configurations fits, so smaller ones that fail
    // do not block it. For inks K and C, escp2-7600 fails with 1, 2 and 3 channels and is listed
    // with its 4-channel head.
    if (!covers(head.codes, covering) || taken.contains(head.driver)) continue;
    // Matches by prefix, so a further driver id beginning this way would be left out here too,
    // though heads() and printerName() still know it.
    if (head.driver.starts_with("escp2-sorvane")) continue;
    taken.insert(head.driver);
    result.push_back(std::move(head));
  }
  return result;
}

std::string SorvaneHeadRegistry::printerName(const std::string& driver) {
  for (const Row& row : table())
    if (row.driver == driver) return row.printer;
  return {};
}

}  // namespace app
