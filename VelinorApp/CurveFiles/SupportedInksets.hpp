/*
 * Holds the ink-set names for several printer groups as default-initialised lists, so each
 * instance starts with its own full copy. "Custom" closes every list.
 */
#pragma once
// The ink-set names the curve-creation windows offer in their pop-up menus.
#include <string>
#include <vector>

namespace app {

struct SupportedInksets {
  std::vector<std::string> inksetNames{"UCK3",       "PSeriesK3",  "PSeriesPro10", "K5+CMY",    "K5CarbonLcLm",
                                       "PiezoProK4", "PiezoProK5", "CCProHDMK3",   "Custom"};
  std::vector<std::string> standardK3Printers{"UCK3",       "PSeriesK3",  "K5+CMY", "K5CarbonLcLm",
                                              "PiezoProK4", "CCProHDMK3", "Custom"};
  std::vector<std::string> pro10{"PSeriesPro10", "PiezoProK4", "PiezoProK5", "Custom"};
  // The names of standardK3Printers plus "PiezoProK5".
  std::vector<std::string> pSeries50009000{"UCK3",       "PSeriesK3",  "K5+CMY",     "K5CarbonLcLm",
                                           "PiezoProK4", "PiezoProK5", "CCProHDMK3", "Custom"};
  std::vector<std::string> pSeries40008000{"PSeriesK3", "K5+CMY", "K5CarbonLcLm", "PiezoProK4", "CCProHDMK3", "Custom"};
  // "UCK2" occurs in this list alone; inksetNames is therefore not the union of the others.
  std::vector<std::string> UCK2{"UCK2", "PiezoProK4", "Custom"};
};

}  // namespace app
