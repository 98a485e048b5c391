/*
 * Converts a chrome profile record to and from JSON. Bytes are parsed by decode and handed to
 * fromJSON, which first reads the members as optionals, then settles defaults and lets the
 * linearization block fill first-generation fields that are absent. Last, it derives a curve set
 * from the Gray input when none is stored. Because toJSON writes the fields as they then stand, a
 * value filled in while reading is written out like a stored one.
 */
#include "shared/formats/SorvaneChromeProfile.hpp"

#include "shared/formats/JSONCoding.hpp"

namespace shared {

using Labs = std::vector<CIELab>;
using Texts = std::vector<std::string>;

// The match is exact and case-sensitive, so "Quad" gives none. fromJSON turns that none into a
// decoding error.
std::optional<SorvaneChromeProfile::Kind> SorvaneChromeProfile::kindFromRawText(std::string_view text) {
  if (text == "quad") return Kind::quad;
  if (text == "correction") return Kind::correction;
  return std::nullopt;
}

// Every kind but quad comes out as "correction", so a new enumerator needs its own text here and
// in kindFromRawText to survive a round trip.
std::string SorvaneChromeProfile::rawText(Kind kind) { return kind == Kind::quad ? "quad" : "correction"; }

SorvaneChromeProfile SorvaneChromeProfile::decode(std::span<const std::uint8_t> bytes) {
  return fromJSON(json::parse(bytes.data(), bytes.size()));
}

SorvaneChromeProfile SorvaneChromeProfile::fromJSON(const nlohmann::json& document, const std::string& path) {
  const json::ObjectReader in(document, path);
  SorvaneChromeProfile p;
  // Read in this order so the first failure is always the same one.
  const auto version = in.optional<std::int64_t>("version");
  p.curveName = in.optional<std::string>("curveName");
  p.createdISO8601 = in.optional<std::string>("createdISO8601");
  p.printer = in.optional<std::string>("printer");
  p.paper = in.optional<std::string>("paper");
  p.notes = in.optional<std::string>("notes");
  p.quadCurves = in.optional<std::vector<Curve>>("quadCurves");
  p.inkList = in.optional<Texts>("inkList");
  p.correctionCurve = in.optional<Curve>("correctionCurve");
  p.correctionCurveType = in.optional<std::string>("correctionCurveType");
  p.measuredLab = in.optional<Labs>("measuredLab");
  p.format = in.optional<std::string>("format");
  p.name = in.optional<std::string>("name");
  p.mode = in.optional<std::string>("mode");
  p.device = in.optional<SCHDevice>("device");
  p.print = in.optional<SCHPrint>("print");
  p.inputs = in.optional<Inputs>("inputs");
  p.channels = in.optional<Channels>("channels");
  p.linearization = in.optional<SCHLinearization>("linearization");
  p.generator = in.optional<std::string>("generator");
  // Kept outside the record because p.profileName is a plain string and could not show whether the
  // member was present.
  const auto profileName = in.optional<std::string>("profileName");
  const auto kindText = in.optional<std::string>("kind");
  std::optional<Kind> kind;
  // An absent kind is inferred further down; a kind that is present but unknown is refused, never
  // inferred.
  if (kindText) {
    kind = kindFromRawText(*kindText);
    if (!kind) {
      const std::string kindPath = json::memberPath(path, "kind");
      throw platform::DecodingError(platform::DecodingError::Kind::dataCorrupted, kindPath,
                                    "The member \"" + kindPath + "\" is neither \"quad\" nor \"correction\".");
    }
  }
  const auto softProofLab = in.optional<Labs>("softProofLab");

  p.version = version.value_or(1);
  // A stored profileName wins even when it is empty; only an absent one falls back to name, and
  // then to "".
  p.profileName = profileName ? *profileName : p.name.value_or("");
  // A stored kind wins whatever curves are present. Otherwise the mere presence of quadCurves or
  // inputs means quad, even if the block is empty.
  p.kind = kind ? *kind : (p.quadCurves || p.inputs) ? Kind::quad : Kind::correction;
  const auto* lin = p.linearization ? &*p.linearization : nullptr;
  // A stored softProofLab, even an empty list, hides the linearization target.
  p.softProofLab = softProofLab ? *softProofLab : (lin && lin->target) ? *lin->target : Labs{};
  // Each of these three fields is filled on its own, so a stored curve can stand beside a type
  // taken from linearization.
  if (!p.correctionCurve && lin) p.correctionCurve = lin->correction;
  if (!p.correctionCurveType && lin) p.correctionCurveType = lin->correctionType;
  if (!p.measuredLab && lin) p.measuredLab = lin->measured;

  // Second-generation grayscale files carry their curves only per slot; give
  // readers of the first-generation fields the QuadToneRIP layout of them.
  if (!p.quadCurves && p.mode.value_or("grayscale") == "grayscale" && p.inputs && !p.inputs->empty()) {
    const auto gray = p.inputs->find("Gray");
    if (gray != p.inputs->end()) {
      const HeadCodes headCodes = p.device ? p.device->inks : std::nullopt;
      // Markers and curves are replaced together so that they keep matching one to one; an inkList
      // stored without quadCurves gives way here. With no layout, both stay as read.
      if (auto layout = quadToneRIPLayout(gray->second, headCodes)) {
        p.inkList = std::move(layout->markers);
        p.quadCurves = std::move(layout->curves);
      }
    }
  }
  return p;
}

nlohmann::json SorvaneChromeProfile::toJSON(const std::string& path) const {
  json::ObjectWriter out(path);
  out.set("version", version);
  out.set("profileName", profileName);
  out.set("curveName", curveName);
  out.set("createdISO8601", createdISO8601);
  out.set("printer", printer);
  out.set("paper", paper);
  out.set("notes", notes);
  out.set("kind", rawText(kind));
  out.set("quadCurves", quadCurves);
  out.set("inkList", inkList);
  out.set("correctionCurve", correctionCurve);
  out.set("correctionCurveType", correctionCurveType);
  out.set("softProofLab", softProofLab);
  out.set("measuredLab", measuredLab);
  out.set("format", format);
  out.set("name", name);
  out.set("mode", mode);
  out.set("device", device);
  out.set("print", print);
  out.set("inputs", inputs);
  out.set("channels", channels);
  out.set("linearization", linearization);
  out.set("generator", generator);
  return out.take();
}

}  // namespace shared
