/*
 * Builds the channel marker lists of the known ink layouts, matches a profile against them and
 * gathers the profile into its stored form. The constructor's lists are also the lookup keys of
 * inkCount, so editing one changes which profiles are recognised.
 */
#include "VelinorApp/CurveMath/VLN_Profile.hpp"

namespace app {

namespace {

std::vector<std::string> plus(std::vector<std::string> list, std::initializer_list<const char*> more) {
  for (const char* entry : more) list.emplace_back(entry);
  return list;
}

}  // namespace

VLN_Profile::VLN_Profile() {
  inkListfor4Ink = {"# K Curve", "# C Curve", "# M Curve", "# Y Curve"};
  inkListfor6Ink = plus(inkListfor4Ink, {"# LC Curve", "# LM Curve"});
  inkListfor7Ink = plus(inkListfor6Ink, {"# LK Curve"});
  inkListfor8Ink = plus(inkListfor7Ink, {"# LLK Curve"});
  // This list and the next have ten entries each and differ only in the last two, so length alone
  // could not tell them apart.
  inkListforPro10Ink = plus(inkListfor8Ink, {"# V Curve", "# MK Curve"});
  inkListfor10Ink = plus(inkListfor8Ink, {"# OR Curve", "# GR Curve"});
}

long VLN_Profile::inkCount() const {
  if (!inkList) return 8;
  const std::vector<std::string> r1800{"# MK Curve", "# C Curve", "# M Curve",  "# Y Curve",
                                       "# R Curve",  "# B Curve", "# PK Curve", "# GL Curve"};
  const std::vector<std::string> r1800Orange{"# MK Curve", "# C Curve",  "# M Curve",  "# Y Curve",
                                             "# R Curve",  "# OR Curve", "# PK Curve", "# GL Curve"};
  // The codes identify layouts and are not always channel counts: the list with code 12 has eight
  // entries.
  const std::pair<const std::vector<std::string>*, long> table[] = {
      {&inkListfor4Ink, 4},  {&inkListfor6Ink, 6},      {&inkListfor7Ink, 7}, {&inkListfor8Ink, 8},
      {&inkListfor10Ink, 10}, {&inkListforPro10Ink, 11}, {&r1800, 12},         {&r1800Orange, 13},
  };
  for (const auto& [list, code] : table)
    if (*inkList == *list) return code;
  return 8;
}

VLNInkProfileStruct VLN_Profile::asCodable() const {
  VLNInkProfileStruct codable;
  codable.profileName = profileName;
  codable.inkTypeDict = inkTypeDict;
  codable.encodedQuad = encodedQuad;
  codable.blendPresets = presets;
  for (const auto& component : inkComponents)
    if (component) codable.VLNInkComponents[component->name] = component->asCodable();
  return codable;
}

}  // namespace app
