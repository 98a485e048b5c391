#pragma once
#include "shared/formats/SDNProcessFile.hpp"
#include "shared/formats/SorvaneChromeProfile.hpp"
#include "shared/formats/UnicodeText.hpp"
#include "shared/measurement/CIELab.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The profile library as plain data: every profile file of the profiles
// folder (toning profiles, chrome profiles grouped by printer, process files,
// ink components) in display order, and what the detail panel shows for one.
// The folder is the library; every reload reads it again. Main thread only.
class ProfileLibraryCatalog {
 public:
  enum class EntryKind { toningProfile, schQuad, schCorrection, component, sdnProcess };

  struct Entry {
    std::filesystem::path url;
    EntryKind kind = EntryKind::toningProfile;
    std::optional<shared::SorvaneChromeProfile> sch;
    std::optional<shared::SDNProcessFile> sdn;
    std::optional<std::vector<std::vector<double>>> componentQuad;
    std::optional<std::vector<std::string>> componentInks;
    std::optional<std::vector<shared::CIELab>> componentLab;
    std::optional<std::string> componentNotes;

    // The file name without its extension.
    std::string displayName() const;
  };

  // A heading (no entry) or a file.
  struct Row {
    std::string title;
    std::optional<Entry> entry;
    bool isGroup() const { return !entry.has_value(); }
  };

  // What the detail panel shows of a toning profile.
  struct VLNPreview {
    std::vector<std::string> inkList;
    std::vector<std::vector<double>> kChannels;
  };

  // The detail panel's texts and the data of its two views.
  struct Detail {
    std::string name;
    std::string kind;
    std::string summary;
    std::string notes;
    std::vector<shared::CIELab> labs;
    std::vector<double> correction;
    std::vector<std::vector<double>> quad;
    std::vector<std::string> quadInks;
    bool useInLayoutEnabled = false;
    // Export, Duplicate, Rename and Move to Trash need an entry.
    bool fileActionsEnabled = false;
  };

  static constexpr const char* noPrinterKey = "No printer assigned";
  static constexpr const char* emptyLibraryText =
      "Library is empty \u2014 save a preset from Advanced Toning or the linearization screen";

  ProfileLibraryCatalog() = default;

  // Reads the profiles folder again. Files that cannot be read or decoded are
  // left out silently; without a folder the list is empty.
  void reload();
  const std::vector<Row>& rows() const { return rows_; }
  // The entry of a row; none for a group row or an index outside the rows.
  std::optional<Entry> entryAt(std::ptrdiff_t row) const;
  // The row of the entry read from that file, or none.
  std::optional<std::ptrdiff_t> rowOf(const std::filesystem::path& file) const;

  // The panel for the selected entry, or the empty state for none.
  Detail detail(const std::optional<Entry>& selected);

  // The preview of a toning profile, or none. Kept while the file keeps its
  // size and modification date; a changed file is read again.
  std::optional<VLNPreview> preview(const std::filesystem::path& file);

  // Whether use in print layout applies: entries carrying a chrome profile.
  static bool canUseInLayout(const Entry& entry);

 private:
  struct CachedPreview {
    std::uintmax_t size;
    std::chrono::system_clock::time_point modified;
    VLNPreview preview;
  };

  // A file's entry as last decoded, kept while the file is the same one
  // (device and inode, so a file replaced whole counts as new) with the same
  // size, modification and change times, so a reload decodes only what changed.
  struct DecodedFile {
    std::array<std::int64_t, 7> stamp;
    std::optional<Entry> entry;
  };

  std::vector<Row> rows_;
  std::map<std::filesystem::path, CachedPreview> previewCache_;
  std::map<std::filesystem::path, DecodedFile> decodedCache_;
  // One collator for every sort of every reload.
  shared::unicode::LocalizedCaseInsensitiveOrder order_;
};

}  // namespace app
