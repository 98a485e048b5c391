#pragma once
// The paper last set up for each printer and the paper last set up at all,
// kept in the user defaults under "SorvanePaperMemory.lastUsed" and
// "SorvanePaperMemory.byPrinter", so the layout window can offer it again.
// Nothing is reported: malformed defaults give no entry.
#include "platform/core/UserDefaults.hpp"
#include "platform/print/PrintInfo.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

class PaperMemory {
 public:
  struct Entry {
    std::string printerName;
    std::optional<std::string> paperName;
    std::optional<std::string> paperDisplayName;
    double portraitWidth = 0;   // the shorter side, points
    double portraitHeight = 0;  // the longer side
    bool isLandscape = false;
    std::optional<std::vector<std::uint8_t>> pageFormat;  // the print layer's page-format encoding

    // An entry dictionary: "printer" text and "width" and "height" numbers
    // are required; an optional key of the wrong type counts as missing.
    static std::optional<Entry> fromDictionary(const std::optional<nlohmann::json>& dictionary);
    nlohmann::json dictionary() const;

    // With a name on both: the same name, or names the print server takes
    // for one paper; else (no name on one, or a name it does not know) both
    // sides within 1 point.
    bool matches(const platform::PrintInfo& info) const;
    // The display name, else "8.5 × 11 in".
    std::string label() const;

    friend bool operator==(const Entry&, const Entry&) = default;
  };

  // Records the print information's printer and paper (nothing without a
  // printer name).
  static void record(const platform::PrintInfo& info,
                     platform::UserDefaults& defaults = platform::UserDefaults::standard());
  static std::optional<Entry> lastUsed(const platform::UserDefaults& defaults = platform::UserDefaults::standard());
  static std::optional<Entry> entry(const std::string& printer,
                                    const platform::UserDefaults& defaults = platform::UserDefaults::standard());

  // Sets the remembered printer too when asked and it still exists, then the
  // stored page format when it reproduces the paper, else the paper name,
  // portrait size and orientation.
  static void apply(const Entry& entry, platform::PrintInfo& info, bool includingPrinter);
  // The page format decoded and validated against the printer, copied into
  // the print information; false when the data is not a page format.
  static bool restorePageFormat(const std::vector<std::uint8_t>& data, platform::PrintInfo& info);
};

}  // namespace app
