#pragma once
#include <QImage>
#include <QWidget>

#include <any>
#include <map>
#include <string>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "VelinorApp/Diagnostics/NotificationNames.hpp"
#include "VelinorApp/ScannedTarget/ChartGrid.hpp"
#include "VelinorApp/ScannedTarget/SampleAreaModel.hpp"
#include "shared/measurement/PatchSampler.hpp"

class QMimeData;
class QPainter;

namespace app {

// The view over the scan that turns the pointer into samples. It draws the
// display copy of the scan, the drawn rectangle, the grid markers and the
// corner overlay, and posts its readings on the default notification
// centre with itself as the object, so a window hears only its own view.
class SampleAreaView : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* patchSampleUpdated = NotificationNames::patchSampleUpdated;
  static constexpr const char* eyedropperLiveReadout = NotificationNames::eyedropperLiveReadout;
  static constexpr const char* eyedropperSampleTaken = NotificationNames::eyedropperSampleTaken;
  static constexpr const char* perspectiveCornerClicked = NotificationNames::perspectiveCornerClicked;
  static constexpr const char* calibrationEscapePressed = NotificationNames::calibrationEscapePressed;
  static constexpr const char* deSkewEscapePressed = NotificationNames::deSkewEscapePressed;

  explicit SampleAreaView(QWidget* parent = nullptr);

  SampleAreaModel model;
  shared::PatchSampler sampler;
  std::optional<ChartGrid> grid;
  std::optional<std::vector<platform::Point>> perspectiveOverlayPoints;

  void setSampleMode(shared::SampleMode mode);
  // Accepts a dropped file of one of these lower-case extensions.
  void configureImageDrop(std::vector<std::string> extensions, std::function<void(const std::filesystem::path&)> onDrop);
  // The scan's display copy and its size in pixels; fits it to the view.
  void setDisplayImage(QImage image, DisplaySize imageSize);
  void refreshLayout();
  void clearMarkers();
  const std::vector<platform::Rect>& gridMarkers() const { return markers_; }
  // Runs the grid over the drawn rectangle (after the window's confirmation).
  void sampleGrid();
  // A view point (y up) from a widget position.
  platform::Point viewPoint(QPointF widgetPosition) const;
  QPointF widgetPoint(platform::Point viewPoint) const;

 signals:
  // A grid release asks the window to confirm before sampling.
  void gridRequested();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void keyReleaseEvent(QKeyEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void dragEnterEvent(QDragEnterEvent*) override;
  void dragMoveEvent(QDragMoveEvent*) override;
  void dragLeaveEvent(QDragLeaveEvent*) override;
  void dropEvent(QDropEvent*) override;

 private:
  void post(const char* name, std::map<std::string, std::any> userInfo = {});
  void sampleEyedropper(platform::Point view, bool taken);
  // Up to four corners (image pixels): marks, labels and the path between them.
  void drawPerspectiveOverlay(QPainter& p, const std::vector<platform::Point>& points) const;
  QImage image_;
  std::vector<platform::Rect> markers_;
  std::optional<std::filesystem::path> acceptedDrop(const QMimeData* data) const;
  bool spaceHeld_ = false;
  bool isReceivingImageDrop_ = false;
  std::vector<std::string> acceptedDropExtensions_;
  std::function<void(const std::filesystem::path&)> onImageDropped_;
};

}  // namespace app
