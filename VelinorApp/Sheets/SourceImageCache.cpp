#include "VelinorApp/Sheets/SourceImageCache.hpp"

#include "platform/core/DispatchQueue.hpp"
#include "platform/image/ImageContext.hpp"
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
  struct Slot {
    Entry entry;
    std::list<fs::path>::iterator recency;
  };

  explicit State(std::size_t maximumEntries) : maximumEntries(std::max<std::size_t>(1, maximumEntries)) {}

  std::optional<Entry> lookUp(const fs::path& url) {
    std::lock_guard guard(lock);
    const auto it = slots.find(url);
    if (it == slots.end()) return std::nullopt;
    recency.splice(recency.begin(), recency, it->second.recency);
    return it->second.entry;
  }

  // Keeps the stored entry when it describes the same file state.
  Entry store(const fs::path& url, Entry fresh) {
    std::lock_guard guard(lock);
    const auto it = slots.find(url);
    if (it != slots.end()) {
      recency.splice(recency.begin(), recency, it->second.recency);
      if (it->second.entry.stamp == fresh.stamp) return it->second.entry;
      it->second.entry = std::move(fresh);
      return it->second.entry;
    }
    recency.push_front(url);
    const Entry& stored = slots.emplace(url, Slot{std::move(fresh), recency.begin()}).first->second.entry;
    Entry result = stored;
    while (slots.size() > maximumEntries) {
      slots.erase(recency.back());
      recency.pop_back();
    }
    return result;
  }

  void remove(const fs::path& url) {
    std::lock_guard guard(lock);
    const auto it = slots.find(url);
    if (it == slots.end()) return;
    recency.erase(it->second.recency);
    slots.erase(it);
  }

  bool needsDecode(const fs::path& url) {
    const auto cached = lookUp(url);
    return !cached || check(url, cached->stamp) == FileCheck::changed;
  }

  const std::size_t maximumEntries;
  std::mutex lock;  // guards slots and recency
  std::map<fs::path, Slot> slots;
  std::list<fs::path> recency;  // most recently used first
  std::atomic<bool> alive{true};
  platform::DispatchQueue decodeQueue{"com.marlecourt.vln.imagedecode", platform::QoS::userInitiated};
};

SourceImageCache::SourceImageCache(double maxPreviewDimension, std::size_t maximumEntries)
    : maxPreviewDimension_(maxPreviewDimension), state_(std::make_shared<State>(maximumEntries)) {}

SourceImageCache::~SourceImageCache() { state_->alive = false; }

std::optional<SourceImageCache::Entry> SourceImageCache::cachedEntry(const fs::path& url) const {
  return state_->lookUp(url);
}

std::optional<SourceImageCache::Entry> SourceImageCache::entry(const fs::path& url) {
  if (const auto cached = state_->lookUp(url); cached && check(url, cached->stamp) != FileCheck::changed)
    return cached;
  auto fresh = decode(url, maxPreviewDimension_);
  if (!fresh) return std::nullopt;
  return state_->store(url, std::move(*fresh));
}

void SourceImageCache::preload(const std::vector<fs::path>& urls, Completion completion) {
  std::vector<fs::path> wanted;
  for (const fs::path& url : urls)
    if (state_->needsDecode(url)) wanted.push_back(url);
  const double maxPixelSize = maxPreviewDimension_;
  std::shared_ptr<State> state = state_;
  state->decodeQueue.async([state, wanted = std::move(wanted), urls, maxPixelSize,
                            completion = std::move(completion)]() mutable {
    auto decoded = std::make_shared<Entries>();
    for (const fs::path& url : wanted) {
      // A quit waits for this queue before main returns: stop between files.
      if (!state->alive || platform::backgroundWorkEnding()) return;
      platform::workPoint("image decode");
      if (auto entry = decode(url, maxPixelSize)) (*decoded)[url] = std::move(*entry);
    }
    platform::mainQueue().async([state, decoded, urls = std::move(urls), completion = std::move(completion)] {
      if (!state->alive) return;
      for (auto& [url, entry] : *decoded) state->store(url, std::move(entry));
      Entries result;
      for (const fs::path& url : urls)
        if (auto entry = state->lookUp(url)) result[url] = std::move(*entry);
      if (completion) completion(result);
    });
  });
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
    entry.full = platform::readImage(url, oriented);
    if (header.hasAlpha) entry.full = opaque(entry.full, layered);
    entry.preview = Image::fromBitmap(*bitmap).withSourceOf(thumbnail);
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
  } catch (const std::exception&) {
    return std::nullopt;
  }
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
