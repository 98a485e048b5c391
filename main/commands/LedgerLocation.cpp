/*
 * Finds the ledger file, opens it and words a failure so that the user knows what to do next. The
 * two public openers share one routine and differ only in how they treat a ledger with a newer
 * schema: it may be read but not written to. A path given with --ledger wins over the default one.
 */
#include "main/commands/LedgerLocation.hpp"

#include "main/CommandFailure.hpp"
#include "main/CommandLine.hpp"
#include "main/ledger/AppSupportPaths.hpp"
#include "main/ledger/LedgerSchema.hpp"
#include "platform/core/FileError.hpp"
#include "platform/core/Folders.hpp"
#include "shared/database/SorvaneDatabaseError.hpp"

#include <cerrno>
#include <system_error>

namespace tool {
namespace LedgerLocation {

// Looking up the default path also creates its folder, even for a command that only reads. A
// failure to create it is ignored here and shows when the ledger is opened. Without a brand
// directory the file goes directly into Application Support under the home folder.
std::string defaultLedgerPath() {
  if (auto folder = AppSupportPaths::brandDirectory()) {
    std::error_code ignored;
    std::filesystem::create_directories(*folder, ignored);
    return (*folder / fileName).string();
  }
  return (platform::homeDirectory() / "Library/Application Support" / fileName).string();
}

// Picks the first reason that matches, so the order matters: the system error for a read-only
// disk, then SQLite's wording, then the kind of failure. A migration stopped by "database is
// locked" is thus reported as in use, not as a file of another program. SQLite's own message is
// always appended to such a reason.
std::string openingFailure(const std::exception& error) {
  const auto* database = dynamic_cast<const shared::SorvaneDatabaseError*>(&error);
  if (!database) {
    // The file layer's messages are already the user's; anything else is not.
    if (dynamic_cast<const platform::FileError*>(&error)) return error.what();
    return std::string("it could not be read (") + CommandLine::describe(error) + ").";
  }
  const std::string& message = database->message();
  const auto says = [&](std::string_view text) { return message.find(text) != std::string::npos; };
  std::string reason;
  // SQLite words a full or read-only disk as "disk I/O error" or "unable to
  // open database file"; the system's own error tells which it was.
  if (database->systemError() == EROFS) {
    reason = "it lies on a read-only disk, and sorvane-lr writes beside the ledger even to read it. Copy the ledger "
             "to a folder you may write to and give the copy with --ledger, or make the disk writable.";
  } else if (says("file is not a database")) {
    reason = "the file is not a sorvane-lr ledger (it is not a database). Move it aside, or give another file with "
             "--ledger.";
  } else if (says("malformed") || says("corrupt")) {
    reason = "the file is damaged. Move it aside and restore a copy from a backup, or give another file with "
             "--ledger.";
  } else if (says("locked") || says("busy")) {
    reason = "it is in use by another sorvane-lr run and stayed locked. Run the command again in a moment.";
  } else if (says("full") || database->systemError() == ENOSPC) {
    // The system error is checked as well as the text, since a full disk can also surface as a
    // plain I/O error.
    reason = "the disk is full. Make room, then run the command again.";
  } else if (says("readonly") || says("read-only")) {
    reason = "the file cannot be written. Check its permissions and those of its folder.";
  } else if (database->kind() == shared::SorvaneDatabaseError::Kind::migrationFailed) {
    reason = "it could not be brought up to date (step to schema v" + std::to_string(database->version()) +
             "): it holds tables or columns this version of sorvane-lr did not make, so it may belong to another "
             "program or be damaged. Move it aside, or give another file with --ledger.";
  } else if (database->kind() == shared::SorvaneDatabaseError::Kind::openFailed) {
    reason = "the file cannot be opened or created. Check that its folder exists and that you may write there.";
  } else {
    reason = "the database refused to open it.";
  }
  return reason + " (SQLite: " + message + ")";
}

namespace {

std::unique_ptr<CurveLedger> open(Arguments& arguments, bool forWriting) {
  auto given = arguments.option("ledger");
  const auto path = given ? *given : defaultLedgerPath();
  std::unique_ptr<CurveLedger> ledger;
  try {
    ledger = std::make_unique<CurveLedger>(std::filesystem::path(path));
  } catch (const std::exception& error) {
    throw CommandFailure("could not open the ledger at " + path + ": " + openingFailure(error));
  }
  // Checked only once the ledger is open, because its version is read from the opened ledger. A
  // reader gets the newer ledger all the same; a writer is refused before it can change anything
  // through it.
  if (const auto version = ledger->newerSchemaVersion(); version && forWriting) {
    throw CommandFailure(LedgerError::newerLedger(*version, LedgerSchema::currentVersion(), "the ledger at " + path).what());
  }
  return ledger;
}

}  // namespace

std::unique_ptr<CurveLedger> openLedger(Arguments& arguments) { return open(arguments, false); }

// Commands that change the ledger must come through here, as the other opener skips the check for
// a newer schema.
std::unique_ptr<CurveLedger> openLedgerForWriting(Arguments& arguments) { return open(arguments, true); }

}  // namespace LedgerLocation
}  // namespace tool
