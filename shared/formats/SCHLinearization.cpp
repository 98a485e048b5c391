/*
 * Carries the linearization record between JSON and its struct by way of ObjectReader and
 * ObjectWriter. The braces fill the fields by position, so the reads must keep the order of the
 * declaration. The lengths of the lists are not compared.
 */
#include "shared/formats/SCHLinearization.hpp"

#include "shared/formats/JSONCoding.hpp"

namespace shared {

using Labs = std::vector<CIELab>;

SCHLinearization SCHLinearization::fromJSON(const nlohmann::json& document, const std::string& path) {
  const json::ObjectReader in(document, path);
  return SCHLinearization{
      in.optional<std::int64_t>("iteration"), in.optional<std::vector<double>>("correction"),
      in.optional<std::string>("correctionType"), in.optional<Labs>("measured"),
      in.optional<Labs>("target"),
  };
}

nlohmann::json SCHLinearization::toJSON(const std::string& path) const {
  json::ObjectWriter out(path);
  out.set("iteration", iteration);
  out.set("correction", correction);
  out.set("correctionType", correctionType);
  out.set("measured", measured);
  out.set("target", target);
  return out.take();
}

}  // namespace shared
