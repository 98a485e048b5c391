#pragma once
#include "VelinorApp/PrintQueue/PrintJobStore.hpp"
#include "platform/core/Clock.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/core/UserDefaults.hpp"

#include <functional>
#include <memory>
#include <string>

namespace app {

// Export of the whole print history to a ".sorvanehistory" file and import
// of one, with their panels and messages. Main thread only. Every outcome
// ends in one message through `alerts`, except a cancelled panel.
class PrintHistoryTransfer {
 public:
  struct Context {
    std::shared_ptr<shared::SorvaneDatabase> database;  // null: store not open
    std::string sourceApp;
    platform::AlertPresenter* alerts = nullptr;
    platform::FilePanelPresenter* panels = nullptr;
    platform::UserDefaults* defaults = nullptr;
    const platform::Clock* clock = nullptr;
    // Reloads every open history window (without keeping the selection).
    std::function<void()> reloadHistoryWindows;
  };

  static void exportHistory(const Context& context);
  static void importHistory(const Context& context);
  static void presentMessage(const Context& context, const std::string& message, const std::string& informative);
};

}  // namespace app
