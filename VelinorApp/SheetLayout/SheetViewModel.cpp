/*
 * Holds the sheet's document and selection and turns changes to them into redraws, delegate
 * messages and undo actions. Edits to the image list end in documentDidChange, which drops
 * selected ids and cached previews whose images are gone; the delegate is told separately, by
 * setSelection or tellChanged. Zoom geometry is computed afresh from the paper size, the zoom mode
 * and the host's measurements, so drawing and pointer positions share one transform. Adding images
 * places them at once from cached or header sizes, registers undo, and then starts the full read
 * that ends in finishAddingImages.
 */
#include "VelinorApp/SheetLayout/SheetViewModel.hpp"

#include "VelinorApp/SheetLayout/NewImagePlacement.hpp"
#include "VelinorApp/Sheets/PlacementGeometry.hpp"
#include "platform/core/DispatchQueue.hpp"

#include <algorithm>
#include <cmath>

namespace app {

// The range is checked before the cast because static_cast accepts numbers that name no mode. 0 to
// 3 convert; -1 or 4 give none.
std::optional<SheetPreviewMode> sheetPreviewModeFromRaw(std::int64_t raw) {
  if (raw < 0 || raw > 3) return std::nullopt;
  return static_cast<SheetPreviewMode>(raw);
}

std::optional<SheetUnits> sheetUnitsFromRaw(std::int64_t raw) {
  if (raw < 0 || raw > 1) return std::nullopt;
  return static_cast<SheetUnits>(raw);
}

SheetViewModel::SheetViewModel(SheetViewHost* host)
    : host_(host),
      cache_(std::make_shared<SourceImageCache>(1600)),
      renderContext_(platform::WorkingSpace::sRGB),
      document_(makeDefaultDocument()),
      alive_(std::make_shared<SheetViewModel*>(this)) {}

// A block that has locked alive_ keeps the shared pointer in existence, not the model, so locking
// alone proves nothing. Such blocks test the inner pointer too, and this is what makes that test
// fail.
SheetViewModel::~SheetViewModel() { *alive_ = nullptr; }

SheetDocument SheetViewModel::makeDefaultDocument() {
  SheetDocument document;
  document.defaultProcessKind = ProcessKind::negative;
  SheetLayout& layout = document.layout;
  layout.paperSize = {612, 792};
  // Leaves 18 points free on each side of the paper: 18 + 576 = 594 = 612 - 18 across, and 18 +
  // 756 = 774 = 792 - 18 up.
  layout.imageableBounds = {18, 18, 576, 756};
  layout.orientation = PaperOrientation::portrait;
  layout.renderMode = SheetRenderMode::negative;
  layout.outputMode = SheetOutputMode::negativeFilm;
  layout.borderInches = 0;
  layout.showRegistrationMarks = false;
  layout.showProfileLabels = false;
  layout.mirrorDefault = true;
  layout.defaultMargins = {};
  layout.defaultMarkStyle = TrimMarkStyle::none;
  layout.pixelColorMode = PixelColorMode::grayGamma22;
  layout.colorProfilePath.reset();
  layout.colorIntent = SorvaneRenderingIntent::relativeColorimetric;
  layout.blackPointCompensation = true;
  layout.use16BitOutput = true;
  layout.advancedBlackAndWhite = false;
  layout.ripCalibration = false;
  layout.mirrorPositive = false;
  return document;
}

void SheetViewModel::redrawAll() {
  if (host_) host_->setNeedsDisplay();
}

void SheetViewModel::tellChanged() {
  if (!delegate) return;
  delegate->reloadImageQueue();
  delegate->refreshInspector();
  delegate->updateStatusLine();
}

std::optional<SourceImageCache::Entry> SheetViewModel::cachedEntry(const std::filesystem::path& url) const {
  return cache_ ? cache_->cachedEntry(url) : std::nullopt;
}

void SheetViewModel::askForWholePreview(const std::filesystem::path& url) {
  if (!cache_) return;
  // A new scale forgets what was asked before, so each file may be asked for once more. At an
  // unchanged scale the insert below fails for a repeated file, which keeps the redraw after a
  // preload from starting the same read again.
  if (const double s = zoomScale(); s != askedAtScale_) {
    askedWhole_.clear();
    askedAtScale_ = s;
  }
  if (!askedWhole_.insert(url).second) return;
  wholeDue_.push_back(url);
  // With more than one file waiting, a block is already queued and will take this one too. The
  // exchange in that block empties the list, so the next file asked for queues a new block.
  if (wholeDue_.size() > 1) return;
  // One read for all a repaint asks for.
  std::weak_ptr<SheetViewModel*> weak = alive_;
  platform::mainQueue().async([weak] {
    auto alive = weak.lock();
    if (!alive || !*alive) return;
    SheetViewModel& self = **alive;
    self.cache_->preload(std::exchange(self.wholeDue_, {}), [weak](const SourceImageCache::Entries&) {
      if (auto again = weak.lock(); again && *again) (*again)->redrawAll();
    });
  });
}

void SheetViewModel::setDocument(SheetDocument document) {
  document_ = std::move(document);
  documentDidChange();
}

void SheetViewModel::mutateDocument(const std::function<void(SheetDocument&)>& change) {
  change(document_);
  documentDidChange();
}

void SheetViewModel::documentDidChange() {
  // Nothing selected and no edited previews: nothing to prune, and the
  // sheet's ids are not gathered (adding runs this after each image).
  if (selectedIDs_.empty() && editedPreviewCache.empty()) {
    anchorID_.reset();
    redrawAll();
    return;
  }
  std::set<ID> ids;
  for (const auto& image : document_.images) ids.insert(image.id());
  std::erase_if(editedPreviewCache, [&](const auto& item) { return !ids.contains(item.first); });
  std::set<ID> pruned;
  // set_intersection needs both ranges in the same order, which two std::set of ID give.
  std::set_intersection(selectedIDs_.begin(), selectedIDs_.end(), ids.begin(), ids.end(),
                        std::inserter(pruned, pruned.end()));
  if (pruned != selectedIDs_) {
    selectedIDs_ = std::move(pruned);
    redrawAll();
  }
  // The anchor is either none or one of the selected images. When the old one is gone, the last
  // selected image in list order takes over; with nothing selected the loop finds none and the
  // anchor stays empty.
  if (!(anchorID_ && selectedIDs_.contains(*anchorID_))) {
    anchorID_.reset();
    for (auto it = document_.images.rbegin(); it != document_.images.rend(); ++it)
      if (selectedIDs_.contains(it->id())) {
        anchorID_ = it->id();
        break;
      }
    redrawAll();
  }
  // isCoalescingRedraw holds back only this redraw; the ones above, for a pruned selection or a
  // lost anchor, still happen.
  if (!isCoalescingRedraw) redrawAll();
}

void SheetViewModel::setPrintConditionsLabel(std::optional<std::string> label) {
  if (label == printConditionsLabel_) return;
  printConditionsLabel_ = std::move(label);
  redrawAll();
}

// MARK: selection

void SheetViewModel::setSelection(const std::set<ID>& ids, const std::optional<ID>& anchor) {
  // Ids not on the sheet are dropped. The results are built in locals and assigned last, because
  // extendSelection passes anchorID_ itself as the anchor by reference.
  std::set<ID> kept;
  for (const auto& image : document_.images)
    if (ids.contains(image.id())) kept.insert(image.id());
  std::optional<ID> newAnchor;
  if (anchor && kept.contains(*anchor)) {
    newAnchor = anchor;
  } else {
    for (auto it = document_.images.rbegin(); it != document_.images.rend(); ++it)
      if (kept.contains(it->id())) {
        newAnchor = it->id();
        break;
      }
  }
  // A call that changes nothing sends no redraw and no delegate messages, so code that needs
  // either regardless, such as restoreImages, must ask for it itself.
  if (kept == selectedIDs_ && newAnchor == anchorID_) return;
  selectedIDs_ = std::move(kept);
  anchorID_ = newAnchor;
  redrawAll();
  if (delegate) {
    delegate->syncTableSelection();
    delegate->refreshInspector();
    delegate->updateStatusLine();
  }
}

void SheetViewModel::toggleSelection(const ID& id) {
  auto selection = selectedIDs_;
  if (!selection.contains(id)) {
    selection.insert(id);
    setSelection(selection, id);
  } else {
    selection.erase(id);
    // Removing the anchor passes none, so setSelection picks a new one. With A, B and C selected
    // and B the anchor, toggling B leaves A and C with C as anchor; toggling A leaves B as anchor.
    setSelection(selection, anchorID_ == id ? std::nullopt : anchorID_);
  }
}

void SheetViewModel::extendSelection(const ID& id) {
  auto indexOf = [&](const ID& wanted) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < document_.images.size(); ++i)
      if (document_.images[i].id() == wanted) return i;
    return std::nullopt;
  };
  auto i = anchorID_ ? indexOf(*anchorID_) : std::nullopt;
  auto j = indexOf(id);
  if (i && j) {
    std::set<ID> range;
    // Works in both directions: anchor at index 4 and a click at 1 select 1 to 4. The range
    // replaces the old selection and the anchor stays, so a further call measures from the same
    // image.
    for (std::size_t k = std::min(*i, *j); k <= std::max(*i, *j); ++k) range.insert(document_.images[k].id());
    setSelection(range, anchorID_);
  } else {
    setSelection({id}, id);
  }
}

void SheetViewModel::selectAllImages() {
  std::set<ID> all;
  for (const auto& image : document_.images) all.insert(image.id());
  setSelection(all, document_.images.empty() ? std::nullopt : std::optional<ID>(document_.images.back().id()));
}

// The pointer goes into document_.images, so it must not be kept across a change to the list.
const PlacedImage* SheetViewModel::anchorImage() const {
  if (!anchorID_) return nullptr;
  for (const auto& image : document_.images)
    if (image.id() == *anchorID_) return &image;
  return nullptr;
}

std::vector<std::size_t> SheetViewModel::selectedIndices() const {
  std::vector<std::size_t> indices;
  for (std::size_t i = 0; i < document_.images.size(); ++i)
    if (selectedIDs_.contains(document_.images[i].id())) indices.push_back(i);
  return indices;
}

// MARK: geometry

double SheetViewModel::printSizeScale() const {
  // Written as !(x > 0) so that NaN is refused along with zero and negative sizes.
  if (!screenWidthPoints || !screenWidthMillimetres || !(*screenWidthMillimetres > 0) || !(*screenWidthPoints > 0))
    return 1;
  // View points per inch of screen, divided by the 72 paper points in an inch. A screen 1920
  // points and 508 mm wide has 20 inches, so 96 points per inch and a scale of 96 / 72, about
  // 1.33.
  return *screenWidthPoints / (*screenWidthMillimetres / 25.4) / 72;
}

double SheetViewModel::zoomScale() const {
  const Size paper = document_.layout.paperSize;
  switch (zoomMode) {
    case SheetZoomMode::fit:
      if (!(paper.width > 0) || !(paper.height > 0)) return 1;
      // The 48 is contentInset on both sides. For 612 by 792 paper in a 354 by 840 view, the width
      // gives 306 / 612 = 0.5 and the height 792 / 792 = 1, so 0.5 is used. The floor of 1 keeps
      // the scale positive in a tiny view, which viewToSheet needs to invert the transform.
      return std::min(std::max(1.0, boundsSize.width - 48) / paper.width,
                      std::max(1.0, boundsSize.height - 48) / paper.height);
    case SheetZoomMode::printSize: return printSizeScale();
    case SheetZoomMode::actualPixels:
      if (!backingScaleFactor) return 10;
      // The scale is in view points, so a backing factor of 2 halves it to 5, which is still ten
      // device pixels per paper point.
      return *backingScaleFactor > 1 ? 10 / *backingScaleFactor : 10;
  }
  return 1;
}

platform::AffineTransform SheetViewModel::sheetToViewTransform() const {
  const Size paper = document_.layout.paperSize;
  if (!(paper.width > 0) || !(paper.height > 0) || !(boundsSize.width > 0) || !(boundsSize.height > 0))
    return platform::AffineTransform::identity();
  const double s = zoomScale();
  double tx = (boundsSize.width - paper.width * s) / 2;
  double ty = (boundsSize.height - paper.height * s) / 2;
  // Paper larger than the view would get a negative offset when centred and begin outside it.
  // Pinning it to the inset keeps that edge reachable by scrolling.
  if (tx <= contentInset) tx = contentInset;
  if (ty <= contentInset) ty = contentInset;
  return platform::AffineTransform::translation(tx, ty).scaledBy(s, s);
}

Size SheetViewModel::frameSize(const Size& clip) const {
  // In fit mode the scale comes from boundsSize, so sizing the frame from the scale would make
  // each depend on the other.
  if (zoomMode == SheetZoomMode::fit) return clip;
  const Size paper = document_.layout.paperSize;
  // Must agree with zoomScale for these two modes, or the paper drawn would not match the
  // scrollable area. At scale 1, 612 by 792 paper in a 500 by 1000 clip gives a frame of 660 by
  // 1000.
  const double s = zoomMode == SheetZoomMode::printSize ? printSizeScale()
                                                        : 10 / std::max(1.0, backingScaleFactor.value_or(1));
  return {std::max(clip.width, paper.width * s + 48), std::max(clip.height, paper.height * s + 48)};
}

Point SheetViewModel::viewToSheet(const Point& view) const { return sheetToViewTransform().inverted().apply(view); }

Rect SheetViewModel::sheetToView(const Rect& sheet) const {
  const auto t = sheetToViewTransform();
  const Point a = t.apply({sheet.minX(), sheet.minY()});
  const Point b = t.apply({sheet.x + sheet.width, sheet.y + sheet.height});
  return Rect{a.x, a.y, b.x - a.x, b.y - a.y}.standardized();
}

// MARK: undo

void SheetViewModel::registerImagesUndo(const std::string& name, const std::vector<PlacedImage>& previousImages,
                                        const std::optional<ID>& previousAnchor) {
  // Undo selects just the earlier anchor, not the whole earlier selection.
  std::set<ID> selection;
  if (previousAnchor) selection.insert(*previousAnchor);
  registerSnapshotUndo(name, previousImages, selection, previousAnchor);
}

void SheetViewModel::registerSnapshotUndo(const std::string& name, const std::vector<PlacedImage>& snapshot) {
  registerSnapshotUndo(name, snapshot, selectedIDs_, anchorID_);
}

void SheetViewModel::registerSnapshotUndo(const std::string& name, const std::vector<PlacedImage>& snapshot,
                                          const std::set<ID>& selection, const std::optional<ID>& anchor) {
  // Compares against the present list, so it has to be called after the change; called before, it
  // would find no difference and register nothing.
  if (document_.images == snapshot || !host_) return;
  std::weak_ptr<SheetViewModel*> weak = alive_;
  host_->registerUndo(name, [weak, name, snapshot, selection, anchor] {
    if (auto alive = weak.lock(); alive && *alive) (*alive)->restoreImages(name, snapshot, selection, anchor);
  });
}

void SheetViewModel::restoreImages(const std::string& name, const std::vector<PlacedImage>& images,
                                   const std::set<ID>& selection, const std::optional<ID>& anchor) {
  if (host_) {
    std::weak_ptr<SheetViewModel*> weak = alive_;
    // Registered before the list is replaced, because the captures copy the present images,
    // selection and anchor. Running that action comes back here and registers the reverse again,
    // so undo and redo alternate under one name.
    host_->registerUndo(name, [weak, name, current = document_.images, sel = selectedIDs_, anc = anchorID_] {
      if (auto alive = weak.lock(); alive && *alive) (*alive)->restoreImages(name, current, sel, anc);
    });
  }
  document_.images = images;
  documentDidChange();
  std::set<ID> onSheet;
  for (const auto& image : document_.images) onSheet.insert(image.id());
  std::set<ID> kept;
  for (const auto& id : selection)
    if (onSheet.contains(id)) kept.insert(id);
  setSelection(kept, anchor && onSheet.contains(*anchor) ? anchor : std::nullopt);
  redrawAll();
  tellChanged();
}

// MARK: adding

void SheetViewModel::addImages(const std::vector<std::filesystem::path>& urls, bool noteRecent) {
  addImages(urls, noteRecent, {});
}

void SheetViewModel::addImages(const std::vector<std::filesystem::path>& urls, bool noteRecent,
                               const KnownHeaders& headers) {
  if (urls.empty()) return;
  const bool wasEmpty = document_.images.empty();
  const auto previousImages = document_.images;
  const auto previousAnchor = anchorID_;
  AddContext context;
  context.urls = urls;
  context.noteRecent = noteRecent;
  context.sheetWasEmpty = wasEmpty;
  for (std::size_t i = 0; i < urls.size(); ++i) {
    Size pixelSize;
    std::optional<Size> dpi;
    // The size comes from the cache, then from the given headers, then from reading the file. A
    // given entry that is empty counts as an answer and is not read again; the image is then
    // placed with a default size.
    if (auto entry = cachedEntry(urls[i])) {
      pixelSize = entry->pixelSize;
      dpi = entry->sourceDPI;
    } else if (const auto known = headers.find(urls[i]);
               auto header = known != headers.end() ? known->second : SourceImageCache::headerInfo(urls[i])) {
      pixelSize = header->pixelSize;
      dpi = header->sourceDPI;
    }
    PlacedImage image(UUID::random(), urls[i], initialFrame(pixelSize, dpi, static_cast<int>(i)));
    if (document_.defaultProfile) image.profile = document_.defaultProfile;
    image.margins = document_.layout.defaultMargins;
    image.markStyle = document_.layout.defaultMarkStyle;
    context.newIDs.insert(image.id());
    document_.images.push_back(std::move(image));
    documentDidChange();
  }
  std::optional<std::string> note;
  if (NewImagePlacementPreference::mode() != NewImagePlacementMode::fitToPage) note = arrangeNewImages(context.newIDs);
  redrawAll();
  tellChanged();
  // Comes after tellChanged, which updates the status line the note is appended to.
  if (note && delegate) delegate->appendStatusNote(*note);
  // Registered after any arranging, so a single undo removes every file of this add.
  registerImagesUndo(urls.size() == 1 ? "Add Image" : "Add Images", previousImages, previousAnchor);
  // Only an add that starts while no other is being read clears the lists, so overlapping adds
  // collect their refused files together.
  if (addsBeingRead_++ == 0) {
    unreadableWhileReading_.clear();
    shortOfMemoryWhileReading_.clear();
  }
  std::weak_ptr<SheetViewModel*> weak = alive_;
  cache_->preload(urls, [weak, context](const SourceImageCache::Entries& entries) {
    if (auto alive = weak.lock(); alive && *alive) (*alive)->finishAddingImages(entries, context);
  });
}

}  // namespace app
