/*
 * Reads the profiles folder into a grouped, sorted list and describes the chosen file. reload
 * decodes the known file types into entries and rebuilds rows_, where heading rows and file rows
 * alternate by group; entryAt and rowOf translate between row numbers and files, and detail turns
 * an entry into the texts and curves to show. Toning profiles are the exception: they are listed
 * unread, and detail fetches their curves through preview. Two caches spare repeated reading,
 * decodedCache_ for reload and previewCache_ for preview, each checked against the file's present
 * state. Row numbers hold only until the next reload.
 */
#include "VelinorApp/ProfileLibrary/ProfileLibraryCatalog.hpp"

#include "VelinorApp/CurveMath/InkProfileCoding.hpp"
#include "platform/core/Dates.hpp"
#include "platform/core/DispatchGroup.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Text.hpp"
#include "shared/formats/SorvaneChromeProfileLibrary.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

#include <sys/stat.h>

namespace app {
namespace {

using Entry = ProfileLibraryCatalog::Entry;
using EntryKind = ProfileLibraryCatalog::EntryKind;
using json = nlohmann::json;

// What tells one state of a file from another without reading it; none
// when the file cannot be inspected.
std::optional<std::array<std::int64_t, 7>> fileStamp(const std::filesystem::path& file) {
  // Device and inode reveal a file swapped in under the same name. The change time reveals an edit
  // even when the modification time was set back, and the nanoseconds separate edits within one
  // second.
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return std::nullopt;
  return std::array<std::int64_t, 7>{static_cast<std::int64_t>(info.st_dev), static_cast<std::int64_t>(info.st_ino),
                                     static_cast<std::int64_t>(info.st_size), info.st_mtim.tv_sec,
                                     info.st_mtim.tv_nsec, info.st_ctim.tv_sec, info.st_ctim.tv_nsec};
}

std::optional<std::vector<std::uint8_t>> readBytes(const std::filesystem::path& file) {
  try {
    return platform::readFile(file, platform::fileKinds::profile);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The entry `make` builds from the file's bytes; none when the file cannot
// be read or decoded (the catalog leaves such files out silently).
template <class Make>
std::optional<Entry> decodedEntry(const std::filesystem::path& file, EntryKind kind, Make make) {
  const auto bytes = readBytes(file);
  if (!bytes) return std::nullopt;
  try {
    Entry entry;
    entry.url = file;
    // Set before make runs, so that make can still correct it from the contents, as
    // chromeProfileEntry does.
    entry.kind = kind;
    make(*bytes, entry);
    return entry;
  } catch (const std::exception&) {
    // Stops decoding errors here, because these functions run on worker threads; a half-filled
    // entry is dropped with them.
    return std::nullopt;
  }
}

// The extension does not tell the two preset kinds apart, so the entry starts as a correction and
// becomes a quad once the decoded file says so. sch is set on success, which detail relies on when
// it dereferences it.
std::optional<Entry> chromeProfileEntry(const std::filesystem::path& file) {
  return decodedEntry(file, EntryKind::schCorrection, [](const auto& bytes, Entry& entry) {
    entry.sch = shared::SorvaneChromeProfile::decode(bytes);
    if (entry.sch->kind == shared::SorvaneChromeProfile::Kind::quad) entry.kind = EntryKind::schQuad;
  });
}

std::optional<Entry> componentEntry(const std::filesystem::path& file) {
  return decodedEntry(file, EntryKind::component, [](const auto& bytes, Entry& entry) {
    const auto component = VLNInkComponent::fromJSON(json::parse(bytes));
    entry.componentQuad = component.quad;
    entry.componentInks = component.inkList;
    std::vector<shared::CIELab> labs;
    // Samples with fewer than three values are skipped and further values ignored, so positions in
    // the result need not match those in the file.
    for (const auto& sample : component.lab)
      if (sample.size() >= 3) labs.push_back({sample[0], sample[1], sample[2]});
    entry.componentLab = std::move(labs);
    entry.componentNotes = component.notes;
  });
}

// A listed process entry has sdn set, since a failed decode gives no entry; detail dereferences it
// without asking.
std::optional<Entry> processEntry(const std::filesystem::path& file) {
  return decodedEntry(file, EntryKind::sdnProcess, [](const auto& bytes, Entry& entry) {
    entry.sdn = shared::SDNProcessFile::decode(bytes);
  });
}

// Toning profiles are listed unread; their preview is read when shown.
std::optional<Entry> toningEntry(const std::filesystem::path& file) {
  Entry entry;
  entry.url = file;
  entry.kind = EntryKind::toningProfile;
  return entry;
}

// The preview's own view of a toning profile: "inkList" and the channels of
// the first of "inkComponents". A value of another type makes the file unreadable.
std::optional<ProfileLibraryCatalog::VLNPreview> decodePreview(const json& document) {
  if (!document.is_object()) return std::nullopt;
  ProfileLibraryCatalog::VLNPreview preview;
  // A missing or null list is accepted and leaves the ink names empty; any other type that is not
  // an array rejects the document.
  if (const auto list = document.find("inkList"); list != document.end() && !list->is_null()) {
    if (!list->is_array()) return std::nullopt;
    for (const auto& name : *list) {
      if (!name.is_string()) return std::nullopt;
      preview.inkList.push_back(name.get<std::string>());
    }
  }
  // Optional, so that "no component seen" stays distinct from "first component has no channels".
  std::optional<std::vector<std::vector<double>>> first;
  if (const auto components = document.find("inkComponents");
      components != document.end() && !components->is_null()) {
    if (!components->is_array()) return std::nullopt;
    // Components after the first are checked in full though their curves are not used, so one
    // malformed later component rejects the whole document.
    for (const auto& component : *components) {
      if (!component.is_object()) return std::nullopt;
      if (const auto name = component.find("name");
          name != component.end() && !name->is_null() && !name->is_string())
        return std::nullopt;
      const auto channels = component.find("channels");
      if (channels == component.end() || !channels->is_array()) return std::nullopt;
      std::vector<std::vector<double>> curves;
      for (const auto& channel : *channels) {
        if (!channel.is_array()) return std::nullopt;
        std::vector<double> values;
        for (const auto& v : channel) {
          if (!v.is_number()) return std::nullopt;
          values.push_back(v.get<double>());
        }
        curves.push_back(std::move(values));
      }
      if (!first) first = std::move(curves);
    }
  }
  if (first) {
    // A first component without channels ends in no preview; the editor's own form below is not
    // tried.
    if (first->empty()) return std::nullopt;
    preview.kChannels = std::move(*first);
    return preview;
  }
  // The toning editor's own files keep their components by name under
  // "VLNInkComponents"; the first name by bytes stands for the K component.
  if (const auto stored = document.find("VLNInkComponents");
      stored != document.end() && stored->is_object() && !stored->empty()) {
    try {
      const auto profile = VLNInkProfileStruct::fromJSON(document);
      // begin() needs a component to point at, which is why an empty "VLNInkComponents" was ruled
      // out above.
      const auto& component = profile.VLNInkComponents.begin()->second;
      if (component.quad.empty()) return std::nullopt;
      // The ink names come from the component itself here, not from the document's "inkList".
      return ProfileLibraryCatalog::VLNPreview{component.inkList, component.quad};
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// Blank lines are dropped before the separator is added, so "A", "", "B" join as A and B with one
// dot between them.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) {
    if (line.empty()) continue;
    if (!text.empty()) text += "  \u00B7  ";
    text += line;
  }
  return text;
}

void addIfPresent(std::vector<std::string>& lines, const std::optional<std::string>& value) {
  if (value && !value->empty()) lines.push_back(*value);
}

}  // namespace

// Only the last extension goes: "Baryta.v2.sch" shows as "Baryta.v2".
std::string ProfileLibraryCatalog::Entry::displayName() const { return url.stem().string(); }

bool ProfileLibraryCatalog::canUseInLayout(const Entry& entry) {
  return (entry.kind == EntryKind::schQuad || entry.kind == EntryKind::schCorrection) && entry.sch.has_value();
}

void ProfileLibraryCatalog::reload() {
  std::vector<std::filesystem::path> listed;
  if (const auto folder = shared::SorvaneChromeProfileLibrary::profilesFolder()) {
    try {
      listed = platform::listDirectory(*folder, true);
    } catch (const std::exception&) {
      // A folder that cannot be listed gives an empty library instead of an error, and the decoded
      // entries kept so far go with it.
      listed.clear();
    }
  }

  // One listing serves the chrome profiles and the folder scan alike. Files
  // unchanged since the last reload keep their entries; the others are
  // decoded side by side on the worker pool. reload still returns only when
  // every file was read, and the entries keep the listing's order.
  std::vector<std::optional<Entry>> decoded(listed.size());
  std::map<std::filesystem::path, DecodedFile> kept;
  std::vector<std::pair<std::size_t, std::array<std::int64_t, 7>>> fresh;
  platform::DispatchGroup group;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    // Compared in lower case, so "A.SCH" is listed as well. Files with other extensions are passed
    // over.
    const std::string extension = platform::lowercased(listed[i].extension().string());
    std::optional<Entry> (*decode)(const std::filesystem::path&) = nullptr;
    if (extension == ".sch") decode = chromeProfileEntry;
    else if (extension == ".vlnc") decode = componentEntry;
    else if (extension == ".sdn") decode = processEntry;
    else if (extension == ".vln") decode = toningEntry;
    if (!decode) continue;
    // Taken before the file is read: if the file changes during decoding, the older stamp is
    // stored and the next reload reads it again. Toning entries need no stamp, as nothing is read
    // for them.
    const auto stamp = decode != toningEntry ? fileStamp(listed[i]) : std::nullopt;
    if (stamp) {
      const auto cached = decodedCache_.find(listed[i]);
      if (cached != decodedCache_.end() && cached->second.stamp == *stamp) {
        // A copy, because the slot's entry is moved into the rows later while the cache must keep
        // its own.
        decoded[i] = cached->second.entry;
        // Moves the cache node over without copying the entry. What stays behind in decodedCache_
        // belongs to vanished or changed files and is dropped when kept replaces it.
        kept.insert(decodedCache_.extract(cached));
        continue;
      }
      fresh.emplace_back(i, *stamp);
    }
    // The lambda holds references to two locals, so the wait below must come before reload leaves
    // or reads a slot; i and decode are copied because they change with each turn of the loop.
    group.async(platform::DispatchQueue::global(platform::QoS::userInitiated),
                [&decoded, &listed, i, decode] { decoded[i] = decode(listed[i]); });
  }
  group.wait();
  // Failed decodes are stored too, as an empty entry, so a broken file is not read again until its
  // stamp changes. This must happen before the entries are moved out below.
  for (const auto& [i, stamp] : fresh) kept[listed[i]] = DecodedFile{stamp, decoded[i]};
  decodedCache_ = std::move(kept);

  std::map<std::string, std::vector<Entry>> presetsByPrinter;
  std::vector<Entry> toning, processes, components;
  for (auto& entry : decoded) {
    if (!entry) continue;
    switch (entry->kind) {
      case EntryKind::schQuad:
      case EntryKind::schCorrection: {
        const auto& printer = entry->sch->printer;
        // Presets with an absent or empty printer name share one group.
        const std::string key = printer && !printer->empty() ? *printer : noPrinterKey;
        presetsByPrinter[key].push_back(std::move(*entry));
        break;
      }
      case EntryKind::toningProfile: toning.push_back(std::move(*entry)); break;
      case EntryKind::component: components.push_back(std::move(*entry)); break;
      case EntryKind::sdnProcess: processes.push_back(std::move(*entry)); break;
    }
  }

  // Sorts pointers paired with ready-made names, so a name is built once per entry and the large
  // entries move only once, at the end. The pointers stay valid because the vector is not touched
  // until then. Equal names keep the listing's order.
  const auto byName = [&](std::vector<Entry>& entries) {
    std::vector<std::pair<std::string, Entry*>> keyed;
    for (auto& entry : entries) keyed.emplace_back(entry.displayName(), &entry);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&](const auto& a, const auto& b) { return order_.compare(a.first, b.first) < 0; });
    std::vector<Entry> sorted;
    for (auto& [name, entry] : keyed) sorted.push_back(std::move(*entry));
    entries = std::move(sorted);
  };

  std::vector<std::string> printers;
  for (const auto& [key, entries] : presetsByPrinter) printers.push_back(key);
  std::stable_sort(printers.begin(), printers.end(), [&](const std::string& a, const std::string& b) {
    const bool aLast = a == noPrinterKey, bLast = b == noPrinterKey;
    // Puts the group without a printer last: against any named printer it is never the smaller
    // one. Two named printers fall through to the ordinary comparison.
    if (aLast != bLast) return bLast;
    return order_.compare(a, b) < 0;
  });

  std::vector<Row> rows;
  const auto addGroup = [&](const std::string& title, std::vector<Entry>& entries) {
    // A group without files gets no heading either.
    if (entries.empty()) return;
    byName(entries);
    // A heading row has a title and no entry; a file row has an entry and an empty title. entryAt
    // and rowOf tell them apart by the entry.
    rows.push_back({title, std::nullopt});
    for (auto& entry : entries) rows.push_back({"", std::move(entry)});
  };
  addGroup("V3 Toning Profiles", toning);
  for (const auto& printer : printers) addGroup("Toner Presets \u2014 " + printer, presetsByPrinter[printer]);
  addGroup("Linearization Processes (.sdn)", processes);
  addGroup("Components (.vlnc)", components);
  rows_ = std::move(rows);
}

// Gives none for a heading as well as for a row out of range, such as -1 for no selection. The
// entry is a copy and outlives a reload.
std::optional<ProfileLibraryCatalog::Entry> ProfileLibraryCatalog::entryAt(std::ptrdiff_t row) const {
  if (row < 0 || row >= static_cast<std::ptrdiff_t>(rows_.size())) return std::nullopt;
  return rows_[static_cast<std::size_t>(row)].entry;
}

// Lets a selection be found again after reload has moved the rows. Paths are compared as written,
// so the file must be named the way the listing named it.
std::optional<std::ptrdiff_t> ProfileLibraryCatalog::rowOf(const std::filesystem::path& file) const {
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].entry && rows_[i].entry->url == file) return static_cast<std::ptrdiff_t>(i);
  return std::nullopt;
}

std::optional<ProfileLibraryCatalog::VLNPreview> ProfileLibraryCatalog::preview(const std::filesystem::path& file) {
  // Read before the contents, so a change in between leaves an outdated date in the cache and the
  // next call reads the file again. Without attributes the cache is neither trusted nor filled.
  std::optional<platform::FileAttributes> attributes;
  try {
    attributes = platform::fileAttributes(file);
  } catch (const std::exception&) {
  }
  if (const auto cached = previewCache_.find(file); cached != previewCache_.end()) {
    if (attributes && attributes->size == cached->second.size &&
        attributes->modificationDate == cached->second.modified)
      return cached->second.preview;
    // The outdated preview goes before the new read, so a read that fails cannot leave it behind.
    previewCache_.erase(cached);
  }
  const auto bytes = readBytes(file);
  if (!bytes) return std::nullopt;
  std::optional<VLNPreview> preview;
  try {
    preview = decodePreview(json::parse(*bytes));
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // Only successful previews are kept, so a file without one is read again next time.
  if (preview && attributes) previewCache_[file] = {attributes->size, attributes->modificationDate, *preview};
  return preview;
}

ProfileLibraryCatalog::Detail ProfileLibraryCatalog::detail(const std::optional<Entry>& selected) {
  Detail detail;
  if (!selected) {
    // An empty library gets its own text; otherwise the list has rows and none is chosen.
    detail.kind = rows_.empty() ? emptyLibraryText : "No selection";
    return detail;
  }
  const Entry& entry = *selected;
  detail.name = entry.displayName();
  detail.useInLayoutEnabled = canUseInLayout(entry);
  detail.fileActionsEnabled = true;
  std::vector<std::string> lines;
  switch (entry.kind) {
    case EntryKind::toningProfile: {
      detail.kind = "V3 toning profile";
      // A failure here costs only the date line; the rest of the detail is still filled.
      try {
        lines.push_back("modified " +
                        platform::formatDate(platform::fileAttributes(entry.url).modificationDate, "yyyy-MM-dd HH:mm"));
      } catch (const std::exception&) {
      }
      // Without a preview the channel line and curves are left out, but the entry keeps its name,
      // its hint and its file actions.
      if (const auto shown = preview(entry.url)) {
        lines.push_back(std::to_string(shown->inkList.size()) + "-channel \u00B7 K component shown");
        detail.quad = shown->kChannels;
        detail.quadInks = shown->inkList;
      }
      detail.notes = "Open from the Advanced Toning screen to blend and print.";
      break;
    }
    case EntryKind::schQuad:
    case EntryKind::schCorrection: {
      detail.kind = entry.kind == EntryKind::schQuad ? "Toner preset \u2014 QTR quad" : "Toner preset \u2014 correction";
      const auto& sch = *entry.sch;
      addIfPresent(lines, sch.printer);
      addIfPresent(lines, sch.createdISO8601);
      lines.push_back("from " + sch.profileName);
      if (sch.curveName) lines.push_back("curve \u201C" + *sch.curveName + "\u201D");
      detail.notes = sch.notes.value_or("");
      detail.labs = sch.softProofLab;
      // Quad curves take precedence, and the correction curve is used only when there are none, so
      // the two are never filled together. A quad without ink names gets an empty name list.
      if (sch.quadCurves && !sch.quadCurves->empty()) {
        detail.quad = *sch.quadCurves;
        detail.quadInks = sch.inkList.value_or(std::vector<std::string>{});
      } else {
        detail.correction = sch.correctionCurve.value_or(std::vector<double>{});
      }
      break;
    }
    case EntryKind::component: {
      detail.kind = "Component (.vlnc)";
      // A component without a quad counts as 0 channels.
      lines.push_back(std::to_string(entry.componentQuad ? entry.componentQuad->size() : 0) + " ink channels");
      detail.notes = entry.componentNotes.value_or("");
      detail.labs = entry.componentLab.value_or(std::vector<shared::CIELab>{});
      detail.quad = entry.componentQuad.value_or(std::vector<std::vector<double>>{});
      detail.quadInks = entry.componentInks.value_or(std::vector<std::string>{});
      break;
    }
    case EntryKind::sdnProcess: {
      detail.kind = "Linearization process (.sdn)";
      const auto& sdn = *entry.sdn;
      addIfPresent(lines, sdn.printer);
      addIfPresent(lines, sdn.paper);
      addIfPresent(lines, sdn.createdISO8601);
      if (sdn.sourceFileName && !sdn.sourceFileName->empty()) lines.push_back("from " + *sdn.sourceFileName);
      // The hint appears only when the file has no notes at all; notes that are present but empty
      // stay empty.
      detail.notes = sdn.notes ? *sdn.notes : "Open in the linearization screen to continue editing.";
      detail.labs = sdn.targetCIELab.value_or(std::vector<shared::CIELab>{});
      detail.correction = sdn.correctionCurveArray.value_or(std::vector<double>{});
      break;
    }
  }
  // Optional texts may still be blank at this point; joined leaves those out of the summary.
  detail.summary = joined(lines);
  return detail;
}

}  // namespace app
