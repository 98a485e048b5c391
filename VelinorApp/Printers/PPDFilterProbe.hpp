#pragma once
// What the installed queues' PPDs say before their first option group: the
// nickname, the raster filter of a known driver and whether a vendor
// colour-matching name is declared. The table of headers by nickname is
// built on first use and rebuilt when the PPD folder changes, when
// queuesChangedNotification is posted, or after forget().

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace app {

class PPDFilterProbe {
 public:
  enum class FilterKind { quadToneRIP, sorvaneRIP, piezography, none };

  struct Header {
    std::optional<std::string> nickName;
    FilterKind kind = FilterKind::none;
    bool hasVendorColorMatchingName = false;
    friend bool operator==(const Header&, const Header&) = default;
  };
  using Table = std::map<std::string, Header>;

  // Posted (on any thread) by whoever adds, changes or removes a queue.
  static constexpr const char* queuesChangedNotification = "VLNPrintQueuesChangedNotification";
  // Posts it on the default notification center, on the calling thread.
  static void postQueuesChanged();

  // The first space-separated word that begins with a numeric character,
  // holds a "." and has only numerals and dots ("3.1.0").
  static std::optional<std::string> version(std::string_view text);
  // Reads up to the first "*OpenUI" line.
  static Header header(std::string_view text);
  // Never null; shared, read-only. Built under a lock so two first callers
  // get one table.
  static std::shared_ptr<const Table> headersByNickName();

  // The filter of the installed PPD with that nickname; none without one.
  static FilterKind filterKind(const std::string& nickName);
  static bool hasVendorColorMatchingName(const std::string& nickName);
  // Reads the PPDs again on the next question.
  static void forget();
};

}  // namespace app
