#pragma once
// The one "Measured Patches" panel of the application: created on first use,
// kept for the process, hidden when closed.

#include "shared/measurement/LocatedLabSample.hpp"

#include <optional>
#include <string>
#include <vector>

class QLabel;
class QWidget;

namespace app {

class MeasuredPatchGridView;

class MeasuredPatchGridWindowController {
public:
  static MeasuredPatchGridWindowController& shared();

  void show(const std::vector<shared::LocatedLabSample>& samples, const std::optional<std::string>& sourceName,
            const std::string& title);

  QWidget* window() const { return window_; }
  MeasuredPatchGridView* gridView() const { return gridView_; }
  QLabel* infoLabel() const { return infoLabel_; }

private:
  MeasuredPatchGridWindowController();
  QWidget* window_;
  MeasuredPatchGridView* gridView_;
  QLabel* infoLabel_;
};

}  // namespace app
