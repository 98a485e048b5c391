#pragma once
// One .quad curve while the user adjusts it as a whole: the curve as loaded,
// as edited channel by channel, and after the global adjustments (scale,
// limits, smoothing, boost, zeroed first step, fourth-channel follow, gamma),
// which also go into the document's output curves.
//
// Main thread: creation, recompute(), setLimits() and the channel operations
// run on the caller's thread. setInkLimit() computes on a global queue from a
// copy taken at the call, stores on the main queue and then reports from the
// global queue; a later call supersedes an earlier one, and a
// model destroyed meanwhile is never touched.
#include "VelinorApp/CurveFiles/QuadDataFile.hpp"
#include "VelinorApp/Linearization/QuadEditorDelegate.hpp"

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace app {

class QuadEditorModel {
 public:
  using Curves = std::vector<std::vector<double>>;

  // Reports quadEditorDidLoad when the document has input curves.
  QuadEditorModel(std::shared_ptr<QuadDataFile> quadData, std::weak_ptr<QuadEditorDelegate> delegate);
  ~QuadEditorModel();
  QuadEditorModel(const QuadEditorModel&) = delete;
  QuadEditorModel& operator=(const QuadEditorModel&) = delete;

  std::weak_ptr<QuadEditorDelegate> delegate;
  std::shared_ptr<QuadDataFile> quadData;
  std::optional<Curves> originalQuadCurve;
  std::optional<Curves> inputQuadCurve;
  std::optional<Curves> outputQuadCurve;
  bool boostYellow = false;
  bool boostAll = true;
  bool zeroFirstQuad = true;
  double gamma = 1.0;
  double mainBoost = 0;
  double mainScale = 1.0;
  int lowLimit = 0;
  int highLimit = 255;
  int mainSmoothing = 0;
  int kIndex = 0;
  bool isP700 = false;

  // The adjustment pipeline; reports quadEditorDidUpdate. A curve without
  // channels is left alone.
  void recompute();
  // Scales the edited curve so the black end reaches the fraction of full
  // ink; reported as quadEditorDidScale. A reference end of 0 (or a limit
  // that is not finite) changes and reports nothing.
  void setInkLimit(double limit);
  // Truncated to Int; recomputes only when something changed. Limits that
  // are not finite numbers are ignored.
  void setLimits(double low, double high);
  // The pipeline's result for an input, without storing or reporting it.
  Curves adjusted(const Curves& input) const;
  // Takes a channel the user drew over the adjusted curve: the input becomes
  // what the current adjustments turn into it (mapped back through them, so
  // they are applied once), the output channel the drawing itself. No
  // recompute. Out-of-range indices are ignored.
  void acceptEditedChannel(int index, const std::vector<double>& edited);
  // Takes a channel the user drew over the shown curve as that channel. The
  // adjustments in force (scale, limits, smoothing, boost, gamma) cannot all
  // be undone exactly, so they are folded into every channel and set back to
  // neutral: what was shown stays as it was, the drawn channel is exactly
  // the drawing, and a later change of an adjustment applies once to all of
  // them. The fourth channel keeps following channel 0 from its own source.
  // Stores into the model and the document and reports quadEditorDidUpdate;
  // false (nothing changed) for an index that is not a channel.
  bool acceptDrawnChannel(int index, const std::vector<double>& drawn);
  // Every adjustment at the value that leaves a curve as it is.
  bool adjustmentsAreNeutral() const;
  // Out-of-range indices are ignored. No recompute.
  void replaceInputChannel(int index, const std::vector<double>& channel);
  void restoreInputChannel(int index);
  void detectMatteBlackChannel();
  Curves boost(const Curves& curves, double amount) const;

  // The step at which the fourth channel is cut by the follow rule: channel
  // 0's last value on the 0 ... 255 scale (truncated; above 254 is 255).
  static int followEnd(double lastValue);
  // The curves of setInkLimit, or none when nothing can be scaled.
  static std::optional<std::pair<Curves, double>> inkLimited(const Curves& input, bool isP700, double limit);

 private:
  // A source for channel 3 that the follow rule with this end turns (as near
  // as it can) into the wanted channel; steps it does not read stay.
  static std::vector<double> followSourceGiving(const std::vector<double>& wanted, int end,
                                                const std::vector<double>& source);
  // Whether channel 3 is rebuilt from its input by the follow rule.
  bool followsChannelZero(const Curves& input, const Curves& result) const;
  // The input channel the current adjustments turn (as near as they can)
  // into the wanted output.
  std::vector<double> inputGiving(std::size_t index, const std::vector<double>& wanted) const;
  // Lives as long as the model; background work holds it weakly.
  struct Life {
    std::atomic<unsigned long> inkLimitGeneration{0};
  };
  std::shared_ptr<Life> life_ = std::make_shared<Life>();
};

}  // namespace app
