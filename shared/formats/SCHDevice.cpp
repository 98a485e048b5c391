/*
 * Converts the printer head record to and from JSON, one member per field. All three members are
 * optional, so {} decodes to an empty SCHDevice, which writes {} again.
 */
#include "shared/formats/SCHDevice.hpp"

#include "shared/formats/JSONCoding.hpp"

namespace shared {

SCHDevice SCHDevice::fromJSON(const nlohmann::json& document, const std::string& path) {
  const json::ObjectReader in(document, path);
  return SCHDevice{
      in.optional<std::string>("driver"),
      in.optional<std::int64_t>("channels"),
      in.optional<std::vector<std::string>>("inks"),
  };
}

nlohmann::json SCHDevice::toJSON(const std::string& path) const {
  json::ObjectWriter out(path);
  out.set("driver", driver);
  out.set("channels", channels);
  out.set("inks", inks);
  return out.take();
}

}  // namespace shared
