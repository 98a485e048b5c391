#pragma once
// The process-profile save panel on the platform file panel, with the
// accessory view when a check-box state is given. Main thread; blocks in the
// panel's modal loop.
#include "VelinorApp/CurveFiles/ProcessProfileSavePanel.hpp"

namespace app {

class QtProcessProfileSavePanel final : public ProcessProfileSavePanel {
 public:
  Answer run(const platform::FilePanelRequest& request, std::optional<bool> checkBox) override;
};

}  // namespace app
