/*
 * Converts a correction profile to and from JSON through the shared object reader and writer. Both
 * directions spell out the same keys, so a field added to one must be added to the other, or it is
 * lost between saving and loading.
 */
#include "VelinorApp/Sheets/TileProfile.hpp"

#include "VelinorApp/Sheets/SheetJSON.hpp"

namespace app {

TileProfile TileProfile::fromJSON(const nlohmann::json& json, const std::string& path) {
  const shared::json::ObjectReader r(json, path);
  TileProfile p;
  p.curve = r.required<std::vector<double>>("curve");
  p.name = r.required<std::string>("name");
  p.processKind = r.required<ProcessKind>("processKind");
  // These four may be missing: a profile with just the required keys still loads.
  p.ramps = r.optional<SoftProofRamps>("ramps");
  p.calibrationContext = r.optional<std::string>("calibrationContext");
  p.curveDomain = r.optional<CorrectionDomain>("curveDomain");
  p.sourceURL = r.optional<std::filesystem::path>("sourceURL");
  return p;
}

nlohmann::json TileProfile::toJSON(const std::string& path) const {
  shared::json::ObjectWriter w(path);
  w.set("curve", curve);
  w.set("name", name);
  w.set("processKind", processKind);
  w.set("ramps", ramps);
  w.set("calibrationContext", calibrationContext);
  w.set("curveDomain", curveDomain);
  w.set("sourceURL", sourceURL);
  return w.take();
}

}  // namespace app
