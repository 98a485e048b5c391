#pragma once
#include "VelinorApp/Sheets/SheetGeometry.hpp"
#include "platform/image/Bitmap.hpp"
#include "platform/image/Image.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The decoded source images of a sheet, keyed by file. One cache per owner
// (a layout window shares its own with its sheet view and renderer). Each
// entry holds the lazy full image, a preview of at most maxPreviewDimension
// pixels on its longer side, header facts and a stamp of the file's size and
// modification time; an entry is current while the file keeps that stamp.
// Thread-safe: the table is touched only under its lock, never held while a
// file is decoded or examined.
class SourceImageCache {
 public:
  struct FileStamp {
    std::int64_t size = 0;
    std::chrono::system_clock::time_point modified;  // nanoseconds
    // None when the file's size or date cannot be read.
    static std::optional<FileStamp> current(const std::filesystem::path& url);
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
  };

  struct HeaderInfo {
    Size pixelSize;  // as displayed: quarter-turn orientations swap the sides
    std::optional<Size> sourceDPI;  // absent unless both are above 0 and at most 20000
    std::optional<std::string> colorModel;
    std::optional<std::string> embeddedProfileName;
  };

  struct Entry {
    platform::Image full;     // lazy, oriented, made opaque
    platform::Image preview;  // from the preview bitmap
    Size pixelSize;
    std::optional<Size> sourceDPI;
    // The preview's opaque RGBA8 pixels for the interface, shared by every
    // copy of the entry.
    std::shared_ptr<const platform::Bitmap> nsImage;
    std::optional<std::string> colorModel;
    std::optional<std::string> embeddedProfileName;
    bool isNeutral = false;  // every pixel of a 96 × 96 reduction gray within 3 levels
    std::optional<FileStamp> stamp;
    // The cache let the preview go for a copy of at most keptPreviewDimension
    // pixels (nsImage and preview alike); entry() and preload() decode the
    // file again for the whole preview.
    bool previewReduced = false;
  };

  using Entries = std::map<std::filesystem::path, Entry>;
  using Completion = std::function<void(const Entries&)>;

  static constexpr std::size_t defaultMaximumEntries = 300;
  static constexpr std::size_t defaultMaximumPreviewBytes = std::size_t{1} << 30;
  static constexpr double keptPreviewDimension = 160;

  // Every owner passes 1600. Past maximumEntries whole previews, or past
  // maximumPreviewBytes of their pixels, the least recently used are reduced
  // to keptPreviewDimension: an entry once decoded keeps its facts and a
  // small picture, so memory follows the bounds and not the number of files.
  // Decodes one file for the cache; throws std::bad_alloc when memory runs
  // short. A test seam: owners pass none and get decode's own.
  using Decoder = std::function<std::optional<Entry>(const std::filesystem::path& url, double maxPixelSize)>;
  explicit SourceImageCache(double maxPreviewDimension, std::size_t maximumEntries = defaultMaximumEntries,
                            std::size_t maximumPreviewBytes = defaultMaximumPreviewBytes, Decoder decoder = {});
  // Decodes still queued are abandoned and no completion runs afterwards.
  ~SourceImageCache();
  SourceImageCache(const SourceImageCache&) = delete;
  SourceImageCache& operator=(const SourceImageCache&) = delete;

  double maxPreviewDimension() const { return maxPreviewDimension_; }

  // The stored entry, without looking at the file.
  std::optional<Entry> cachedEntry(const std::filesystem::path& url) const;
  // The current entry, decoding on the calling thread when there is none or
  // the file changed; none when the file cannot be decoded (an older entry
  // then stays in the table).
  std::optional<Entry> entry(const std::filesystem::path& url);
  // Decodes what is missing or changed on the decode queue, then calls the
  // completion on the main queue with the requested entries the table holds
  // (also for an empty list). Returns at once.
  void preload(const std::vector<std::filesystem::path>& urls, Completion completion);
  // The URLs, in order, whose entry no longer matches the file: a changed
  // size or date, or a file that no longer exists. An entry without a stamp
  // and a file that cannot be examined are never stale.
  std::vector<std::filesystem::path> staleURLs(const std::vector<std::filesystem::path>& urls) const;
  // Drops the entries, then preloads them.
  void reload(const std::vector<std::filesystem::path>& urls, Completion completion);
  // A render pulls the pixels of the files' whole images, which would stay
  // with their entries: the entries of these files take fresh, lazy images
  // of their files, and freed memory goes back to the system. Decodes and
  // renders may run meanwhile.
  void releaseDecodedPixels(const std::vector<std::filesystem::path>& urls);
  // Whether the last decode of the file failed because memory ran short
  // rather than because of the file.
  bool ranShortOfMemory(const std::filesystem::path& url) const;

  // The header facts of a file without decoding its pixels; none when it is
  // not a readable image or is above the image limit.
  static std::optional<HeaderInfo> headerInfo(const std::filesystem::path& url);
  // Decodes one file; none when it cannot be.
  static std::optional<Entry> decode(const std::filesystem::path& url, double maxPixelSize);
  // The same entry with its preview reduced to keptPreviewDimension.
  static Entry reducedEntry(const Entry& entry);
  // The neutral test on a preview bitmap.
  static bool isNeutral(const platform::Bitmap& bitmap);

  struct State;

 private:
  // Throws std::bad_alloc, or an ImageError telling of a shortage, when
  // memory runs short; none when the file cannot be decoded.
  static std::optional<Entry> decodeFile(const std::filesystem::path& url, double maxPixelSize);
  static std::optional<Entry> decodeInto(const std::shared_ptr<State>& state, const std::filesystem::path& url,
                                         double maxPixelSize);
  double maxPreviewDimension_;
  std::shared_ptr<State> state_;
};

}  // namespace app
