#pragma once
// The save panel of the digital-negative process profile, which for a
// negative-working process carries the "Leave pure white unprinted" check
// box. The ui/ side shows it on the platform file panel; tests script it.
#include "platform/core/Presenters.hpp"

#include <optional>

namespace app {

class ProcessProfileSavePanel {
 public:
  struct Answer {
    platform::FilePanelResponse response;
    bool checkBoxOn = false;
  };
  virtual ~ProcessProfileSavePanel() = default;
  // With a check-box state the panel shows the accessory starting in it;
  // without one, no accessory.
  virtual Answer run(const platform::FilePanelRequest& request, std::optional<bool> checkBox) = 0;

  static constexpr const char* checkBoxTitle = "Leave pure white unprinted";
  static constexpr const char* explanation =
      "Pure white (255) prints as clear film, so a white canvas around the image uses no ink; where the paper is "
      "coated it prints the deepest tone. Keep the image's own highlights at 254 or below: 254 prints as paper white, "
      "and the proof shows any 255 left in the image as the deepest tone.";
};

}  // namespace app
