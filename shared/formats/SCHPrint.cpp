/*
 * Maps the print settings between JSON and SCHPrint under the same member names both ways.
 * Initialisation is by position, and neighbours such as bits and inkType share a type, so swapping
 * two reads would still compile and put values in the wrong fields.
 */
#include "shared/formats/SCHPrint.hpp"

#include "shared/formats/JSONCoding.hpp"

namespace shared {

SCHPrint SCHPrint::fromJSON(const nlohmann::json& document, const std::string& path) {
  const json::ObjectReader in(document, path);
  return SCHPrint{
      in.optional<std::string>("resolution"), in.optional<std::int64_t>("bits"),
      in.optional<std::int64_t>("inkType"),   in.optional<std::string>("dropSizes"),
      in.optional<std::string>("dither"),     in.optional<std::string>("direction"),
      in.optional<std::int64_t>("passes"),
  };
}

nlohmann::json SCHPrint::toJSON(const std::string& path) const {
  json::ObjectWriter out(path);
  out.set("resolution", resolution);
  out.set("bits", bits);
  out.set("inkType", inkType);
  out.set("dropSizes", dropSizes);
  out.set("dither", dither);
  out.set("direction", direction);
  out.set("passes", passes);
  return out.take();
}

}  // namespace shared
