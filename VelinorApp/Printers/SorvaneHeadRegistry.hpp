#pragma once
// The Epson printer models SorvaneRIP drives, their Gutenprint driver ids and
// the channel configurations the driver offers for each. Built in: it needs
// no installed driver. The rows' order and ids are read by other parts.

#include <string>
#include <vector>

namespace app {

class SorvaneHeadRegistry {
 public:
  struct Row {
    std::string driver;
    std::string printer;
    std::vector<std::string> configurations;  // "8:K,LK,LLK,C,LC,M,LM,Y"
  };

  struct Head {
    std::string driver;
    std::string printer;
    long long channels = 0;
    std::vector<std::string> codes;
    friend bool operator==(const Head&, const Head&) = default;
  };

  // 42 rows in their fixed order; built on first use.
  static const std::vector<Row>& table();

  static std::vector<Head> heads();
  static std::vector<Head> heads(const std::string& driver);
  // One head per driver id (the first that covers the codes), the test head
  // never, in table order.
  static std::vector<Head> printers(const std::vector<std::string>& covering);
  static bool covers(const std::vector<std::string>& channelCodes, const std::vector<std::string>& inkCodes);
  static std::string missingCodes(const std::vector<std::string>& channelCodes,
                                  const std::vector<std::string>& inkCodes);
  // The name of the first row with exactly that driver id, else empty.
  static std::string printerName(const std::string& driver);
};

}  // namespace app
