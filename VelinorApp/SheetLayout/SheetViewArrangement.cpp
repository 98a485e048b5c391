// Placement of new images, Auto-Arrange and the placement-size rule.
#include "VelinorApp/SheetLayout/NewImagePlacement.hpp"
#include "VelinorApp/SheetLayout/SheetViewModel.hpp"
#include "VelinorApp/Sheets/PlacementGeometry.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/SystemLog.hpp"

#include <algorithm>
#include <cmath>

namespace app {

// Gives new images their size and position, and repacks the sheet on request. finishAddingImages
// takes decoded entries, drops new images without one, sizes the rest with initialFrame and hands
// them to the grid or flow packing. In fit-to-page mode autoArrange calls gridPack, which may
// resize images; the other modes go through flowArrange, which keeps sizes and returns a note
// about what did not fit. Sheet y grows upwards, so maxY is the top edge. The undoable commands
// copy the image list before touching it, and notes are appended after the selection or change has
// been reported.
Rect SheetViewModel::clampToPaper(Rect frame) const {
  const Size paper = document_.layout.paperSize;
  // The range lets a frame hang over an edge while a strip of keepOnPaper stays on the paper. With
  // keepOnPaper 20, a frame 100 wide on paper 600 wide may have x from -80 to 580.
  frame.x = std::min(std::max(frame.x, keepOnPaper - frame.width), paper.width - keepOnPaper);
  frame.y = std::min(std::max(frame.y, keepOnPaper - frame.height), paper.height - keepOnPaper);
  return frame;
}

// Bottom left origin of the result is derived from the printable area's top left, since a frame's
// y is its lower edge. Each cascade index shifts the frame one cascadeStep right and down, and the
// final clamp keeps a long cascade from leaving the paper.
Rect SheetViewModel::initialFrame(const Size& pixelSize, const std::optional<Size>& sourceDPI,
                                  int cascadeIndex) const {
  const Rect printable = document_.layout.imageableBounds;
  Size size;
  if (auto placed = NewImagePlacementPreference::size(pixelSize.width, pixelSize.height, sourceDPI)) {
    size = {std::max(minTileSide, placed->width), std::max(minTileSide, placed->height)};
  } else {
    // Without a placement size the image is fitted into a square of 45 percent of the shorter
    // printable side. A printable area of 500 by 700 gives a side of 225, so a 3:2 image becomes
    // 225 by 150, provided minTileSide is not larger.
    const double side = std::max(minTileSide, 0.45 * std::min(printable.width, printable.height));
    const Rect fitted = aspectFitRect(pixelSize, Rect{0, 0, side, side});
    size = {fitted.width, fitted.height};
  }
  const Rect frame{printable.minX() + cascadeStep * cascadeIndex,
                   printable.maxY() - size.height - cascadeStep * cascadeIndex, size.width, size.height};
  return clampToPaper(frame);
}

// Width and height as the image stands on the sheet: an odd number of quarter turns swaps them.
// The 0 by 0 answer for a source that is not in the cache means "unknown", and callers must not
// divide by it.
Size SheetViewModel::aspectOf(const PlacedImage& image) const {
  auto entry = cachedEntry(image.sourceURL);
  if (!entry) return {0, 0};
  Size size = entry->pixelSize;
  if (image.rotationQuarterTurns % 2 != 0) std::swap(size.width, size.height);
  return size;
}

void SheetViewModel::finishAddingImages(const SourceImageCache::Entries& entries, const AddContext& context) {
  if (addsBeingRead_ > 0) --addsBeingRead_;
  // The status line is set afresh below: the note names every file refused
  // by the adds read at the same time, not only this one's.
  std::vector<std::string>& unreadable = unreadableWhileReading_;
  std::vector<std::string>& shortOfMemory = shortOfMemoryWhileReading_;
  // Only images of this add are candidates, so older images stay even if their source is absent
  // from entries. After this every remaining new image has an entry, which the entries.at call
  // below relies on.
  std::erase_if(document_.images, [&](const PlacedImage& image) {
    if (!context.newIDs.contains(image.id()) || entries.contains(image.sourceURL)) return false;
    const bool memory = cache_ && cache_->ranShortOfMemory(image.sourceURL);
    (memory ? shortOfMemory : unreadable).push_back(image.sourceURL.filename().string());
    return true;
  });
  documentDidChange();
  if (context.noteRecent && host_) {
    std::vector<std::filesystem::path> decoded;
    for (const auto& url : context.urls)
      if (entries.contains(url)) decoded.push_back(url);
    host_->noteRecentDocuments(decoded);
  }

  std::optional<std::string> note;
  const auto mode = NewImagePlacementPreference::mode();
  if (mode == NewImagePlacementMode::fitToPage && context.sheetWasEmpty) {
    // No undo step is registered here, because this arrangement belongs to the add and is not a
    // command of its own.
    autoArrange(false, gutter);
  } else {
    int position = 0;
    for (auto& image : document_.images) {
      if (!context.newIDs.contains(image.id())) continue;
      const auto& entry = entries.at(image.sourceURL);
      // The cascade matters only for fit-to-page on a sheet that already had images. In the other
      // modes arrangeNewImages replaces the position right after, so just the size from
      // initialFrame counts.
      const int cascade = mode == NewImagePlacementMode::fitToPage ? position : 0;
      image.frame = initialFrame(entry.pixelSize, entry.sourceDPI, cascade);
      ++position;
      documentDidChange();
    }
    if (mode != NewImagePlacementMode::fitToPage) note = arrangeNewImages(context.newIDs);
  }
  redrawAll();
  tellChanged();
  // Selecting sets the status line afresh, so the notes come after it.
  for (auto it = document_.images.rbegin(); it != document_.images.rend(); ++it)
    if (context.newIDs.contains(it->id())) {
      // Searching from the back selects the topmost new image. The search goes by ID because
      // flowArrange may have reordered the list.
      setSelection({it->id()}, it->id());
      break;
    }
  if (note && delegate) delegate->appendStatusNote(*note);
  // Without a word the image would simply vanish from the sheet.
  auto listed = [](const std::vector<std::string>& names) {
    std::string text = names[0];
    for (std::size_t i = 1; i < names.size(); ++i) text += ", " + names[i];
    return text;
  };
  for (const std::string& note :
       {unreadable.empty() ? std::string() : "Could not read " + listed(unreadable) + " — removed from the sheet",
        shortOfMemory.empty() ? std::string()
                              : "Not enough memory to read " + listed(shortOfMemory) +
                                    " — removed from the sheet; the images already placed are kept"}) {
    if (note.empty()) continue;
    platform::traceLine("[SheetLayout] " + note);
    if (delegate) delegate->appendStatusNote(note);
  }
  if (!entries.empty() && imagesDecoded) {
    std::vector<std::filesystem::path> decoded;
    for (const auto& url : context.urls)
      if (entries.contains(url)) decoded.push_back(url);
    imagesDecoded(decoded);
  }
}

void SheetViewModel::autoArrange(bool registerUndo, double gutterWidth) {
  // Taken before any frame changes, so the undo step restores sizes, positions and stacking order
  // together.
  const auto snapshot = document_.images;
  std::optional<std::string> note;
  if (NewImagePlacementPreference::mode() == NewImagePlacementMode::fitToPage) {
    std::vector<Size> aspects;
    for (const auto& image : document_.images) aspects.push_back(aspectOf(image));
    const auto rects =
        gridPack(aspects, document_.layout.imageableBounds, gutterWidth, document_.imageClearances());
    for (std::size_t i = 0; i < rects.size() && i < document_.images.size(); ++i) document_.images[i].frame = rects[i];
    documentDidChange();
  } else {
    std::vector<std::size_t> all(document_.images.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    note = flowArrange(all, document_.layout.imageableBounds, gutterWidth);
  }
  redrawAll();
  tellChanged();
  if (note && delegate) delegate->appendStatusNote(*note);
  if (registerUndo) registerSnapshotUndo("Auto-Arrange", snapshot);
}

// Packs the images at the given list positions into the area without resizing them, and returns
// the text for the status line or nothing when all fitted. sizes, insets and packed.rects run
// parallel to indices, not to document_.images. The indices are stale after the call whenever
// something was stacked, since the list is then reordered.
std::optional<std::string> SheetViewModel::flowArrange(const std::vector<std::size_t>& indices, const Rect& area,
                                                       double gutterWidth) {
  if (indices.empty()) return std::nullopt;
  const auto clearances = document_.imageClearances();
  std::vector<Size> sizes;
  std::vector<MarginInsets> insets;
  for (auto i : indices) {
    sizes.push_back({document_.images[i].frame.width, document_.images[i].frame.height});
    insets.push_back(i < clearances.size() ? clearances[i] : MarginInsets{});
  }
  const auto packed = flowPack(sizes, area, gutterWidth, insets);
  // Too large is measured against the whole printable area, not the band
  // left below other images. Whatever is not placed goes to the printable
  // area's top left, as the note says, where most of it is on the paper.
  const Rect printable = document_.layout.imageableBounds;
  std::set<ID> stacked;
  long long tooLarge = 0;
  int k = 0;
  for (std::size_t n = 0; n < indices.size(); ++n) {
    auto& image = document_.images[indices[n]];
    if (packed.rects[n]) {
      image.frame = *packed.rects[n];
    } else {
      // A misfit is packed again alone in the full printable area. If it fails there too it is too
      // large; otherwise the others merely left no room for it.
      if (!flowPack({sizes[n]}, printable, gutterWidth, std::vector{insets[n]}).misfits.empty()) ++tooLarge;
      Rect frame = image.frame;
      frame.x = printable.minX() + cascadeStep * k;
      frame.y = printable.maxY() - frame.height - cascadeStep * k;
      ++k;
      image.frame = clampToPaper(frame);
      stacked.insert(image.id());
    }
    documentDidChange();
  }
  if (!stacked.empty()) {
    // Stacked images move to the end of the list, where hitTest finds them first, so they are not
    // buried under packed ones. The stable partition keeps the relative order within both groups.
    std::stable_partition(document_.images.begin(), document_.images.end(),
                          [&](const PlacedImage& image) { return !stacked.contains(image.id()); });
    documentDidChange();
  }
  // m is part of s, as both are counted in the same branch. With three stacked images of which one
  // is too large, the note reports 1 as larger and s - m = 2 as not fitting.
  const auto m = tooLarge;
  const auto s = static_cast<long long>(stacked.size());
  std::vector<std::string> parts;
  if (m == 1) parts.push_back("1 image is larger than the printable area at its size — left at that size, top left");
  if (m > 1)
    parts.push_back(platform::formatC("%lld", m) +
                    " images are larger than the printable area at their size — left at that size, top left");
  if (s - m == 1) parts.push_back("1 image did not fit at its size — stacked at the top left");
  if (s - m > 1)
    parts.push_back(platform::formatC("%lld", s - m) + " images did not fit at their size — stacked at the top left");
  if (parts.empty()) return std::nullopt;
  std::string note = parts[0];
  for (std::size_t i = 1; i < parts.size(); ++i) note += " · " + parts[i];
  return note;
}

std::optional<std::string> SheetViewModel::arrangeNewImages(const std::set<ID>& newIDs) {
  std::vector<std::size_t> fresh;
  for (std::size_t i = 0; i < document_.images.size(); ++i)
    if (newIDs.contains(document_.images[i].id())) fresh.push_back(i);
  if (fresh.empty()) return std::nullopt;
  const Rect printable = document_.layout.imageableBounds;
  // With no older images on the sheet, the new ones get the whole printable area.
  Rect area = printable;
  const auto clearances = document_.imageClearances();
  bool anyOld = false;
  double low = 0;
  for (std::size_t i = 0; i < document_.images.size(); ++i) {
    if (newIDs.contains(document_.images[i].id())) continue;
    // The lower clearance of an older image, such as its margin, also stays free; a negative one
    // is ignored.
    const double bottom = i < clearances.size() ? std::max(clearances[i].bottom, 0.0) : 0.0;
    const double y = document_.images[i].frame.minY() - bottom;
    low = anyOld ? std::min(low, y) : y;
    anyOld = true;
  }
  // The band reaches from the printable bottom to 12 below the lowest older image. With a
  // printable bottom of 18 and low at 300 it is 270 high. When nothing is left the height is 0
  // rather than negative, and flowArrange stacks what it cannot place.
  if (anyOld) area = {printable.minX(), printable.minY(), printable.width, std::max(low - 12 - printable.minY(), 0.0)};
  return flowArrange(fresh, area, gutter);
}

// Changes only width and height, so frames may overlap afterwards; applyPlacementSize repacks
// them. Images without a cached source or a usable pixel size keep their frame.
void SheetViewModel::resizeToPlacementSize() {
  const auto mode = NewImagePlacementPreference::mode();
  if (mode == NewImagePlacementMode::fitToPage) return;
  for (auto& image : document_.images) {
    auto entry = cachedEntry(image.sourceURL);
    if (!entry || !(entry->pixelSize.width > 0) || !(entry->pixelSize.height > 0)) continue;
    auto size = NewImagePlacementPreference::size(entry->pixelSize.width, entry->pixelSize.height, entry->sourceDPI);
    if (!size) continue;
    // The placement size is computed for the unrotated pixels, so it is turned to match the image:
    // 300 by 200 becomes 200 by 300 after one quarter turn.
    if (image.rotationQuarterTurns % 2 != 0) std::swap(size->width, size->height);
    image.frame.width = std::max(minTileSide, size->width);
    image.frame.height = std::max(minTileSide, size->height);
    documentDidChange();
  }
}

void SheetViewModel::applyPlacementSize() {
  if (NewImagePlacementPreference::mode() == NewImagePlacementMode::fitToPage || document_.images.empty()) return;
  // Copied before the resize, so a single undo takes back both the new sizes and the new
  // positions.
  const auto snapshot = document_.images;
  resizeToPlacementSize();
  std::vector<std::size_t> all(document_.images.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  const auto note = flowArrange(all, document_.layout.imageableBounds, gutter);
  redrawAll();
  tellChanged();
  if (note && delegate) delegate->appendStatusNote(*note);
  registerSnapshotUndo("Apply Placement Size", snapshot);
}

}  // namespace app
