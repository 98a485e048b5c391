#include "VelinorApp/Diagnostics/ui/ReportProblemMenuItem.hpp"

#include "VelinorApp/Diagnostics/SupportReporter.hpp"
#include "VelinorApp/Diagnostics/XdgEmailComposer.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/Workspace.hpp"

#include <QtGlobal>

namespace app {
namespace {

// Identity of the item, so it is added once.
const char reportProblemTarget = 0;

void reportProblem() {
  XdgEmailComposer composer;
  SupportReporter::Environment environment;
  environment.composer = &composer;
  // The report's own alert always gives the path: no second alert says it
  // again, whether the opener cannot start or fails later.
  environment.reveal = [](const std::filesystem::path& file) {
    return platform::Workspace::revealFile(file, platform::Workspace::Failure::callerShowsPath);
  };
  environment.libraryVersions = {std::string("Qt ") + qVersion()};
  SupportReporter(std::move(environment)).reportProblem();
}

}  // namespace

void installReportProblemItem(platform::MainMenu& menu) {
  auto help = menu.addMenu("Help");
  if (help->hasItemWithTarget(&reportProblemTarget)) return;
  platform::MenuItem item;
  item.title = "Report a Problem\u2026";
  item.objectName = "ReportProblemItem";
  item.target = &reportProblemTarget;
  item.action = reportProblem;
  help->addItem(std::move(item));
  menu.notifyChanged();
}

}  // namespace app
