/*
 * Reads and writes one ink record as JSON: fromJSON insists on "ink" but lets "density" be absent,
 * and toJSON then leaves an absent density out.
 */
#include "shared/formats/SCHChannel.hpp"

#include "shared/formats/JSONCoding.hpp"

namespace shared {

SCHChannel SCHChannel::fromJSON(const nlohmann::json& document, const std::string& path) {
  const json::ObjectReader in(document, path);
  return SCHChannel{in.required<std::string>("ink"), in.optional<double>("density")};
}

nlohmann::json SCHChannel::toJSON(const std::string& path) const {
  json::ObjectWriter out(path);
  out.set("ink", ink);
  out.set("density", density);
  return out.take();
}

}  // namespace shared
