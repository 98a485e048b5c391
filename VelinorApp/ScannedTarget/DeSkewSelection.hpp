#pragma once
#include <optional>
#include <string>
#include <vector>

#include "VelinorApp/ScannedTarget/ScannedTargetAlert.hpp"
#include "platform/image/Point.hpp"

namespace app {

enum class DeSkewState {
  notStarted,
  selectingTopLeft,
  selectingTopRight,
  selectingBottomRight,
  selectingBottomLeft,
  cornersPicked,
  correctionApplied
};

// The four-corner selection: which corner is next, the corners clicked so
// far (image pixels of the displayed image, y up) and the dialogue's texts.
// The window shows the alerts and forwards the answers.
class DeSkewSelection {
 public:
  static const ScannedTargetAlert startedAlert;
  static const ScannedTargetAlert escapeAlert;

  DeSkewState deSkewState() const { return state_; }
  const std::vector<platform::Point>& perspectiveCorners() const { return corners_; }
  bool isSelecting() const;
  // A corner dialog is due or showing; clicks wait for its answer.
  bool isConfirmationPending() const { return pending_; }

  // Starts afresh in any state.
  void start();
  // Records a corner while selecting; false (nothing recorded) otherwise,
  // while a corner dialog is pending, or once four corners are in.
  bool recordCorner(platform::Point point);
  // The dialog for the corners recorded; none without any.
  std::optional<ScannedTargetAlert> confirmation() const;
  // Answers to the corner dialog.
  void continueSelection();
  void redoCorner();
  // Leaves the selection; an earlier applied correction is not touched.
  void cancel();
  // The four corners have been taken into the transformation.
  void markApplied();
  // The correction could not be solved: the corners stay for a redo.
  void keepAfterFailedApply() { pending_ = false; }
  // Back to the start of the window (a reset of the transformations).
  void reset();

 private:
  DeSkewState state_ = DeSkewState::notStarted;
  std::vector<platform::Point> corners_;
  bool pending_ = false;
};

}  // namespace app
