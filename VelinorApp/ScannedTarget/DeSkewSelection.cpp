/*
 * Walks the user through clicking four corners, one dialog per click. `start` opens the sequence,
 * `recordCorner` stores a click and sets `pending_`, and `confirmation` builds the dialog from the
 * number of corners held. The answer goes to `continueSelection`, which moves `state_` on, or to
 * `redoCorner`, which drops the last corner. Until `pending_` is cleared no further click is
 * taken, so corners and states stay in step.
 */
#include "VelinorApp/ScannedTarget/DeSkewSelection.hpp"

#include <array>

namespace app {

namespace {
// Indexed by click order, which must match the selecting states and the corner order
// `perspectiveTargets` expects.
const std::array<const char*, 4> cornerNames{"Top-Left", "Top-Right", "Bottom-Right", "Bottom-Left"};
const std::array<const char*, 4> nextSteps{"Next: Click the Top-Right corner", "Next: Click the Bottom-Right corner",
                                           "Next: Click the Bottom-Left corner", ""};
}  // namespace

const ScannedTargetAlert DeSkewSelection::startedAlert{
    "Perspective Correction Started",
    "Click the four corners of your target in this order:\n1. Top-Left corner\n2. Top-Right corner\n"
    "3. Bottom-Right corner\n4. Bottom-Left corner\n\nAfter each corner, you'll be prompted to continue or redo.",
    {"OK"}};

const ScannedTargetAlert DeSkewSelection::escapeAlert{"Cancel Perspective Correction?",
                                               "This will exit de-skew mode and clear all selected corners.",
                                               {"Cancel De-Skew", "Continue De-Skew"}};

bool DeSkewSelection::isSelecting() const {
  // `cornersPicked` counts as selecting, so the last corner can still be redone and clicked again
  // after the fourth one was confirmed.
  return state_ != DeSkewState::notStarted && state_ != DeSkewState::correctionApplied;
}

void DeSkewSelection::start() {
  state_ = DeSkewState::selectingTopLeft;
  corners_.clear();
  pending_ = false;
}

bool DeSkewSelection::recordCorner(platform::Point point) {
  if (!isSelecting() || pending_ || corners_.size() >= 4) return false;
  corners_.push_back(point);
  pending_ = true;
  return true;
}

std::optional<ScannedTargetAlert> DeSkewSelection::confirmation() const {
  const std::size_t n = corners_.size();
  if (n == 0) return std::nullopt;
  // The last corner has index n - 1. After the first click n is 1: the title names Top-Left and
  // the text asks for Top-Right.
  if (n < 4)
    return ScannedTargetAlert{std::string(cornerNames[n - 1]) + " Corner Selected ✓",
                       "Corner " + std::to_string(n) + " of 4 selected.\n\n" + nextSteps[n - 1],
                       {"Continue", "Redo This Corner"}};
  return ScannedTargetAlert{"All Corners Selected ✓",
                     "All 4 corners have been selected.\n\nReady to apply perspective correction.",
                     {"Apply Correction", "Redo Bottom-Left Corner", "Cancel"}};
}

void DeSkewSelection::continueSelection() {
  // Cleared whatever the state, so that the next click is accepted.
  pending_ = false;
  switch (state_) {
    case DeSkewState::selectingTopLeft: state_ = DeSkewState::selectingTopRight; break;
    case DeSkewState::selectingTopRight: state_ = DeSkewState::selectingBottomRight; break;
    case DeSkewState::selectingBottomRight: state_ = DeSkewState::selectingBottomLeft; break;
    // All four are in; from here a further continue changes nothing but `pending_`.
    case DeSkewState::selectingBottomLeft: state_ = DeSkewState::cornersPicked; break;
    default: break;
  }
}

// Leaves `state_` alone: the state has not advanced while the dialog is open, so the next click
// refills the same corner. With three corners held, a redo leaves two and the next click is the
// third again.
void DeSkewSelection::redoCorner() {
  pending_ = false;
  if (!corners_.empty()) corners_.pop_back();
}

void DeSkewSelection::cancel() {
  state_ = DeSkewState::notStarted;
  corners_.clear();
  pending_ = false;
}

void DeSkewSelection::markApplied() {
  state_ = DeSkewState::correctionApplied;
  // The corners were clicked on the image before correction, so they do not fit the corrected one.
  corners_.clear();
  pending_ = false;
}

void DeSkewSelection::reset() { cancel(); }

}  // namespace app
