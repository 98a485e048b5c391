#pragma once
#include "VelinorApp/Negatives/DigitalNegativeRenderer.hpp"
#include "VelinorApp/Negatives/FWGradientMapFilter.hpp"
#include "VelinorApp/SheetLayout/SheetViewTypes.hpp"
#include "VelinorApp/Sheets/GraySampler.hpp"
#include "VelinorApp/Sheets/RGBSampler.hpp"
#include "VelinorApp/Sheets/SheetDocument.hpp"
#include "VelinorApp/Sheets/SourceImageCache.hpp"
#include "VelinorApp/Sheets/UUID.hpp"
#include "platform/image/AffineTransform.hpp"
#include "platform/image/Bitmap.hpp"
#include "platform/image/ImageContext.hpp"

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace app {

// What the canvas model asks of the view that shows it: redraws, the undo
// stack of its window, and facts about the window and screen.
class SheetViewHost {
 public:
  virtual ~SheetViewHost() = default;
  virtual void setNeedsDisplay() = 0;
  // A rectangle in view points, y up.
  virtual void setNeedsDisplayInRect(const Rect& viewRect) = 0;
  // Registers one undo action under a name; false without an undo manager.
  virtual bool registerUndo(const std::string& actionName, std::function<void()> action) = 0;
  virtual void noteRecentDocument(const std::filesystem::path&) {}
  // Several, in order; the list of recent documents is written once.
  virtual void noteRecentDocuments(const std::vector<std::filesystem::path>& files) {
    for (const auto& file : files) noteRecentDocument(file);
  }
};

struct ModifierKeys {
  bool shift = false;
  bool command = false;  // Ctrl on Linux
};

// The sheet canvas without its drawing: the document, selection, zoom
// geometry, pointer and keyboard editing, commands, arrangement, placement,
// previews and eyedropper readings. Main thread only; the view that owns it
// forwards events and draws from it.
class SheetViewModel {
 public:
  using ID = UUID;
  enum class DragMode { resize, none, move, marquee };
  enum class MarqueeMode { replace, add, toggle };
  enum class Corner { bottomLeft = 0, bottomRight = 1, topLeft = 2, topRight = 3 };

  struct PreviewCacheEntry {
    ImageEdits edits;
    SheetPreviewMode mode = SheetPreviewMode::original;
    std::optional<TileProfile> profile;
    std::int64_t rotation = 0;
    ProcessKind kind = ProcessKind::negative;
    std::optional<std::string> colorKey;
    std::shared_ptr<const platform::Bitmap> image;
  };

  static constexpr double handleSize = 9;
  static constexpr double minTileSide = 24;
  static constexpr double contentInset = 24;
  static constexpr double rulerThickness = 20;
  static constexpr double keepOnPaper = 24;
  static constexpr double cascadeStep = 24;
  static constexpr double gutter = 12;

  explicit SheetViewModel(SheetViewHost* host = nullptr);
  ~SheetViewModel();
  SheetViewModel(const SheetViewModel&) = delete;
  SheetViewModel& operator=(const SheetViewModel&) = delete;

  static SheetDocument makeDefaultDocument();

  // Collaborators.
  SheetViewDelegate* delegate = nullptr;
  // Called after an add with the files that decoded, for the controller's
  // calibration status and chart defaults.
  std::function<void(const std::vector<std::filesystem::path>&)> imagesDecoded;
  void setCache(std::shared_ptr<SourceImageCache> cache) { cache_ = std::move(cache); }
  const std::shared_ptr<SourceImageCache>& cache() const { return cache_; }

  // Document. Every change through mutateDocument ends in documentDidChange.
  const SheetDocument& document() const { return document_; }
  void setDocument(SheetDocument document);
  void mutateDocument(const std::function<void(SheetDocument&)>& change);
  void documentDidChange();
  bool isCoalescingRedraw = false;

  // View settings.
  SheetPreviewMode previewMode = SheetPreviewMode::original;
  bool softProofGamutCheck = false;
  bool eyedropperEnabled = false;
  SheetZoomMode zoomMode = SheetZoomMode::fit;
  SheetUnits units = SheetUnits::imperial;
  bool showRulerGuides = false;
  bool snapToGrid = true;
  bool showClippingWarning = true;
  const std::optional<std::string>& printConditionsLabel() const { return printConditionsLabel_; }
  void setPrintConditionsLabel(std::optional<std::string> label);

  // Selection.
  const std::set<ID>& selectedIDs() const { return selectedIDs_; }
  const std::optional<ID>& anchorID() const { return anchorID_; }
  void setSelection(const std::set<ID>& ids, const std::optional<ID>& anchor);
  void toggleSelection(const ID& id);
  void extendSelection(const ID& id);
  void selectAllImages();
  const PlacedImage* anchorImage() const;
  std::vector<std::size_t> selectedIndices() const;

  // Geometry. The host keeps these facts current.
  Size boundsSize;
  // None while the view has no window.
  std::optional<double> backingScaleFactor;
  // Screen width in points and physical millimetres; none without a screen.
  std::optional<double> screenWidthPoints;
  std::optional<double> screenWidthMillimetres;
  platform::AffineTransform sheetToViewTransform() const;
  double zoomScale() const;
  double printSizeScale() const;
  // The frame size for a clip view of this size (the scroll view's content).
  Size frameSize(const Size& clip) const;
  Point viewToSheet(const Point& view) const;
  Rect sheetToView(const Rect& sheet) const;

  // Images and undo.
  void addImages(const std::vector<std::filesystem::path>& urls, bool noteRecent);
  // The file headers already read (elsewhere than on the main thread); a
  // file without an entry has its header read here.
  using KnownHeaders = std::map<std::filesystem::path, std::optional<SourceImageCache::HeaderInfo>>;
  void addImages(const std::vector<std::filesystem::path>& urls, bool noteRecent, const KnownHeaders& headers);
  void registerImagesUndo(const std::string& name, const std::vector<PlacedImage>& previousImages,
                          const std::optional<ID>& previousAnchor);
  void restoreImages(const std::string& name, const std::vector<PlacedImage>& images, const std::set<ID>& selection,
                     const std::optional<ID>& anchor);
  // Registers "name" restoring this snapshot when the list differs from it;
  // the selection it restores is the current one unless given.
  void registerSnapshotUndo(const std::string& name, const std::vector<PlacedImage>& snapshot);
  void registerSnapshotUndo(const std::string& name, const std::vector<PlacedImage>& snapshot,
                            const std::set<ID>& selection, const std::optional<ID>& anchor);

  // Placement.
  Rect initialFrame(const Size& pixelSize, const std::optional<Size>& sourceDPI, int cascadeIndex) const;
  struct AddContext {
    std::set<ID> newIDs;
    std::vector<std::filesystem::path> urls;
    bool noteRecent = false;
    bool sheetWasEmpty = false;
  };
  void finishAddingImages(const SourceImageCache::Entries& entries, const AddContext& context);
  void applyPlacementSize();
  void resizeToPlacementSize();

  // Arrangement.
  void autoArrange(bool registerUndo, double gutter);
  std::optional<std::string> flowArrange(const std::vector<std::size_t>& indices, const Rect& area, double gutter);
  std::optional<std::string> arrangeNewImages(const std::set<ID>& newIDs);

  // Pointer editing (view points, y up).
  static std::array<Rect, 4> handleRects(const Rect& viewRect);
  Size clampMoveOffset(Size offset, const std::vector<Rect>& frames) const;
  // The one-frame paper rule.
  Rect clampToPaper(Rect frame) const;
  void updateMarqueeSelection(const Rect& marquee);
  void mouseDown(const Point& viewPoint, ModifierKeys modifiers);
  void mouseDragged(const Point& viewPoint);
  void mouseUp();
  double gridStep() const;
  DragMode dragMode() const { return dragMode_; }
  std::optional<Corner> dragCorner() const { return dragCorner_; }
  MarqueeMode marqueeMode() const { return marqueeMode_; }
  const std::optional<Rect>& marqueeRectSheet() const { return marqueeRectSheet_; }
  // The image under a sheet point, topmost first.
  std::optional<std::size_t> hitTest(const Point& sheetPoint) const;

  // Keyboard.
  void nudgeSelection(double dx, double dy, bool isRepeat);
  enum class Key { up, down, left, right, forwardDelete, backspace, escape, functionKey, other };
  // False when the key goes on to the superclass.
  bool keyDown(Key key, bool shift, bool isRepeat);
  // Command alone (no other modifier) and one character, lower-cased.
  bool performKeyEquivalent(const std::string& character);
  bool handleTableKey(Key key, const std::string& character, bool control, bool option, bool command);
  void cancelOperation();
  // Context menu: the image the menu is for, after selecting it; none on empty paper.
  std::optional<std::size_t> prepareContextMenu(const Point& viewPoint);
  static bool isAcceptedImageFile(const std::filesystem::path& url);
  static std::vector<std::filesystem::path> droppedImageURLs(const std::vector<std::filesystem::path>& urls);

  // Commands.
  void rotateSelectedClockwise();
  void centerSelected(bool horizontally, bool vertically);
  void duplicateSelected();
  void deleteSelected();
  void rotateClockwise(std::size_t index);
  void center(std::size_t index, bool horizontally, bool vertically);
  PlacedImage duplicate(const PlacedImage& image) const;

  // Drawing geometry (view points).
  Rect redrawRect(const PlacedImage& image) const;
  // The fitted image inside the frame when the source is decoded, else the frame.
  Rect imageRect(const PlacedImage& image, const std::optional<SourceImageCache::Entry>& entry) const;
  // Where the preview is drawn: imageRect, moved as a mirrored tile moves on
  // the paper (mirroredTileShift); it shows only inside imageRect.
  Rect previewRect(const PlacedImage& image, const std::optional<SourceImageCache::Entry>& entry) const;

  // Previews.
  bool showsMirrored(const PlacedImage& image) const;
  std::optional<std::string> proofColorKey() const;
  // Always an image: the entry's own when nothing better can be made.
  std::shared_ptr<const platform::Bitmap> previewImage(const PlacedImage& image, const SourceImageCache::Entry& entry);
  // A file whose reduced preview is drawn or read larger than it holds: it is
  // decoded again (once at each zoom, so previews the cache cannot all keep
  // do not chase each other) and the sheet redrawn when it is.
  void askForWholePreview(const std::filesystem::path& url);
  std::map<ID, PreviewCacheEntry> editedPreviewCache;
  void resetPreviews();  // previews and samplers

  // Eyedropper.
  std::optional<std::string> eyedropperReadout(const Point& viewPoint);
  void eyedropperEnabledDidChange(bool previous);
  std::map<std::filesystem::path, GraySampler> graySamplers;
  std::map<std::filesystem::path, RGBSampler> rgbSamplers;

 private:
  void redrawAll();
  void tellChanged();  // reloadImageQueue, refreshInspector, updateStatusLine
  Size aspectOf(const PlacedImage& image) const;
  std::optional<SourceImageCache::Entry> cachedEntry(const std::filesystem::path& url) const;
  void applyMoveStep(const Size& offset);
  void changeFrames(const std::function<void()>& change, const std::vector<ID>& affected);

  SheetViewHost* host_;
  std::shared_ptr<SourceImageCache> cache_;
  platform::ImageContext renderContext_;
  DigitalNegativeRenderer negativeRenderer_;
  FWGradientMapFilter proofFilter_;
  SheetDocument document_;
  std::optional<std::string> printConditionsLabel_;
  std::set<ID> selectedIDs_;
  std::optional<ID> anchorID_;

  DragMode dragMode_ = DragMode::none;
  std::optional<Corner> dragCorner_;
  std::optional<Point> dragStartSheet_;
  std::optional<Rect> dragOriginalFrame_;
  std::vector<std::pair<ID, Rect>> dragOriginalFrames_;
  std::optional<std::vector<PlacedImage>> dragUndoImages_;
  MarqueeMode marqueeMode_ = MarqueeMode::replace;
  std::optional<Rect> marqueeRectSheet_;
  std::set<ID> marqueeBaseSelection_;
  std::optional<ID> marqueeBaseAnchor_;
  std::optional<ID> pendingCollapseID_;
  // Adds still being read, and the files refused since none was: files
  // opened one by one at once (File ▸ Open, a launch) are told together.
  int addsBeingRead_ = 0;
  std::vector<std::string> unreadableWhileReading_;
  std::vector<std::string> shortOfMemoryWhileReading_;
  std::set<std::filesystem::path> askedWhole_;
  std::vector<std::filesystem::path> wholeDue_;
  double askedAtScale_ = 0;

  // Completions and undo actions check it, so a released model is never called.
  std::shared_ptr<SheetViewModel*> alive_;
};

}  // namespace app
