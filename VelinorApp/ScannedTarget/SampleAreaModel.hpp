#pragma once
#include <optional>
#include <vector>

#include "platform/image/Point.hpp"
#include "platform/image/Rect.hpp"
#include "shared/measurement/SampleMode.hpp"

namespace app {

struct DisplaySize {
  double width = 0;
  double height = 0;
  friend bool operator==(const DisplaySize&, const DisplaySize&) = default;
};

// Where the scan is drawn inside the sample area and the rectangle the user
// draws on it, in view points with the origin at the lower left (y up).
// Image pixels have the same orientation; view = image × scalar + start.
class SampleAreaModel {
 public:
  // What a release of the mouse asks the view to do.
  enum class ReleaseAction { none, sampleRectangle, runGrid };

  shared::SampleMode sampleMode = shared::SampleMode::eyedropper;
  bool isInDeSkewMode = false;
  DisplaySize sampleImageSize;
  DisplaySize displayAreaSize;
  // The zero rectangle means no frame has been given: the image is centred.
  platform::Rect actualImageFrame;
  double scalar = 1;
  double displayHorizontalStart = 0;
  double displayVericalStart = 0;
  double scaledDisplayImageWidth = 0;
  double scaledDisplayImageHeight = 0;

  platform::Point displaySampleStart;
  platform::Point displaySampleEnd;
  platform::Point displaySampleOrigin;
  DisplaySize displaySampleSize;
  platform::Point sampleOrigin;
  DisplaySize sampleSize;
  bool isDragging = false;
  bool isPanning = false;
  // Zoom and pan are kept for the overlay's stroke width; they move nothing
  // drawn and leave the mapping between view points and pixels alone.
  double zoomLevel = 1;
  platform::Point panOffset;

  // The frame in which an image of `image` pixels is drawn fitted into a view
  // of `view` points; the zero rectangle for an empty image.
  static platform::Rect aspectFitImageFrame(DisplaySize image, DisplaySize view);

  void updateScalar();
  void updateDisplayGeometry();
  platform::Point imagePoint(platform::Point view) const;
  platform::Point viewPoint(platform::Point image) const;

  // The 3 × 3 pixel box centred under the pointer, or none when it does not
  // lie wholly on the image.
  std::optional<platform::Rect> eyedropperBox(platform::Point view) const;

  // The rectangle gesture. A press starts a rectangle (an Alt press pans
  // instead); Escape during a drag drops it and the rest of that gesture.
  void press(platform::Point view, bool alternate);
  void drag(platform::Point view, bool spaceHeld);
  ReleaseAction release(platform::Point view);
  // True when Escape ended a drag (nothing else is to happen).
  bool escape();
  // The drawn rectangle in image pixels, or none when it covers no pixel of
  // the image: a click without a drag, or a rectangle off the image.
  std::optional<platform::Rect> sampleRectangle() const;
  // Forgets the rectangle (sizes, start and image values), as after a resize.
  void clearRectangle();

  // Ctrl+= / Ctrl+- (by 1.2), Ctrl+0 and Ctrl+9 (back to 1, no pan), Ctrl+1;
  // the zoom stays within 0.1 to 10.
  void zoomIn();
  void zoomOut();
  void resetZoom();
  void zoomToActualSize();
  // A scroll pans; with Ctrl it zooms about the pointer (view points).
  void scroll(double deltaX, double deltaY, bool command, platform::Point pointer);

 private:
  void updateFromEnds();
  bool ignoringGesture_ = false;
  bool isRepositioning_ = false;
  platform::Point lastPanLocation_;
};

}  // namespace app
