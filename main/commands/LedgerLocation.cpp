#include "main/commands/LedgerLocation.hpp"

#include "main/CommandFailure.hpp"
#include "main/ledger/AppSupportPaths.hpp"
#include "platform/core/Folders.hpp"

#include <system_error>

namespace tool {
namespace LedgerLocation {

std::string defaultLedgerPath() {
  if (auto folder = AppSupportPaths::brandDirectory()) {
    std::error_code ignored;
    std::filesystem::create_directories(*folder, ignored);
    return (*folder / fileName).string();
  }
  return (platform::homeDirectory() / "Library/Application Support" / fileName).string();
}

std::unique_ptr<CurveLedger> openLedger(Arguments& arguments) {
  auto given = arguments.option("ledger");
  const auto path = given ? *given : defaultLedgerPath();
  try {
    return std::make_unique<CurveLedger>(std::filesystem::path(path));
  } catch (const std::exception& error) {
    throw CommandFailure("could not open the ledger at " + path + ": " + error.what());
  }
}

}  // namespace LedgerLocation
}  // namespace tool
