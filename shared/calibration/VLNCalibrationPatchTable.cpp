/*
 * Builds tables of measured patches, merges them and moves them to and from JSON. A table starts
 * from a target read or from a list of Lab values matched to the reference by grid position; both
 * paths give single-shot entries through one helper. Merging takes finished tables, pairs their
 * entries by patch id and yields a new table, leaving the inputs untouched. The JSON writer and
 * reader must agree on keys, role and source texts and the date form, so a change to one needs the
 * matching change in the other.
 */
#include "shared/calibration/VLNCalibrationPatchTable.hpp"

#include "platform/core/Numbers.hpp"
#include "shared/calibration/CalibrationJSON.hpp"
#include "shared/calibration/VLNCalibrationStatistics.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

namespace shared {
namespace {

using platform::DecodingError;
namespace cj = calibrationjson;

// ISO 8601 internet date-time in UTC with whole seconds: 2025-03-14T09:26:53Z.
std::string iso8601(VLNCalibrationPatchTable::Clock::time_point t) {
  using namespace std::chrono;
  // Both steps round down, so times before 1970 still give a time of day between 00:00:00 and
  // 23:59:59. Fractions of a second are dropped: a table that is written and read back can hold a
  // slightly earlier capturedAt and then compare unequal to the original.
  const auto secs = floor<seconds>(t);
  const auto day = floor<days>(secs);
  const year_month_day ymd(day);
  const hh_mm_ss hms(secs - day);
  return fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}Z", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), hms.hours().count(),
                     hms.minutes().count(), static_cast<long long>(hms.seconds().count()));
}

// The same form back, with "Z" or a "+hh:mm"/"-hh:mm" offset; no fractions.
std::optional<VLNCalibrationPatchTable::Clock::time_point> parseISO8601(const std::string& s) {
  using namespace std::chrono;
  // Reads n decimal digits from a fixed position. Gives none if the text ends first or if another
  // character, a sign or a space included, stands there.
  auto digits = [&](std::size_t at, std::size_t n) -> std::optional<int> {
    if (at + n > s.size()) return std::nullopt;
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      if (s[i] < '0' || s[i] > '9') return std::nullopt;
      v = v * 10 + (s[i] - '0');
    }
    return v;
  };
  // The shortest accepted form has 20 characters. The length check must come first, because the
  // tests after it index the string directly, up to position 19 for the Z or the sign.
  if (s.size() < 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':')
    return std::nullopt;
  const auto Y = digits(0, 4), M = digits(5, 2), D = digits(8, 2), h = digits(11, 2), m = digits(14, 2),
             sec = digits(17, 2);
  // A leap second written as 60 is refused. Month and day are left to the calendar check below,
  // which turns down 2025-02-30 or month 13.
  if (!Y || !M || !D || !h || !m || !sec || *h > 23 || *m > 59 || *sec > 59) return std::nullopt;
  const year_month_day ymd{year(*Y), month(static_cast<unsigned>(*M)), day(static_cast<unsigned>(*D))};
  if (!ymd.ok()) return std::nullopt;
  int offsetMinutes = 0;
  if (s.size() == 20 && s[19] == 'Z') {
  } else if (s.size() == 25 && (s[19] == '+' || s[19] == '-') && s[22] == ':') {
    const auto oh = digits(20, 2), om = digits(23, 2);
    if (!oh || !om || *oh > 23 || *om > 59) return std::nullopt;
    // The offset says how far local time is ahead of UTC, so it is subtracted at the end:
    // 10:26:53+01:00 gives 60 minutes and becomes 09:26:53 UTC. The date follows by itself when
    // this crosses midnight.
    offsetMinutes = (*oh * 60 + *om) * (s[19] == '-' ? -1 : 1);
  } else {
    return std::nullopt;
  }
  const auto local = sys_days(ymd) + hours(*h) + minutes(*m) + seconds(*sec);
  return time_point_cast<VLNCalibrationPatchTable::Clock::duration>(local - minutes(offsetMinutes));
}

// Takes identity, role and nominal values from the patch and leaves the spread at 0 and the shot
// count at 1, the defaults for one capture.
VLNCalibrationPatchTable::Entry entryFromPatch(const VLNCalibrationPatch& p, CIELab lab, std::vector<double> rgb) {
  return VLNCalibrationPatchTable::Entry(p.id, p.row, p.col, p.role, p.percent, p.dv8, lab, std::move(rgb));
}

[[noreturn]] void notFinite(const std::string& what) {
  throw platform::Error("The measurement cannot be written: " + what + " is not a finite number.");
}

// Hands the value back so that the check can sit inside the JSON initializer lists.
double finite(double v, const std::string& what) {
  if (!std::isfinite(v)) notFinite(what);
  return v;
}

}  // namespace

// These words are stored in measurement files, so changing one makes files that carry the old word
// fail to load.
std::string textForm(VLNCalibrationPatchTable::Source source) {
  switch (source) {
    case VLNCalibrationPatchTable::Source::flatbedScan: return "flatbedScan";
    case VLNCalibrationPatchTable::Source::cameraStill: return "cameraStill";
    case VLNCalibrationPatchTable::Source::merged: return "merged";
    case VLNCalibrationPatchTable::Source::spectrophotometer: return "spectrophotometer";
  }
  return "spectrophotometer";
}

std::optional<VLNCalibrationPatchTable::Source> patchTableSourceFromText(std::string_view text) {
  using S = VLNCalibrationPatchTable::Source;
  // A new source must be added to this list as well as to textForm; otherwise it can be written to
  // a file but not read back.
  for (S s : {S::flatbedScan, S::cameraStill, S::merged, S::spectrophotometer})
    if (textForm(s) == text) return s;
  return std::nullopt;
}

VLNCalibrationPatchTable::LoadError::LoadError(std::int64_t found, std::int64_t supported)
    : platform::Error(fmt::format("This measurement file was written by a newer version (format {}; this build "
                                  "reads {}). Update the app to open it.",
                                  found, supported)),
      found(found), supported(supported) {}

// The names go into the fields as well as the message, so a caller can use them without parsing
// text. The constructor is private, so outside code gets these errors from the factories, which
// keep kind and message paired.
VLNCalibrationPatchTable::MergeError VLNCalibrationPatchTable::MergeError::mismatchedTargets(
    const std::string& firstName, const std::string& otherName) {
  MergeError e(Kind::mismatchedTargets, "These captures are of different targets (\"" + firstName + "\" and \"" +
                                            otherName + "\") and cannot be merged.");
  e.firstName = firstName;
  e.otherName = otherName;
  return e;
}

VLNCalibrationPatchTable::MergeError VLNCalibrationPatchTable::MergeError::nothingToMerge() {
  return MergeError(Kind::nothingToMerge, "No measurements to merge.");
}

VLNCalibrationPatchTable::MergeError VLNCalibrationPatchTable::MergeError::mismatchedPatchSets() {
  return MergeError(Kind::mismatchedPatchSets, "These captures do not cover the same patches and cannot be merged.");
}

// The message gives the found count first, while the parameters take the expected count first.
// Both are plain integers, so swapped arguments would still compile.
VLNCalibrationPatchTable::SampleOrderError VLNCalibrationPatchTable::SampleOrderError::wrongCount(std::int64_t expected,
                                                                                                  std::int64_t found) {
  SampleOrderError e(Kind::wrongCount, fmt::format("This measurement covers {} patches; the target has {}. It may be "
                                                   "a measurement of a different chart.",
                                                   found, expected));
  e.expected = expected;
  e.found = found;
  return e;
}

VLNCalibrationPatchTable::SampleOrderError VLNCalibrationPatchTable::SampleOrderError::inconsistentReference() {
  return SampleOrderError(Kind::inconsistentReference,
                          "The target's reference does not give every grid cell exactly one patch, so measurements "
                          "in sample order cannot be matched to it.");
}

VLNCalibrationPatchTable::VLNCalibrationPatchTable(std::string targetName, std::int64_t targetVersion,
                                                   std::int64_t referenceFormatVersion, Source source,
                                                   Clock::time_point capturedAt, std::int64_t shotCount,
                                                   std::vector<std::string> notes, std::vector<Entry> entries,
                                                   std::int64_t formatVersion)
    : formatVersion(formatVersion), targetName(std::move(targetName)), targetVersion(targetVersion),
      referenceFormatVersion(referenceFormatVersion), source(source), capturedAt(capturedAt), shotCount(shotCount),
      notes(std::move(notes)), entries(std::move(entries)) {}

VLNCalibrationPatchTable VLNCalibrationPatchTable::fromReadResult(const VLNCalibrationTargetReadResult& readResult,
                                                                  Source source, Clock::time_point capturedAt,
                                                                  std::int64_t targetVersion,
                                                                  std::int64_t referenceFormatVersion,
                                                                  const std::vector<std::string>& extraNotes) {
  std::vector<std::string> notes = readResult.warnings;
  notes.insert(notes.end(), extraNotes.begin(), extraNotes.end());
  std::vector<Entry> entries;
  entries.reserve(readResult.patches.size());
  // Entries keep the order of the read's patches; unlike in fromSampleIDOrderedLab, nothing is
  // sorted by id.
  for (const auto& m : readResult.patches) entries.push_back(entryFromPatch(m.patch, m.lab, m.rgb));
  return VLNCalibrationPatchTable(readResult.targetName, targetVersion, referenceFormatVersion, source, capturedAt, 1,
                                  std::move(notes), std::move(entries));
}

VLNCalibrationPatchTable VLNCalibrationPatchTable::fromSampleIDOrderedLab(
    const std::vector<CIELab>& lab, const VLNCalibrationTargetReference& reference, Source source,
    Clock::time_point capturedAt, const std::vector<std::string>& notes) {
  const auto n = static_cast<std::int64_t>(lab.size());
  // Checked before the cells are matched, so a chart of another size is reported by its patch
  // count.
  if (n != reference.patchCount()) throw SampleOrderError::wrongCount(reference.patchCount(), n);
  // Maps each grid cell to its patch. The pointers refer into reference.patches, which outlives
  // this local map. A second patch for the same cell makes emplace report false, and the reference
  // is rejected.
  std::unordered_map<VLNCalibrationTargetReference::GridPosition, const VLNCalibrationPatch*> byCell;
  for (const auto& p : reference.patches)
    if (!byCell.emplace(VLNCalibrationTargetReference::GridPosition{p.row, p.col}, &p).second)
      throw SampleOrderError::inconsistentReference();
  std::vector<Entry> entries;
  if (n > 0) {
    // Keeps the division and remainder below from running with zero columns. With no samples this
    // whole step is skipped and the table has no entries.
    if (reference.gridCols <= 0) throw SampleOrderError::inconsistentReference();
    entries.reserve(lab.size());
    for (std::int64_t i = 0; i < n; ++i) {
      // Sample i sits in row i / gridCols and column i % gridCols: with 18 columns, sample 20
      // belongs to row 1, column 2. The patch found there supplies the id, so ids need not follow
      // sample order.
      auto it = byCell.find({i / reference.gridCols, i % reference.gridCols});
      if (it == byCell.end()) throw SampleOrderError::wrongCount(reference.patchCount(), n);
      entries.push_back(entryFromPatch(*it->second, lab[static_cast<std::size_t>(i)], {}));
    }
  }
  // Samples arrive cell by cell, while patch ids can run differently, as around the ring of the
  // built-in target, so the entries are put into id order here.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
  // The reference carries no target version of its own; the built-in one is recorded.
  return VLNCalibrationPatchTable(reference.name, VLNCalTargetV1::builtInTargetVersion, reference.version, source,
                                  capturedAt, 1, notes, std::move(entries));
}

VLNCalibrationPatchTable VLNCalibrationPatchTable::merged(const std::vector<VLNCalibrationPatchTable>& tables,
                                                          Clock::time_point capturedAt) {
  if (tables.empty()) throw MergeError::nothingToMerge();
  // A lone table keeps its own source and capture time: it is not marked as merged, and the
  // capturedAt argument is not used.
  if (tables.size() == 1) return tables.front();
  const auto& first = tables.front();
  // Comparing each table with the first is enough, since equality with it makes them equal to one
  // another. referenceFormatVersion is not compared; the result takes the first table's.
  for (std::size_t t = 1; t < tables.size(); ++t)
    if (tables[t].targetName != first.targetName || tables[t].targetVersion != first.targetVersion)
      throw MergeError::mismatchedTargets(first.targetName, tables[t].targetName);
  // Sets ignore the order of entries, so tables that list the same patches in different orders can
  // still be merged.
  auto ids = [](const VLNCalibrationPatchTable& table) {
    std::set<std::int64_t> s;
    for (const auto& e : table.entries) s.insert(e.id);
    return s;
  };
  const auto firstIds = ids(first);
  for (std::size_t t = 1; t < tables.size(); ++t)
    if (ids(tables[t]) != firstIds) throw MergeError::mismatchedPatchSets();

  std::vector<Entry> sorted = first.entries;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
  // One id lookup per table, holding pointers into the input tables, which do not change during
  // the call. If an id occurs twice in a table, emplace keeps the first entry, the same one that
  // entry() returns.
  std::vector<std::unordered_map<std::int64_t, const Entry*>> firstById(tables.size());
  for (std::size_t t = 0; t < tables.size(); ++t)
    for (const auto& e : tables[t].entries) firstById[t].emplace(e.id, &e);

  std::vector<Entry> mergedEntries;
  mergedEntries.reserve(sorted.size());
  double largestSpread = 0;
  for (const auto& E : sorted) {
    std::vector<const Entry*> shots;
    // The lookup cannot fail, because all id sets were found equal above.
    for (std::size_t t = 0; t < tables.size(); ++t) shots.push_back(firstById[t].at(E.id));
    // Each coordinate gets its own median, so the merged colour need not equal that of a single
    // shot. For L values of 50, 51 and 58 the median is 51, so one stray shot has little pull.
    std::vector<double> L, a, b;
    for (const auto* s : shots) {
      L.push_back(s->lab.L);
      a.push_back(s->lab.a);
      b.push_back(s->lab.b);
    }
    std::vector<double> rgb(3, 0.0);
    for (std::size_t k = 0; k < 3; ++k) {
      std::vector<double> channel;
      // Only shots that carry this channel take part, so captures given as Lab do not affect the
      // others' median. A channel that no shot carries stays 0, and the merged rgb has three
      // values in every case.
      for (const auto* s : shots)
        if (s->rgb.size() > k) channel.push_back(s->rgb[k]);
      if (!channel.empty()) rgb[k] = VLNCalibrationStatistics::median(channel);
    }
    const double spreadL = VLNCalibrationStatistics::spread(L);
    largestSpread = std::max(largestSpread, spreadL);
    // Position, role and nominal values come from the first table. The entry's shotCount is the
    // number of tables, while the table's own count below adds up those of the inputs: merging a
    // 3-shot table with a 1-shot table gives 2 here and 4 there.
    mergedEntries.emplace_back(E.id, E.row, E.col, E.role, E.percent, E.dv8,
                               CIELab(VLNCalibrationStatistics::median(L), VLNCalibrationStatistics::median(a),
                                      VLNCalibrationStatistics::median(b)),
                               std::move(rgb), spreadL, static_cast<std::int64_t>(tables.size()));
  }
  std::vector<std::string> notes;
  std::int64_t shotCount = 0;
  for (const auto& t : tables) {
    // Notes stay in table order, repeats included.
    notes.insert(notes.end(), t.notes.begin(), t.notes.end());
    shotCount += t.shotCount;
  }
  // One note covers the whole merge and quotes the patch with the largest spread. The limit is
  // strict: a spread of exactly 4.0 adds no note.
  if (largestSpread > 4.0)
    notes.push_back(platform::formatC("Shots of the same patch disagree by up to %.1f L*. Check that the lighting and "
                                      "exposure were locked between captures.",
                                      largestSpread));
  return VLNCalibrationPatchTable(first.targetName, first.targetVersion, first.referenceFormatVersion, Source::merged,
                                  capturedAt, shotCount, std::move(notes), std::move(mergedEntries));
}

std::optional<VLNCalibrationPatchTable::Entry> VLNCalibrationPatchTable::entry(std::int64_t id) const {
  // A linear scan, so it does not depend on the entries being sorted. The caller gets a copy;
  // changing it leaves the table as it was.
  for (const auto& e : entries)
    if (e.id == id) return e;
  return std::nullopt;
}

std::vector<VLNCalibrationPatchTable::Entry> VLNCalibrationPatchTable::entriesRole(VLNCalibrationPatchRole role) const {
  std::vector<Entry> result;
  // The copies keep the table's order.
  for (const auto& e : entries)
    if (e.role == role) result.push_back(e);
  return result;
}

std::vector<std::uint8_t> VLNCalibrationPatchTable::jsonData() const {
  // Starts as an array rather than the default null, so a table without entries is written as [].
  // The rgb list below does the same for entries that came as Lab.
  nlohmann::json entryList = nlohmann::json::array();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    // Names the place in the error when a value is not finite, for example entries[3].lab.L.
    const std::string at = "entries[" + std::to_string(i) + "]";
    nlohmann::json rgbList = nlohmann::json::array();
    for (double v : e.rgb) rgbList.push_back(finite(v, at + ".rgb"));
    // The JSON library would write NaN or infinity as null, losing the number without an error, so
    // each floating-point value passes through finite first.
    entryList.push_back({{"col", e.col},
                         {"dv8", e.dv8},
                         {"id", e.id},
                         {"lab",
                          {{"L", finite(e.lab.L, at + ".lab.L")},
                           {"a", finite(e.lab.a, at + ".lab.a")},
                           {"b", finite(e.lab.b, at + ".lab.b")}}},
                         {"percent", finite(e.percent, at + ".percent")},
                         {"rgb", rgbList},
                         {"role", textForm(e.role)},
                         {"row", e.row},
                         {"shotCount", e.shotCount},
                         {"shotSpreadL", finite(e.shotSpreadL, at + ".shotSpreadL")}});
  }
  // The sorted keys come from the library's default object type, which is an ordered map, and not
  // from the order of this list.
  const nlohmann::json document{{"capturedAt", iso8601(capturedAt)},
                                {"entries", entryList},
                                {"formatVersion", formatVersion},
                                {"notes", notes},
                                {"referenceFormatVersion", referenceFormatVersion},
                                {"shotCount", shotCount},
                                {"source", textForm(source)},
                                {"targetName", targetName},
                                {"targetVersion", targetVersion}};
  const std::string text = document.dump(2);
  return {text.begin(), text.end()};
}

// Fills a default table field by field from the keys that jsonData writes and returns it only
// after the last check has passed. Each step passes along the path of its field, so that an error
// can say where decoding stopped.
VLNCalibrationPatchTable VLNCalibrationPatchTable::fromJsonData(const std::vector<std::uint8_t>& jsonData) {
  const nlohmann::json doc = cj::parse(jsonData);
  cj::expectObject(doc, "");
  VLNCalibrationPatchTable table;
  const std::string captured = cj::text(cj::required(doc, "capturedAt", ""), "capturedAt");
  const auto date = parseISO8601(captured);
  if (!date)
    throw DecodingError(DecodingError::Kind::dataCorrupted, "capturedAt",
                        "The value of \"capturedAt\" is not an ISO 8601 date: \"" + captured + "\".");
  table.capturedAt = *date;
  const auto& list = cj::array(cj::required(doc, "entries", ""), "entries");
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& item = list[i];
    const std::string at = cj::index("entries", i);
    cj::expectObject(item, at);
    Entry e;
    e.col = cj::integer(cj::required(item, "col", at), cj::join(at, "col"));
    e.dv8 = cj::integer(cj::required(item, "dv8", at), cj::join(at, "dv8"));
    e.id = cj::integer(cj::required(item, "id", at), cj::join(at, "id"));
    const auto& lab = cj::required(item, "lab", at);
    const std::string labAt = cj::join(at, "lab");
    cj::expectObject(lab, labAt);
    e.lab = CIELab(cj::number(cj::required(lab, "L", labAt), cj::join(labAt, "L")),
                   cj::number(cj::required(lab, "a", labAt), cj::join(labAt, "a")),
                   cj::number(cj::required(lab, "b", labAt), cj::join(labAt, "b")));
    e.percent = cj::number(cj::required(item, "percent", at), cj::join(at, "percent"));
    const auto& rgb = cj::array(cj::required(item, "rgb", at), cj::join(at, "rgb"));
    // The length is not fixed here: an empty list is valid and is what entries that came as Lab
    // are written with.
    for (std::size_t k = 0; k < rgb.size(); ++k) e.rgb.push_back(cj::number(rgb[k], cj::index(cj::join(at, "rgb"), k)));
    const std::string roleText = cj::text(cj::required(item, "role", at), cj::join(at, "role"));
    const auto role = patchRoleFromText(roleText);
    // An unknown role is an error; keeping the default, center, would put the patch into the wrong
    // group for entriesRole.
    if (!role)
      throw DecodingError(DecodingError::Kind::dataCorrupted, cj::join(at, "role"),
                          "The value of \"" + cj::join(at, "role") + "\" is not a known role: \"" + roleText + "\".");
    e.role = *role;
    e.row = cj::integer(cj::required(item, "row", at), cj::join(at, "row"));
    e.shotCount = cj::integer(cj::required(item, "shotCount", at), cj::join(at, "shotCount"));
    e.shotSpreadL = cj::number(cj::required(item, "shotSpreadL", at), cj::join(at, "shotSpreadL"));
    table.entries.push_back(std::move(e));
  }
  // The file's own number is kept in the table, and jsonData writes that number back.
  table.formatVersion = cj::integer(cj::required(doc, "formatVersion", ""), "formatVersion");
  const auto& notes = cj::array(cj::required(doc, "notes", ""), "notes");
  for (std::size_t i = 0; i < notes.size(); ++i) table.notes.push_back(cj::text(notes[i], cj::index("notes", i)));
  table.referenceFormatVersion = cj::integer(cj::required(doc, "referenceFormatVersion", ""), "referenceFormatVersion");
  table.shotCount = cj::integer(cj::required(doc, "shotCount", ""), "shotCount");
  const std::string sourceText = cj::text(cj::required(doc, "source", ""), "source");
  const auto source = patchTableSourceFromText(sourceText);
  if (!source)
    throw DecodingError(DecodingError::Kind::dataCorrupted, "source",
                        "The value of \"source\" is not a known source: \"" + sourceText + "\".");
  table.source = *source;
  table.targetName = cj::text(cj::required(doc, "targetName", ""), "targetName");
  table.targetVersion = cj::integer(cj::required(doc, "targetVersion", ""), "targetVersion");
  // Only a higher number is refused: with a current version of 1, a file that says 1 loads and one
  // that says 2 throws.
  if (table.formatVersion > currentFormatVersion) throw LoadError(table.formatVersion, currentFormatVersion);
  return table;
}

}  // namespace shared
