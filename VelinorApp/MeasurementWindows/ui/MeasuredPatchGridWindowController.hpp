#pragma once
// The one "Measured Patches" panel of the application: created on first use,
// kept for the process, hidden when closed (Ctrl+W too). A floating tool
// window of the window that last showed it: above that window, not above
// other windows or their alerts.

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

  // owner: the window asking; the panel floats above it.
  void show(const std::vector<shared::LocatedLabSample>& samples, const std::optional<std::string>& sourceName,
            const std::string& title, QWidget* owner = nullptr);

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
