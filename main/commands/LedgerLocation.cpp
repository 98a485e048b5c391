#include "main/commands/LedgerLocation.hpp"

#include "main/CommandFailure.hpp"
#include "main/ledger/AppSupportPaths.hpp"
#include "main/ledger/LedgerSchema.hpp"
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

namespace {

std::unique_ptr<CurveLedger> open(Arguments& arguments, bool forWriting) {
  auto given = arguments.option("ledger");
  const auto path = given ? *given : defaultLedgerPath();
  std::unique_ptr<CurveLedger> ledger;
  try {
    ledger = std::make_unique<CurveLedger>(std::filesystem::path(path));
  } catch (const std::exception& error) {
    throw CommandFailure("could not open the ledger at " + path + ": " + error.what());
  }
  if (const auto version = ledger->newerSchemaVersion(); version && forWriting) {
    throw CommandFailure(LedgerError::newerLedger(*version, LedgerSchema::currentVersion(), "the ledger at " + path).what());
  }
  return ledger;
}

}  // namespace

std::unique_ptr<CurveLedger> openLedger(Arguments& arguments) { return open(arguments, false); }

std::unique_ptr<CurveLedger> openLedgerForWriting(Arguments& arguments) { return open(arguments, true); }

}  // namespace LedgerLocation
}  // namespace tool
