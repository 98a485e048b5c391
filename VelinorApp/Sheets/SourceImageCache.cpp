#include "VelinorApp/Sheets/SourceImageCache.hpp"

#include "platform/core/DispatchQueue.hpp"
#include "platform/image/ImageContext.hpp"
#include "platform/image/ImageError.hpp"
#include "platform/image/ImageReader.hpp"

#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <list>
#include <mutex>
#include <set>

namespace app {

namespace fs = std::filesystem;
using platform::Bitmap;
using platform::Image;

namespace {

// How a file compares with an entry's stamp.
enum class FileCheck { unchanged, changed, unknown };

FileCheck check(const fs::path& url, const std::optional<SourceImageCache::FileStamp>& stamp) {
  if (!stamp) return FileCheck::unknown;
  struct stat info {};
  if (::stat(url.c_str(), &info) != 0) {
    // A deleted file must decode again (and fail) rather than keep showing
    // a preview that the render cannot use; an unexaminable one keeps it.
    return errno == ENOENT || errno == ENOTDIR ? FileCheck::changed : FileCheck::unknown;
  }
  const auto current = SourceImageCache::FileStamp::current(url);
  if (!current) return FileCheck::unknown;
  return *current == *stamp ? FileCheck::unchanged : FileCheck::changed;
}

bool isLayeredFormat(const fs::path& url) {
  std::string extension = url.extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return extension == "tif" || extension == "tiff" || extension == "psd";
}

// Opaque: layered formats keep their stored colours with alpha 1; the rest
// are composited over white.
Image opaque(const Image& image, bool layered) {
  if (layered) return image.colorMatrix({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 1});
  return image.composited(platform::RGBA{1, 1, 1, 1});
}

// The longer side at most maxPixelSize, in whole pixels, never enlarged.
Image reduced(const Image& image, double maxPixelSize) {
  const platform::Rect e = image.extent();
  const double longer = std::max(e.width, e.height);
  if (!(maxPixelSize > 0) || longer <= maxPixelSize) return image;
  const double s = maxPixelSize / longer;
  const double w = std::max(1.0, std::round(e.width * s)), h = std::max(1.0, std::round(e.height * s));
  return image.lanczosScaled(h / e.height, (w / e.width) / (h / e.height));
}

// The file's lazy, oriented, opaque image.
Image wholeImage(const fs::path& url, const platform::ImageHeader& header) {
  platform::ImageReadOptions oriented;
  oriented.applyOrientation = true;
  const Image full = platform::readImage(url, oriented);
  return header.hasAlpha ? opaque(full, isLayeredFormat(url)) : full;
}

SourceImageCache::HeaderInfo headerFacts(const platform::ImageHeader& h) {
  SourceImageCache::HeaderInfo info;
  const bool quarterTurn = h.orientation >= 5 && h.orientation <= 8;
  info.pixelSize = quarterTurn ? Size{static_cast<double>(h.pixelHeight), static_cast<double>(h.pixelWidth)}
                               : Size{static_cast<double>(h.pixelWidth), static_cast<double>(h.pixelHeight)};
  const double x = h.dpiX.value_or(0), y = h.dpiY.value_or(0);
  if (x > 0 && x <= 20000 && y > 0 && y <= 20000) info.sourceDPI = Size{x, y};
  if (!h.colorModel.empty()) info.colorModel = h.colorModel;
  info.embeddedProfileName = h.profileName;
  return info;
}

}  // namespace

std::optional<SourceImageCache::FileStamp> SourceImageCache::FileStamp::current(const fs::path& url) {
  struct stat info {};
  if (::stat(url.c_str(), &info) != 0) return std::nullopt;
  const auto since = std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
  return FileStamp{static_cast<std::int64_t>(info.st_size),
                   std::chrono::system_clock::time_point(
                       std::chrono::duration_cast<std::chrono::system_clock::duration>(since))};
}

// The table and the decode queue, shared with the work in flight so that a
// decode or merge still queued when the owner drops the cache finds them.
struct SourceImageCache::State {
  // A whole preview is listed by recency; one chosen to be reduced is off
  // the list while its small copy is made outside the lock.
  enum class Kind { whole, reducing, reduced };
  struct Slot {
    Entry entry;
    Kind kind = Kind::whole;
    std::list<fs::path>::iterator recency;
  };
  struct Victim {
    fs::path url;
    Entry entry;
  };

  State(std::size_t maximumEntries, std::size_t maximumBytes, Decoder decoder)
      : maximumEntries(std::max<std::size_t>(1, maximumEntries)),
        maximumBytes(maximumBytes),
        decoder(std::move(decoder)) {}

  static std::size_t bytesOf(const Entry& entry) { return entry.nsImage ? entry.nsImage->data.size() : 0; }

  std::optional<Entry> lookUp(const fs::path& url) {
    std::lock_guard guard(lock);
    const auto it = slots.find(url);
    if (it == slots.end()) return std::nullopt;
    if (it->second.kind == Kind::whole) recency.splice(recency.begin(), recency, it->second.recency);
    return it->second.entry;
  }

  // Keeps the stored whole entry when it describes the same file state; then
  // reduces the least recently used whole previews past the bounds.
  Entry store(const fs::path& url, Entry fresh) {
    Entry result;
    std::vector<Victim> victims;
    {
      std::lock_guard guard(lock);
      auto it = slots.find(url);
      if (it != slots.end() && it->second.kind == Kind::whole && it->second.entry.stamp == fresh.stamp) {
        recency.splice(recency.begin(), recency, it->second.recency);
        return it->second.entry;
      }
      if (it != slots.end()) unlist(it->second);
      else it = slots.emplace(url, Slot{}).first;
      it->second.entry = std::move(fresh);
      it->second.kind = Kind::whole;
      recency.push_front(url);
      it->second.recency = recency.begin();
      wholeBytes += bytesOf(it->second.entry);
      result = it->second.entry;
      while (recency.size() > 1 && (recency.size() > maximumEntries || wholeBytes > maximumBytes))
        victims.push_back(chooseVictim());
    }
    reduce(victims);
    return result;
  }

  // A fresh whole image for an entry still describing the file as stamped.
  void replaceWhole(const fs::path& url, const std::optional<FileStamp>& stamp, const Image& full) {
    std::lock_guard guard(lock);
    const auto it = slots.find(url);
    if (it != slots.end() && it->second.entry.stamp == stamp) it->second.entry.full = full;
  }

  std::optional<Entry> peek(const fs::path& url) {
    std::lock_guard guard(lock);
    const auto it = slots.find(url);
    return it == slots.end() ? std::nullopt : std::optional<Entry>(it->second.entry);
  }

  // After a shortage the whole previews are let go and the table keeps half
  // of what it held, so that the rest of the program has room again.
  void shedAfterShortage() {
    std::vector<Victim> victims;
    {
      std::lock_guard guard(lock);
      maximumBytes = std::min(maximumBytes, wholeBytes / 2);
      while (!recency.empty()) victims.push_back(chooseVictim());
    }
    reduce(victims);
  }

  void remove(const fs::path& url) {
    std::lock_guard guard(lock);
    const auto it = slots.find(url);
    if (it == slots.end()) return;
    unlist(it->second);
    slots.erase(it);
  }

  bool needsDecode(const fs::path& url) {
    const auto cached = lookUp(url);
    return !cached || cached->previewReduced || check(url, cached->stamp) == FileCheck::changed;
  }

  void noteShortage(const fs::path& url, bool shortOfMemory) {
    std::lock_guard guard(lock);
    if (shortOfMemory) ranShort.insert(url);
    else ranShort.erase(url);
  }

  const std::size_t maximumEntries;
  std::size_t maximumBytes;
  const Decoder decoder;
  mutable std::mutex lock;  // guards slots, recency, wholeBytes, maximumBytes and ranShort
  std::map<fs::path, Slot> slots;
  std::list<fs::path> recency;  // whole previews, most recently used first
  std::size_t wholeBytes = 0;
  std::set<fs::path> ranShort;
  std::atomic<bool> alive{true};
  platform::DispatchQueue decodeQueue{"com.marlecourt.vln.imagedecode", platform::QoS::userInitiated};

 private:
  void unlist(Slot& slot) {
    if (slot.kind != Kind::whole) return;
    recency.erase(slot.recency);
    wholeBytes -= std::min(wholeBytes, bytesOf(slot.entry));
  }

  // Under the lock: the least recently used whole preview, taken off the list.
  Victim chooseVictim() {
    const fs::path url = recency.back();
    Slot& slot = slots.at(url);
    unlist(slot);
    slot.kind = Kind::reducing;
    return {url, slot.entry};
  }

  // The small copies are made outside the lock; a slot given a new entry
  // meanwhile keeps it.
  void reduce(std::vector<Victim>& victims) {
    for (Victim& victim : victims) {
      Entry small = reducedEntry(victim.entry);
      victim.entry = Entry{};
      std::lock_guard guard(lock);
      const auto it = slots.find(victim.url);
      if (it != slots.end() && it->second.kind == Kind::reducing) {
        it->second.entry = std::move(small);
        it->second.kind = Kind::reduced;
      }
    }
  }
};

SourceImageCache::SourceImageCache(double maxPreviewDimension, std::size_t maximumEntries,
                                   std::size_t maximumPreviewBytes, Decoder decoder)
    : maxPreviewDimension_(maxPreviewDimension),
      state_(std::make_shared<State>(maximumEntries, maximumPreviewBytes, std::move(decoder))) {}

SourceImageCache::~SourceImageCache() { state_->alive = false; }

std::optional<SourceImageCache::Entry> SourceImageCache::cachedEntry(const fs::path& url) const {
  return state_->lookUp(url);
}

namespace {

bool tellsOfShortage(const std::string& message) {
  return message.find("out of memory") != std::string::npos || message.find("not enough memory") != std::string::npos;
}

}  // namespace

// A decode that ran short of memory is noted as such for the caller, which
// tells it apart from a file that cannot be read.
std::optional<SourceImageCache::Entry> SourceImageCache::decodeInto(const std::shared_ptr<State>& state,
                                                                    const fs::path& url, double maxPixelSize) {
  bool shortOfMemory = false;
  try {
    auto entry = state->decoder ? state->decoder(url, maxPixelSize) : decodeFile(url, maxPixelSize);
    state->noteShortage(url, false);
    if (entry) return state->store(url, std::move(*entry));
  } catch (const std::bad_alloc&) {
    shortOfMemory = true;
  } catch (const std::exception& error) {
    shortOfMemory = tellsOfShortage(error.what());
  }
  if (!shortOfMemory) {
    // The library does not always say so: a failure while the memory a
    // decode needs cannot be had is a shortage, not the file's fault.
    try {
      const auto side = static_cast<std::size_t>(std::min(maxPixelSize, 4096.0));
      std::unique_ptr<std::uint8_t[]> room(new std::uint8_t[side * side * 8]);
    } catch (const std::bad_alloc&) {
      shortOfMemory = true;
    }
  }
  if (shortOfMemory) {
    state->noteShortage(url, true);
    state->shedAfterShortage();
  }
  return std::nullopt;
}

std::optional<SourceImageCache::Entry> SourceImageCache::entry(const fs::path& url) {
  if (const auto cached = state_->lookUp(url);
      cached && !cached->previewReduced && check(url, cached->stamp) != FileCheck::changed)
    return cached;
  return decodeInto(state_, url, maxPreviewDimension_);
}

void SourceImageCache::preload(const std::vector<fs::path>& urls, Completion completion) {
  std::vector<fs::path> wanted;
  for (const fs::path& url : urls)
    if (state_->needsDecode(url)) wanted.push_back(url);
  const double maxPixelSize = maxPreviewDimension_;
  std::shared_ptr<State> state = state_;
  state->decodeQueue.async([state, wanted = std::move(wanted), urls, maxPixelSize,
                            completion = std::move(completion)]() mutable {
    // Each entry goes into the table as it is decoded, so an add holds no
    // more whole previews than the table keeps; the result is what the
    // table holds once all are read.
    for (const fs::path& url : wanted) {
      // A quit waits for this queue before main returns: stop between files.
      if (!state->alive || platform::backgroundWorkEnding()) return;
      platform::workPoint("image decode");
      try {
        decodeInto(state, url, maxPixelSize);
      } catch (const std::bad_alloc&) {
        // Even the bookkeeping ran short: the file is left out, the rest read.
      }
    }
    platform::mainQueue().async([state, urls = std::move(urls), completion = std::move(completion)] {
      if (!state->alive) return;
      Entries result;
      for (const fs::path& url : urls)
        if (auto entry = state->lookUp(url)) result[url] = std::move(*entry);
      if (completion) completion(result);
    });
  });
}

void SourceImageCache::releaseDecodedPixels(const std::vector<fs::path>& urls) {
  // Emptied first, or the library would answer the loads below with the
  // ones that hold the pixels.
  platform::dropCachedImageWork();
  for (const fs::path& url : std::set<fs::path>(urls.begin(), urls.end())) {
    const auto cached = state_->peek(url);
    if (!cached || !cached->stamp || FileStamp::current(url) != cached->stamp) continue;
    try {
      state_->replaceWhole(url, cached->stamp, wholeImage(url, platform::readImageHeader(url)));
    } catch (const std::exception&) {
      // The entry keeps the image it had.
    }
  }
  platform::dropCachedImageWork();
  malloc_trim(0);
}

bool SourceImageCache::ranShortOfMemory(const fs::path& url) const {
  std::lock_guard guard(state_->lock);
  return state_->ranShort.contains(url);
}

std::vector<fs::path> SourceImageCache::staleURLs(const std::vector<fs::path>& urls) const {
  std::vector<fs::path> stale;
  for (const fs::path& url : urls) {
    const auto cached = state_->lookUp(url);
    if (cached && check(url, cached->stamp) == FileCheck::changed) stale.push_back(url);
  }
  return stale;
}

void SourceImageCache::reload(const std::vector<fs::path>& urls, Completion completion) {
  for (const fs::path& url : urls) state_->remove(url);
  preload(urls, std::move(completion));
}

std::optional<SourceImageCache::HeaderInfo> SourceImageCache::headerInfo(const fs::path& url) {
  try {
    const platform::ImageHeader header = platform::readImageHeader(url);
    if (!(header.pixelWidth > 0 && header.pixelHeight > 0)) return std::nullopt;
    return headerFacts(header);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<SourceImageCache::Entry> SourceImageCache::decode(const fs::path& url, double maxPixelSize) {
  try {
    return decodeFile(url, maxPixelSize);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<SourceImageCache::Entry> SourceImageCache::decodeFile(const fs::path& url, double maxPixelSize) {
  try {
    const platform::ImageHeader header = platform::readImageHeader(url);
    const bool layered = isLayeredFormat(url);
    platform::ImageReadOptions oriented;
    oriented.applyOrientation = true;
    // With transparency the preview is made opaque before it is reduced, so
    // that colours under zero alpha survive as they do in the full image.
    const Image thumbnail =
        header.hasAlpha ? reduced(opaque(platform::readImage(url, oriented), layered), maxPixelSize)
                        : platform::readThumbnail(url, static_cast<int>(maxPixelSize));
    auto bitmap = std::make_shared<const Bitmap>(
        platform::ImageContext(platform::WorkingSpace::sRGB).render(thumbnail, platform::PixelFormat::rgba8));
    if (bitmap->width <= 0 || bitmap->height <= 0) return std::nullopt;

    Entry entry;
    entry.full = wholeImage(url, header);
    entry.preview = Image::fromBitmap(std::shared_ptr<const Bitmap>(bitmap)).withSourceOf(thumbnail);
    if (header.pixelWidth > 0 && header.pixelHeight > 0) {
      const HeaderInfo facts = headerFacts(header);
      entry.pixelSize = facts.pixelSize;
      entry.sourceDPI = facts.sourceDPI;
      entry.colorModel = facts.colorModel;
      entry.embeddedProfileName = facts.embeddedProfileName;
    } else {
      entry.pixelSize = {static_cast<double>(bitmap->width), static_cast<double>(bitmap->height)};
    }
    entry.isNeutral = isNeutral(*bitmap);
    entry.nsImage = std::move(bitmap);
    entry.stamp = FileStamp::current(url);
    // A large decode leaves its intermediates in the library's reuse cache
    // and its freed strips in the render threads' heaps; hand both back so a
    // sheet of big files does not keep them resident.
    platform::dropCachedImageWork();
    malloc_trim(0);
    return entry;
  } catch (const platform::ImageError& error) {
    // What the file itself does not allow; a shortage goes to the caller.
    if (tellsOfShortage(error.what())) throw;
    return std::nullopt;
  }
}

SourceImageCache::Entry SourceImageCache::reducedEntry(const Entry& entry) {
  Entry small = entry;
  small.previewReduced = true;
  small.nsImage.reset();
  small.preview = Image();
  if (!entry.nsImage) return small;
  try {
    const Image whole = Image::fromBitmap(entry.nsImage);
    auto bitmap = std::make_shared<const Bitmap>(platform::ImageContext(platform::WorkingSpace::sRGB)
                                                     .render(reduced(whole, keptPreviewDimension),
                                                             platform::PixelFormat::rgba8));
    small.preview = Image::fromBitmap(std::shared_ptr<const Bitmap>(bitmap)).withSourceOf(entry.preview);
    small.nsImage = std::move(bitmap);
  } catch (const std::exception&) {
    // Without a small copy the entry keeps its facts; it is drawn once decoded again.
  }
  return small;
}

bool SourceImageCache::isNeutral(const Bitmap& bitmap) {
  if (bitmap.width <= 0 || bitmap.height <= 0 || bitmap.format != platform::PixelFormat::rgba8 ||
      bitmap.data.size() < bitmap.bytesPerRow() * static_cast<std::size_t>(bitmap.height))
    return false;
  constexpr int side = 96;
  for (int y = 0; y < side; ++y) {
    const std::uint8_t* row = bitmap.row(std::min(bitmap.height - 1, (2 * y + 1) * bitmap.height / (2 * side)));
    for (int x = 0; x < side; ++x) {
      const std::uint8_t* p = row + 4 * static_cast<std::size_t>(
                                           std::min(bitmap.width - 1, (2 * x + 1) * bitmap.width / (2 * side)));
      if (std::abs(p[0] - p[1]) > 3 || std::abs(p[1] - p[2]) > 3 || std::abs(p[0] - p[2]) > 3) return false;
    }
  }
  return true;
}

}  // namespace app
