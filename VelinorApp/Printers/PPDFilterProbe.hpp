#pragma once
#include <string>

namespace app {

// Facts of the installed queues' PPDs, keyed by their *NickName (spaces and
// double quotes trimmed), read through the print layer once per run.
class PPDFilterProbe {
 public:
  enum class FilterKind { none, quadToneRIP, sorvaneRIP, piezography };

  // The filter named by the *cupsFilter lines of the installed PPD with that
  // nickname; none without such a PPD.
  static FilterKind filterKind(const std::string& nickName);
  // Whether that PPD has a "*APCustomColorMatchingName" line before its first
  // "*OpenUI" line; false for an empty or unknown nickname.
  static bool hasVendorColorMatchingName(const std::string& nickName);
  // Reads the PPDs again on the next question.
  static void forget();
};

}  // namespace app
