/*
 * Holds the channel tables for each printer layout and looks them up in two ways: quadHeader()
 * goes from a marker list to its header line, and inkList() from a printer group name to its
 * marker list. The tables are filled once by buildStandard() and copied into each
 * default-constructed object. Both lookups read the object's own lists, so changes to one object
 * affect only its own results.
 */
#include "VelinorApp/CurveMath/InkList.hpp"

#include <map>

namespace app {

namespace {

// Longer layouts are built from shorter ones, so the order of statements matters. A change to the
// four-ink markers reaches every marker list except the R1800 one, which is written out
// separately.
InkList buildStandard(InkList list) {
  list.inkListfor4Ink = {"# K Curve", "# C Curve", "# M Curve", "# Y Curve"};
  list.inkListfor6Ink = list.inkListfor4Ink;
  list.inkListfor6Ink.insert(list.inkListfor6Ink.end(), {"# LC Curve", "# LM Curve"});
  list.inkListfor7Ink = list.inkListfor6Ink;
  list.inkListfor7Ink.push_back("# LK Curve");
  list.inkListfor8Ink = list.inkListfor7Ink;
  list.inkListfor8Ink.push_back("# LLK Curve");
  list.inkListfor10Ink = list.inkListfor8Ink;
  list.inkListfor10Ink.insert(list.inkListfor10Ink.end(), {"# OR Curve", "# GR Curve"});
  // This list branches off the eight-ink layout, not the ten-ink one, so its last two channels are
  // V and MK instead of OR and GR.
  list.inkListforPro10Ink = list.inkListfor8Ink;
  list.inkListforPro10Ink.insert(list.inkListforPro10Ink.end(), {"# V Curve", "# MK Curve"});
  list.inkListforR1800 = {"# MK Curve", "# C Curve", "# M Curve",  "# Y Curve",
                          "# R Curve",  "# B Curve", "# PK Curve", "# GL Curve"};
  list.inkNamesforR1800 = {"Select Ink", "Matte Black", "Cyan",        "Magenta", "Yellow",
                           "Red",        "Blue",        "Photo Black", "Gloss",   "Not Used"};
  // In these name lists "Select Ink" comes first and "Not Used" last, with the inks between them
  // in marker order. The ink of channel k therefore sits at index k + 1: "Cyan" is channel 1 and
  // index 2.
  list.inkNamesfor4Ink = {"Select Ink", "Black", "Cyan", "Magenta", "Yellow", "Not Used"};
  list.inkNamesfor6Ink = {"Select Ink", "Black",      "Cyan",          "Magenta",
                          "Yellow",     "Light Cyan", "Light Magenta", "Not Used"};
  // Works on its own copy and expects "Not Used" as the last entry, which it removes and puts back
  // after the added names.
  auto withBeforeNotUsed = [](std::vector<std::string> names, std::initializer_list<const char*> added) {
    names.pop_back();
    for (const char* name : added) names.emplace_back(name);
    names.emplace_back("Not Used");
    return names;
  };
  list.inkNamesfor7Ink = withBeforeNotUsed(list.inkNamesfor6Ink, {"Light Black"});
  list.inkNamesfor8Ink = withBeforeNotUsed(list.inkNamesfor7Ink, {"Light Light Black"});
  list.inkNamesfor10Ink = withBeforeNotUsed(list.inkNamesfor8Ink, {"Orange", "Green"});
  list.inkNamesforPro10Ink = withBeforeNotUsed(list.inkNamesfor8Ink, {"Violet", "Matte Black"});
  list.headerInfoFor4Ink = "## QuadToneRIP K,C,M,Y";
  list.headerInfoFor6Ink = "## QuadToneRIP K,C,M,Y,LC,LM";
  list.headerInfoFor7Ink = "## QuadToneRIP K,C,M,Y,LC,LM,LK";
  list.headerInfoFor8Ink = "## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK";
  list.headerInfoforR1800 = "## QuadToneRIP MK,C,M,Y,R,B,PK,GL";
  list.headerInfoFor10Ink = "## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK,OR,GR";
  list.headerInfoForPro10Ink = "## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK,V,MK";
  return list;
}

}  // namespace

// The static value starts from the private tagged constructor, since using this one would enter
// its own initialisation again.
InkList::InkList() {
  // The standard tables are built once (thread-safe static initialisation)
  // and copied into each new value.
  static const InkList standard = buildStandard(InkList(EmptyTag{}));
  *this = standard;
}

std::string InkList::quadHeader(const std::vector<std::string>& inkChannels) const {
  const std::pair<const std::vector<std::string>*, const std::string*> layouts[] = {
      {&inkListfor4Ink, &headerInfoFor4Ink},   {&inkListfor6Ink, &headerInfoFor6Ink},
      {&inkListfor7Ink, &headerInfoFor7Ink},   {&inkListfor8Ink, &headerInfoFor8Ink},
      {&inkListfor10Ink, &headerInfoFor10Ink}, {&inkListforR1800, &headerInfoforR1800},
      {&inkListforPro10Ink, &headerInfoForPro10Ink},
  };
  for (const auto& [markers, header] : layouts)
    if (*markers == inkChannels) return *header;
  return headerInfoFor8Ink;
}

std::vector<std::string> InkList::inkList(const std::string& printerModel) const {
  // The map stores pointers to members, not lists, so one shared map serves every object and
  // this->* picks the current object's list.
  static const std::map<std::string, std::vector<std::string> InkList::*> layouts = {
      {"1400-1430", &InkList::inkListfor6Ink},
      {"P400", &InkList::inkListfor6Ink},
      {"P600-P800", &InkList::inkListfor8Ink},
      {"P700-P900", &InkList::inkListforPro10Ink},
      {"P4000-P6000-P8000", &InkList::inkListfor8Ink},
      {"x800-x890", &InkList::inkListfor8Ink},
      {"P5000-P7000-P9000", &InkList::inkListfor10Ink},
      {"x900", &InkList::inkListfor10Ink},
      {"R1800", &InkList::inkListforR1800},
      {"R1900", &InkList::inkListforR1800},
      {"x600", &InkList::inkListfor7Ink},
  };
  const auto it = layouts.find(printerModel);
  return it == layouts.end() ? inkListfor8Ink : this->*(it->second);
}

}  // namespace app
