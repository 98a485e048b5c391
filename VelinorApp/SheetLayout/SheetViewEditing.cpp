// Pointer, keyboard and command editing of the placed images.
#include "VelinorApp/SheetLayout/SheetViewModel.hpp"
#include "VelinorApp/Sheets/PlacementGeometry.hpp"
#include "platform/core/Text.hpp"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// Turns pointer, keyboard and menu input into selection and frame changes. mouseDown picks a drag
// mode (resize, move or marquee) and records the starting point, frames and image list;
// mouseDragged recomputes the result from that record, and mouseUp registers the undo step and
// clears the state. Hit tests and frames use sheet coordinates, resize handles view coordinates.
// The commands further down follow one pattern: copy the images, change them, register the copy as
// undo and report the change.
bool containsPoint(const Rect& r, const Point& p) {
  // Half-open, so a point on the border between two abutting frames belongs to just one of them.
  return p.x >= r.minX() && p.x < r.maxX() && p.y >= r.minY() && p.y < r.maxY();
}

// Frames that only touch the marquee's edge do not count, and an empty rectangle meets nothing.
bool intersects(const Rect& a, const Rect& b) {
  return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY() &&
         !a.isEmpty() && !b.isEmpty();
}

std::string countedName(const std::string& verb, std::size_t count) {
  return verb + (count < 2 ? " Image" : " Images");
}

}  // namespace

// The spacing in sheet coordinates to whose multiples mouseDragged rounds. With a step of 9, an
// edge at 40 snaps to 36.
double SheetViewModel::gridStep() const { return units == SheetUnits::metric ? 7.086614173228346 : 9; }

// Squares centred on the corners, so part of a handle lies outside the frame. Their order must
// match the Corner enum, because mouseDown casts the array index to a Corner.
std::array<Rect, 4> SheetViewModel::handleRects(const Rect& r) {
  const double half = handleSize / 2;
  auto at = [&](double x, double y) { return Rect{x - half, y - half, handleSize, handleSize}; };
  return {at(r.minX(), r.minY()), at(r.maxX(), r.minY()), at(r.minX(), r.maxY()), at(r.maxX(), r.maxY())};
}

// Finds one offset that suits all frames, so a group moves rigidly instead of bunching up at an
// edge. With keepOnPaper 20, paper 600 wide and frames at x 100 and 500, the limits to the right
// are 480 and 80, and the whole group stops at 80.
Size SheetViewModel::clampMoveOffset(Size offset, const std::vector<Rect>& frames) const {
  if (frames.empty()) return offset;
  const Size paper = document_.layout.paperSize;
  double lowX = -INFINITY, highX = INFINITY, lowY = -INFINITY, highY = INFINITY;
  for (const auto& f : frames) {
    lowX = std::max(lowX, keepOnPaper - f.width - f.minX());
    highX = std::min(highX, paper.width - keepOnPaper - f.minX());
    lowY = std::max(lowY, keepOnPaper - f.height - f.minY());
    highY = std::min(highY, paper.height - keepOnPaper - f.minY());
  }
  // Frames spread far apart can leave no common range. That axis then stays unclamped, as
  // std::clamp requires the lower bound not to exceed the upper.
  if (lowX <= highX) offset.width = std::clamp(offset.width, lowX, highX);
  if (lowY <= highY) offset.height = std::clamp(offset.height, lowY, highY);
  return offset;
}

std::optional<std::size_t> SheetViewModel::hitTest(const Point& sheetPoint) const {
  // Runs from the end of the list, so the later image wins where frames overlap. The decrement
  // inside the condition lets the unsigned index stop cleanly at 0 and handles an empty list.
  for (std::size_t i = document_.images.size(); i-- > 0;)
    if (containsPoint(document_.images[i].frame, sheetPoint)) return i;
  return std::nullopt;
}

// Starts from the selection saved at mouseDown on every step, not from the current one, so images
// drop out again when the marquee shrinks.
void SheetViewModel::updateMarqueeSelection(const Rect& marquee) {
  std::set<ID> hits;
  for (const auto& image : document_.images)
    if (intersects(image.frame, marquee)) hits.insert(image.id());
  std::set<ID> selection;
  switch (marqueeMode_) {
    case MarqueeMode::replace: selection = hits; break;
    case MarqueeMode::add:
      selection = marqueeBaseSelection_;
      selection.insert(hits.begin(), hits.end());
      break;
    case MarqueeMode::toggle:
      // Images in just one of the two sets remain: a base of A and B with hits B and C gives A and
      // C. The algorithm needs sorted input, which std::set provides.
      std::set_symmetric_difference(marqueeBaseSelection_.begin(), marqueeBaseSelection_.end(), hits.begin(),
                                    hits.end(), std::inserter(selection, selection.end()));
      break;
  }
  std::optional<ID> anchor;
  // The old anchor survives only while it is still selected.
  if (marqueeBaseAnchor_ && selection.contains(*marqueeBaseAnchor_)) anchor = marqueeBaseAnchor_;
  setSelection(selection, anchor);
}

void SheetViewModel::mouseDown(const Point& viewPoint, ModifierKeys modifiers) {
  const Point sheet = viewToSheet(viewPoint);
  pendingCollapseID_.reset();
  // Handles are tested before images, so a handle wins even where it lies over another image. They
  // exist only for a single selection and a press without shift or command.
  if (selectedIDs_.size() == 1 && !modifiers.shift && !modifiers.command) {
    if (const PlacedImage* anchor = anchorImage()) {
      // Converted to view coordinates so that the handles keep their size on screen at any zoom.
      const auto handles = handleRects(sheetToView(anchor->frame));
      for (int c = 0; c < 4; ++c)
        if (containsPoint(handles[static_cast<std::size_t>(c)], viewPoint)) {
          dragMode_ = DragMode::resize;
          dragCorner_ = static_cast<Corner>(c);
          dragStartSheet_ = sheet;
          dragOriginalFrame_ = anchor->frame;
          dragOriginalFrames_ = {{anchor->id(), anchor->frame}};
          dragUndoImages_ = document_.images;
          return;
        }
    }
  }
  dragCorner_.reset();
  if (auto hit = hitTest(sheet)) {
    const PlacedImage image = document_.images[*hit];
    const ID id = image.id();
    if (modifiers.command) toggleSelection(id);
    else if (modifiers.shift) extendSelection(id);
    else if (selectedIDs_.contains(id)) {
      // A plain press inside a multiple selection keeps it, since the user may be about to drag
      // the group. mouseUp reduces it to this image if nothing moved.
      if (selectedIDs_.size() > 1) pendingCollapseID_ = id;
    } else {
      setSelection({id}, id);
    }
    // A command click may just have deselected the image, in which case there is nothing to drag.
    if (selectedIDs_.contains(id)) {
      dragMode_ = DragMode::move;
      dragStartSheet_ = sheet;
      // The pressed image leads the move: snapping aligns its frame, and the others follow by the
      // same offset.
      dragOriginalFrame_ = image.frame;
      dragOriginalFrames_.clear();
      for (const auto& other : document_.images)
        if (selectedIDs_.contains(other.id())) dragOriginalFrames_.emplace_back(other.id(), other.frame);
      dragUndoImages_ = document_.images;
    } else {
      dragMode_ = DragMode::none;
      dragOriginalFrames_.clear();
    }
    return;
  }
  dragMode_ = DragMode::marquee;
  dragOriginalFrames_.clear();
  dragUndoImages_.reset();
  // Command takes precedence when shift is held as well.
  marqueeMode_ = modifiers.command ? MarqueeMode::toggle : modifiers.shift ? MarqueeMode::add : MarqueeMode::replace;
  marqueeRectSheet_.reset();
  if (marqueeMode_ == MarqueeMode::replace) {
    marqueeBaseSelection_.clear();
    marqueeBaseAnchor_.reset();
  } else {
    marqueeBaseSelection_ = selectedIDs_;
    marqueeBaseAnchor_ = anchorID_;
  }
  dragStartSheet_ = sheet;
  // A plain press on empty paper deselects at once, before any drag.
  if (!modifiers.shift && !modifiers.command && !selectedIDs_.empty()) setSelection({}, std::nullopt);
}

// Applies a frame change and redraws only the area it touched. The change must keep the IDs in
// affected valid, as the images are looked up by ID again afterwards.
void SheetViewModel::changeFrames(const std::function<void()>& change, const std::vector<ID>& affected) {
  Rect dirty;
  auto unite = [&] {
    for (const auto& image : document_.images)
      if (std::find(affected.begin(), affected.end(), image.id()) != affected.end())
        dirty = dirty.united(redrawRect(image));
  };
  // The area is collected before and after the change: the first call covers the old position that
  // must be erased, the second the new one.
  unite();
  isCoalescingRedraw = true;
  change();
  documentDidChange();
  isCoalescingRedraw = false;
  unite();
  if (!host_) return;
  // An empty area gives nothing to aim at, so the whole view is redrawn.
  if (dirty.isEmpty()) host_->setNeedsDisplay();
  else host_->setNeedsDisplayInRect(dirty);
}

void SheetViewModel::applyMoveStep(const Size& offset) {
  std::vector<ID> affected;
  for (const auto& [id, frame] : dragOriginalFrames_) affected.push_back(id);
  changeFrames(
      [&] {
        // Each step adds the total offset to the frame saved at mouseDown. Adding small steps to
        // the current frame would let snapping and clamping errors build up during the drag.
        for (const auto& [id, frame] : dragOriginalFrames_)
          for (auto& image : document_.images)
            if (image.id() == id) {
              image.frame = frame;
              image.frame.x += offset.width;
              image.frame.y += offset.height;
            }
      },
      affected);
}

void SheetViewModel::mouseDragged(const Point& viewPoint) {
  if (dragMode_ == DragMode::marquee) {
    if (!dragStartSheet_) return;
    const Point s = viewToSheet(viewPoint);
    // Minimum and absolute difference give a valid rectangle whichever way the pointer was
    // dragged.
    const Rect marquee{std::min(s.x, dragStartSheet_->x), std::min(s.y, dragStartSheet_->y),
                       std::abs(s.x - dragStartSheet_->x), std::abs(s.y - dragStartSheet_->y)};
    marqueeRectSheet_ = marquee;
    updateMarqueeSelection(marquee);
    redrawAll();
    return;
  }
  if (dragOriginalFrames_.empty() || dragMode_ == DragMode::none || !dragStartSheet_ || !dragOriginalFrame_) return;
  const Point s = viewToSheet(viewPoint);
  const double dx = s.x - dragStartSheet_->x, dy = s.y - dragStartSheet_->y;
  const double step = gridStep();
  auto snap = [&](double v) { return snapToGrid ? std::round(v / step) * step : v; };
  const Rect o = *dragOriginalFrame_;
  if (dragMode_ == DragMode::move) {
    // The resulting position is snapped, not the distance. With a step of 9, a frame at x 40
    // dragged by 10 goes to 54, an offset of 14. Clamping comes afterwards, so at the paper's edge
    // the frame may end off the grid.
    Size offset{snap(o.x + dx) - o.x, snap(o.y + dy) - o.y};
    std::vector<Rect> frames;
    for (const auto& [id, frame] : dragOriginalFrames_) frames.push_back(frame);
    applyMoveStep(clampMoveOffset(offset, frames));
    if (delegate) delegate->refreshInspector();
    return;
  }
  // Resize.
  const PlacedImage* anchor = anchorImage();
  if (!anchor || !dragCorner_) return;
  const Size aspect = aspectOf(*anchor);
  double minX = o.minX(), maxX = o.maxX(), minY = o.minY(), maxY = o.maxY();
  const Corner c = *dragCorner_;
  // Only the two edges at the dragged corner move; the opposite corner stays fixed throughout the
  // resize.
  const bool movesLeft = c == Corner::bottomLeft || c == Corner::topLeft;
  const bool movesBottom = c == Corner::bottomLeft || c == Corner::bottomRight;
  if (movesLeft) minX = snap(minX + dx);
  else maxX = snap(maxX + dx);
  if (movesBottom) minY = snap(minY + dy);
  else maxY = snap(maxY + dy);
  // Also catches a corner dragged past its opposite, where the width would be negative. The moving
  // edge is the one set back, so the fixed corner holds.
  if (maxX - minX < minTileSide) {
    if (movesLeft) minX = maxX - minTileSide;
    else maxX = minX + minTileSide;
  }
  if (maxY - minY < minTileSide) {
    if (movesBottom) minY = maxY - minTileSide;
    else maxY = minY + minTileSide;
  }
  Rect frame{minX, minY, maxX - minX, maxY - minY};
  // Without a known aspect the frame follows the pointer freely.
  if (aspect.width > 0 && aspect.height > 0) {
    const Rect fitted = aspectFitRect(aspect, frame);
    const double w = fitted.width, h = fitted.height;
    // Only the fitted size is used; the position is measured from the fixed corner. A 300 by 300
    // box with a 3:2 image becomes 300 by 200, and dragging the bottom left corner puts its origin
    // at maxX - 300, maxY - 200.
    frame = {movesLeft ? maxX - w : minX, movesBottom ? maxY - h : minY, w, h};
  }
  const ID id = anchor->id();
  changeFrames(
      [&] {
        for (auto& image : document_.images)
          if (image.id() == id) image.frame = frame;
      },
      {id});
  if (delegate) delegate->refreshInspector();
}

void SheetViewModel::mouseUp() {
  if (dragMode_ == DragMode::marquee) {
    marqueeRectSheet_.reset();
    marqueeBaseSelection_.clear();
    marqueeBaseAnchor_.reset();
    dragMode_ = DragMode::none;
    redrawAll();
  } else if (dragMode_ == DragMode::move || dragMode_ == DragMode::resize) {
    tellChanged();
    if (dragUndoImages_) {
      // An image list equal to the copy from mouseDown means the press was a click and not a drag,
      // so the postponed collapse to one image happens now.
      if (pendingCollapseID_ && document_.images == *dragUndoImages_) setSelection({*pendingCollapseID_}, pendingCollapseID_);
      const std::string name = dragMode_ == DragMode::resize ? "Resize Image" : countedName("Move", selectedIDs_.size());
      registerSnapshotUndo(name, *dragUndoImages_);
    }
  }
  // Cleared for every mode, so a further mouseDragged without a new mouseDown changes nothing.
  dragUndoImages_.reset();
  dragOriginalFrames_.clear();
  pendingCollapseID_.reset();
  dragMode_ = DragMode::none;
  dragCorner_.reset();
}

// MARK: keyboard

void SheetViewModel::nudgeSelection(double dx, double dy, bool isRepeat) {
  std::optional<std::vector<PlacedImage>> snapshot;
  // A held key registers undo only for its first event, so one undo returns to the position before
  // the key went down.
  if (!isRepeat) snapshot = document_.images;
  std::vector<Rect> frames;
  for (const auto& image : document_.images)
    if (selectedIDs_.contains(image.id())) frames.push_back(image.frame);
  // Clamped as a group, which keeps the distances between the selected images.
  const Size offset = clampMoveOffset({dx, dy}, frames);
  for (auto& image : document_.images)
    if (selectedIDs_.contains(image.id())) {
      image.frame.x += offset.width;
      image.frame.y += offset.height;
    }
  documentDidChange();
  redrawAll();
  if (delegate) delegate->refreshInspector();
  if (snapshot) registerSnapshotUndo(countedName("Nudge", selectedIDs_.size()), *snapshot);
}

// Returns whether the key was used; with nothing selected it is left to the caller. Positive y is
// up, and shift makes the step ten times larger, 5 instead of 0.5.
bool SheetViewModel::keyDown(Key key, bool shift, bool isRepeat) {
  if (selectedIDs_.empty()) return false;
  const double step = shift ? 5 : 0.5;
  switch (key) {
    case Key::up: nudgeSelection(0, step, isRepeat); return true;
    case Key::down: nudgeSelection(0, -step, isRepeat); return true;
    case Key::left: nudgeSelection(-step, 0, isRepeat); return true;
    case Key::right: nudgeSelection(step, 0, isRepeat); return true;
    case Key::forwardDelete:
    case Key::backspace: deleteSelected(); return true;
    case Key::escape: setSelection({}, std::nullopt); return true;
    case Key::functionKey:
    case Key::other: return false;
  }
  return false;
}

// Checks no modifiers itself, so the caller must pass only characters typed as a key equivalent.
bool SheetViewModel::performKeyEquivalent(const std::string& character) {
  const std::string c = platform::lowercased(character);
  if (c == "r" && !selectedIDs_.empty()) {
    rotateSelectedClockwise();
    return true;
  }
  if (c == "a" && !document_.images.empty()) {
    selectAllImages();
    return true;
  }
  return false;
}

// Escape and the delete keys work only without control, option and command, and rotation only with
// command alone. Other keys return false, which leaves them to the table.
bool SheetViewModel::handleTableKey(Key key, const std::string& character, bool control, bool option, bool command) {
  if (selectedIDs_.empty() || (character.empty() && key == Key::other)) return false;
  if (!control && !option && !command) {
    if (key == Key::escape) {
      setSelection({}, std::nullopt);
      return true;
    }
    if (key == Key::forwardDelete || key == Key::backspace) {
      deleteSelected();
      return true;
    }
    return false;
  }
  if (command && !control && !option && platform::lowercased(character) == "r") {
    rotateSelectedClockwise();
    return true;
  }
  return false;
}

void SheetViewModel::cancelOperation() {
  if (anchorID_) setSelection({}, std::nullopt);
}

// A click on a selected image keeps the whole selection, so the menu's commands apply to all of
// it. Another image becomes the sole selection, and empty paper clears it.
std::optional<std::size_t> SheetViewModel::prepareContextMenu(const Point& viewPoint) {
  auto hit = hitTest(viewToSheet(viewPoint));
  if (hit) {
    const ID id = document_.images[*hit].id();
    if (!selectedIDs_.contains(id)) setSelection({id}, id);
  } else if (!selectedIDs_.empty()) {
    setSelection({}, std::nullopt);
  }
  return hit;
}

bool SheetViewModel::isAcceptedImageFile(const std::filesystem::path& url) {
  static const std::set<std::string> extensions{"jpg", "jpeg", "tif", "tiff", "png", "gif", "bmp", "psd"};
  std::string ext = url.extension().string();
  // Needed before substr(1), which drops the dot and would throw on an empty string. Case does not
  // matter: "Scan.TIF" is accepted.
  if (ext.empty()) return false;
  return extensions.contains(platform::lowercased(ext.substr(1)));
}

std::vector<std::filesystem::path> SheetViewModel::droppedImageURLs(const std::vector<std::filesystem::path>& urls) {
  std::vector<std::filesystem::path> accepted;
  for (const auto& url : urls) {
    std::error_code error;
    // A folder named like an image is skipped. The error_code overload does not throw; a path that
    // cannot be examined counts as no folder and is judged by its extension.
    if (std::filesystem::is_directory(url, error)) continue;
    if (isAcceptedImageFile(url)) accepted.push_back(url);
  }
  return accepted;
}

// MARK: commands

void SheetViewModel::rotateClockwise(std::size_t index) {
  auto& image = document_.images[index];
  image.rotationQuarterTurns = (image.rotationQuarterTurns + 1) % 4;
  documentDidChange();
  const Rect old = document_.images[index].frame;
  const Point mid = old.center();
  // Swaps the sides around the same centre: 200 by 100 at (100, 100) becomes 100 by 200 at (150,
  // 50). Because the result is clamped, four turns near an edge need not lead back to the starting
  // position.
  const Rect turned{mid.x - old.height / 2, mid.y - old.width / 2, old.height, old.width};
  document_.images[index].frame = clampToPaper(turned);
  documentDidChange();
}

void SheetViewModel::rotateSelectedClockwise() {
  const auto indices = selectedIndices();
  if (indices.empty()) return;
  const auto snapshot = document_.images;
  for (auto i : indices) rotateClockwise(i);
  registerSnapshotUndo(countedName("Rotate", indices.size()), snapshot);
  redrawAll();
  if (delegate) delegate->refreshInspector();
  tellChanged();
}

// Centres on the printable area, which need not be the middle of the paper. It reports nothing
// itself; centerSelected does that.
void SheetViewModel::center(std::size_t index, bool horizontally, bool vertically) {
  const Rect printable = document_.layout.imageableBounds;
  auto& frame = document_.images[index].frame;
  if (horizontally) frame.x = printable.center().x - frame.width / 2;
  if (vertically) frame.y = printable.center().y - frame.height / 2;
}

void SheetViewModel::centerSelected(bool horizontally, bool vertically) {
  const auto indices = selectedIndices();
  if (indices.empty()) return;
  const auto snapshot = document_.images;
  // Each image is centred by itself, so several images centred both ways end up on top of each
  // other.
  for (auto i : indices) {
    center(i, horizontally, vertically);
    documentDidChange();
  }
  registerSnapshotUndo(countedName("Center", indices.size()), snapshot);
  redrawAll();
  if (delegate) delegate->refreshInspector();
}

PlacedImage SheetViewModel::duplicate(const PlacedImage& image) const {
  PlacedImage copy = image.withNewID();
  // Shifted right and down so that the copy does not hide the original.
  copy.frame.x += 12;
  copy.frame.y -= 12;
  return copy;
}

void SheetViewModel::duplicateSelected() {
  const auto indices = selectedIndices();
  if (indices.empty()) return;
  const auto snapshot = document_.images;
  const auto previousSelection = selectedIDs_;
  const auto previousAnchor = anchorID_;
  std::set<ID> copies;
  std::optional<ID> last;
  // Copies are only appended, so the remaining indices stay valid, and the copies lie above the
  // older images.
  for (auto i : indices) {
    auto copy = duplicate(document_.images[i]);
    copies.insert(copy.id());
    last = copy.id();
    document_.images.push_back(std::move(copy));
  }
  documentDidChange();
  setSelection(copies, last);
  // The former selection and anchor go with the undo step, because the IDs selected now belong to
  // copies that undo removes.
  registerSnapshotUndo(countedName("Duplicate", indices.size()), snapshot, previousSelection, previousAnchor);
  tellChanged();
}

void SheetViewModel::deleteSelected() {
  if (selectedIDs_.empty()) return;
  const auto snapshot = document_.images;
  const auto previousSelection = selectedIDs_;
  const auto previousAnchor = anchorID_;
  // Counted before the images are erased, as the undo name needs the number deleted.
  const auto count = selectedIndices().size();
  std::erase_if(document_.images, [&](const PlacedImage& image) { return selectedIDs_.contains(image.id()); });
  documentDidChange();
  // Must follow the erase, which reads selectedIDs_ to decide what goes.
  setSelection({}, std::nullopt);
  registerSnapshotUndo(countedName("Delete", count), snapshot, previousSelection, previousAnchor);
  tellChanged();
}

}  // namespace app
