/*
 * Runs one command of the tool: the first word selects it, the other words are handed to it, and
 * an exception it throws becomes an "error: " line with status 1. The helpers used by commands
 * write to the streams they are given, so a run can be captured in-process. For the plugin, a
 * failure travels as a report on the output stream instead. Error texts are rewritten for the user
 * before they are shown, with the ledger's database errors sorted most finely.
 */
#include "main/CommandLine.hpp"

#include <cerrno>
#include <ctime>
#include <exception>
#include <filesystem>
#include <ostream>

#include "main/ComplaintCounter.hpp"
#include "main/commands/Command.hpp"
#include "platform/core/DriverRoots.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"
#include "shared/database/SorvaneDatabaseError.hpp"
#include "platform/core/Text.hpp"

#include <nlohmann/json.hpp>

namespace tool {
namespace {

// A local static is created on first use, so the path can be set or read at any time and is empty
// until set. invocationPath hands out a reference to this same string, so a later set changes what
// its holder sees.
std::string& invocationPathStorage() {
  static std::string path;
  return path;
}

int runCommand(Command& command, std::vector<std::string> arguments, std::ostream& out,
               std::ostream& err) {
  try {
    return command.run(std::move(arguments), out, err);
  } catch (const std::bad_alloc&) {
    return CommandLine::fail(err, "out of memory");
  } catch (const std::exception& error) {
    return CommandLine::fail(err, CommandLine::describe(error));
  }
}

}  // namespace

int CommandLine::run(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  if (words.empty()) {
    out << usage() << '\n';
    return 2;
  }
  const std::string& word = words.front();
  // The arguments are a copy without the command word. The word itself stays a reference into the
  // caller's list, which moving the arguments does not touch.
  std::vector<std::string> arguments(words.begin() + 1, words.end());
  if (auto command = makeCommand(word)) {
    // In-process runs (tests) count reader complaints as the program does.
    ComplaintCounter::install();
    int status = runCommand(*command, std::move(arguments), out, err);
    out.flush();
    err.flush();
    return status;
  }
  out << usage() << '\n';
  // Help and an unknown word print the same usage text and differ only in status: "help" gives 0,
  // "foo" gives 2. A word that makeCommand accepts never gets this far.
  return (word == "-h" || word == "--help" || word == "help") ? 0 : 2;
}

void CommandLine::setInvocationPath(std::string path) { invocationPathStorage() = std::move(path); }

const std::string& CommandLine::invocationPath() { return invocationPathStorage(); }

int CommandLine::fail(std::ostream& err, std::string_view message) {
  err << "error: " << message << '\n';
  err.flush();
  return 1;
}

int CommandLine::emitForPlugin(std::ostream& out, const PluginReport::Report& report) {
  out << PluginReport::encode(report) << '\n';
  out.flush();
  return 0;
}

// For the plugin, a failure still gives status 0 and leaves err untouched, so the failure has to
// be read from the report and not from the exit status.
int CommandLine::failFor(bool plugin, std::string_view message, std::ostream& out,
                         std::ostream& err) {
  if (!plugin) return fail(err, message);
  out << PluginReport::failure(message) << '\n';
  out.flush();
  return 0;
}

void CommandLine::say(std::ostream& out, std::string_view text) { out << text << '\n'; }

std::string CommandLine::today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, so 125, 2 and 7 become 2025-03-07. The day is that
  // of the local time zone.
  return platform::formatC("%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// Fills each line with as many words as fit, measuring in graphemes so that accented letters do
// not count by their bytes. With width 5, "aa bb ccc" gives "aa bb" and "ccc", since 5 + 1 + 3 is
// over 5. A word longer than the width gets a line of its own uncut, and blank text gives no
// lines.
std::vector<std::string> CommandLine::wrapped(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string current;
  std::size_t currentLength = 0;
  std::size_t start = 0;
  // The last word sets start to size + 1, which ends the loop. After a trailing space start equals
  // size, where substr is still valid and gives an empty word that is skipped; runs of spaces are
  // dropped the same way.
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(start, end - start);
    start = end + 1;
    if (word.empty()) continue;
    const std::size_t length = platform::graphemeCount(word);
    if (current.empty()) {
      current = word;
      currentLength = length;
    } else if (currentLength + 1 + length > width) {
      lines.push_back(current);
      current = word;
      currentLength = length;
    } else {
      current += ' ';
      current += word;
      currentLength += 1 + length;
    }
  }
  if (!current.empty()) lines.push_back(current);
  return lines;
}

std::vector<std::filesystem::path> CommandLine::sRGBProfileCandidates() {
  const platform::DriverRoots roots = platform::DriverRoots::current();
  // The order is the preference: embeddableSRGBProfile takes the first file that passes, so the
  // system's folders win over the local ones.
  return {roots.systemColorProfiles / "sRGB.icc", roots.systemColorProfiles / "colord" / "sRGB.icc",
          roots.localColorProfiles / "sRGB.icc", roots.localColorProfiles / "colord" / "sRGB.icc"};
}

std::optional<CommandLine::ICCProfile> CommandLine::embeddableSRGBProfile() {
  for (const auto& path : sRGBProfileCandidates()) {
    std::vector<std::uint8_t> bytes;
    try {
      bytes = platform::readFile(path);
    } catch (const std::exception&) {
      // A missing or unreadable file only rules out this candidate, and the search goes on with
      // the next.
      continue;
    }
    // Only a file carrying the ICC signature goes into an image.
    if (bytes.size() < 128 || bytes[36] != 'a' || bytes[37] != 'c' || bytes[38] != 's' || bytes[39] != 'p') continue;
    // The size test ran before the signature bytes 36 to 39 were read, so a short file cannot
    // cause a read past its end. The profile is named by its file name without the extension, here
    // "sRGB".
    return ICCProfile{std::move(bytes), path.stem().string()};
  }
  return std::nullopt;
}

std::string CommandLine::describe(const std::exception& error) {
  const auto* database = dynamic_cast<const shared::SorvaneDatabaseError*>(&error);
  if (!database) {
    // A library's own text is for its developers: a filesystem error says
    // only which path and why, a JSON library's failure only what it means.
    if (const auto* files = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) {
      // Without a path only the reason is given; otherwise the text reads like "/tmp/x: No such
      // file or directory".
      return files->path1().empty() ? files->code().message()
                                    : files->path1().string() + ": " + files->code().message();
    }
    // parse_error derives from the library's general exception, so it must be tested before it or
    // bad input would be described as a failed write.
    if (dynamic_cast<const nlohmann::json::parse_error*>(&error)) return "the text is not valid JSON";
    if (dynamic_cast<const nlohmann::json::exception*>(&error)) return "a value could not be written as JSON";
    return error.what();
  }
  // Opening and migrating are told by the ledger's opener.
  if (database->kind() == shared::SorvaneDatabaseError::Kind::openFailed ||
      database->kind() == shared::SorvaneDatabaseError::Kind::migrationFailed)
    return error.what();
  // SQLite's text and statement mean nothing to the user: what happened and
  // what to do, told from SQLite's message, and whether the statement read.
  const auto& message = database->message();
  // A case-sensitive search in SQLite's message. The tests that use it run from top to bottom and
  // the first match decides, so their order is part of the result: a full disk told by ENOSPC is
  // caught before the general "I/O error" test.
  const auto says = [&](std::string_view text) { return message.find(text) != std::string::npos; };
  // A full or read-only disk comes as "disk I/O error" too; the system's error tells.
  if (database->systemError() == EROFS)
    return "the disk that holds the ledger is read-only, so this change was not made. Copy the ledger to a folder "
           "you may write to and give the copy with --ledger, or make the disk writable.";
  if (says("database is locked") || says("database is busy"))
    return "the ledger is in use by another sorvane-lr run and stayed locked, so this change was not made. Run the "
           "command again in a moment.";
  if (says("malformed") || says("corrupt") || says("not a database"))
    return "the ledger file is damaged. Move it aside and restore a copy from a backup, or give another file with "
           "--ledger.";
  if (says("full") || database->systemError() == ENOSPC)
    return "the disk is full, so this change was not made. Make room, then run the command again.";
  if (says("readonly") || says("read-only") || says("permission"))
    return "the ledger file cannot be written, so this change was not made. Check its permissions and those of "
           "its folder, then run the command again.";
  if (says("I/O error"))
    return "the disk could not read or write the ledger file, so nothing was changed. Check the disk, then run "
           "the command again.";
  std::string statement = database->sql();
  // Leading blanks go so that the keyword stands first. For an empty or blank statement the search
  // gives npos and everything is erased, which leads to the message about a refused change.
  statement.erase(0, statement.find_first_not_of(" \t\n"));
  const bool reading = statement.starts_with("SELECT") || statement.starts_with("PRAGMA") ||
                       statement.starts_with("WITH");
  if (reading)
    return "the ledger holds tables or values this version of sorvane-lr did not write, so it may be damaged or "
           "belong to another program. Move it aside, or give another file with --ledger.";
  return "the ledger refused the change, so it was not made. Run the command again; if it is refused again, the "
         "ledger may be damaged.";
}

}  // namespace tool
