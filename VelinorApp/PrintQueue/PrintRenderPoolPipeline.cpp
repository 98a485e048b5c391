/*
 * Works out how a print ticket becomes a raw printer stream, and makes that stream. The printer's
 * model decides the filter and PPD, and the ticket's settings become sorted option words. Those
 * words go both into the hash that identifies a stream and into the command that produces it, so
 * the two cannot drift apart. Nothing is remembered between calls, but the answers follow the
 * printers, user defaults and curve files as they are at that moment. A pipeline run ends as done,
 * as refused by the driver, or as a failure after which the job can print the normal way.
 */
#include "VelinorApp/PrintQueue/PrintRenderPool.hpp"

#include "VelinorApp/Printers/PrinterDirectory.hpp"
#include "VelinorApp/QuadToneRIP/QuadToneRIPDriver.hpp"
#include "VelinorApp/SorvaneRIP/SorvaneRIPInstallation.hpp"
#include "VelinorApp/SorvaneRIP/SorvaneRIPQueue.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Sha256.hpp"
#include "platform/core/Text.hpp"
#include "platform/core/UserDefaults.hpp"
#include "platform/print/CupsTools.hpp"
#include "platform/print/Printers.hpp"
#include "platform/print/QueuePPDs.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace fs = std::filesystem;

namespace app {
namespace {

// The regular-file test is needed because a folder can pass the X_OK check too.
bool isExecutableFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

bool isReadableFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error) && ::access(path.c_str(), R_OK) == 0;
}

// Whole numbers are written as plain integers, since the shortest form from to_chars may use an
// exponent: 100000 would become 1e+05. Other values keep that form, so 0.5 stays 0.5 in any
// locale. The 1e15 bound keeps the cast in range.
std::string numberText(double value) {
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
    return std::to_string(static_cast<long long>(value));
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : std::string();
}

// Keys and values reach cupsfilter's -o and the filter's option word, which
// cupsParseOptions splits at blanks and reads quotes and backslashes in; a
// setting that could become two options, or another key, is left out.
bool isOptionKey(const std::string& key) {
  // These three names would state the paper a second time; mediaOptions adds it from the paper
  // size.
  if (key.empty() || key == "media" || key == "PageSize" || key == "PageRegion") return false;
  return std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
}

// Blanks outside ASCII take several bytes in UTF-8, so the bytewise isspace test cannot see them
// and they are searched for as strings.
constexpr const char* unicodeBlanks[] = {"\u0085", "\u00a0", "\u2028", "\u2029", "\u3000"};

bool isOptionValue(const std::string& value) {
  if (value.empty()) return false;
  return std::none_of(value.begin(), value.end(), [](unsigned char c) {
    return std::isspace(c) || c == '"' || c == '\'' || c == '\\' || c == '\0';
  }) && std::none_of(std::begin(unicodeBlanks), std::end(unicodeBlanks),
                     [&](const char* blank) { return value.find(blank) != std::string::npos; });
}

// One plain file name: nothing outside the curve folder is looked up.
bool isCurveName(const std::string& value) {
  return !value.empty() && value != "." && value != ".." && value.find('/') == std::string::npos &&
         value.find('\0') == std::string::npos;
}

// Part of the render key: a change in this wording changes the keys and makes streams already in
// the cache stale.
std::string kindText(const PrinterDriverKind& kind) {
  std::string text = kind.kind == PrinterDriverKind::Kind::sorvaneRIP ? "sorvaneRIP" : "quadToneRIP";
  if (kind.version) text += " " + *kind.version;
  return text;
}

// Output that cannot be decoded as UTF-8 gives no lines, so the caller then judges the run by its
// exit codes alone.
std::vector<std::string> nonEmptyLines(const std::string& bytes) {
  std::vector<std::string> lines;
  const auto text = platform::decodeUTF8(platform::asBytes(bytes));
  if (!text) return lines;
  std::istringstream in(*text);
  for (std::string line; std::getline(in, line, '\n');)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string trimmedBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The effective user's account name comes first, then USER, then the bare number, so the filter
// gets a user argument even without an account entry.
std::string loginName() {
  if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_name) return entry->pw_name;
  if (const char* user = std::getenv("USER"); user && *user) return user;
  return std::to_string(::geteuid());
}

// A blank is enough as separator, because isOptionValue lets no blank into a word.
std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

}  // namespace

// Each missing piece gives no target, and the pool then leaves the job to normal printing.
std::optional<PrintRenderPool::Target> PrintRenderPool::target(const platform::PrintInfo& printInfo) {
  const auto printer = platform::printerNamed(printInfo.printerName);
  if (!printer) return std::nullopt;
  const PrinterDriverKind kind(printer->makeAndModel);
  fs::path filter;
  if (kind.kind == PrinterDriverKind::Kind::sorvaneRIP) {
    filter = SorvaneRIPInstallation::bundlePath() / "Contents/MacOS/rastertosorvane";
  } else if (kind.kind == PrinterDriverKind::Kind::quadToneRIP) {
    auto& defaults = platform::UserDefaults::standard();
    // Only a stored false turns this driver off; a missing setting leaves it on.
    if (defaults.object(quadToneRIPKey) && !defaults.boolForKey(quadToneRIPKey)) return std::nullopt;
    filter = QuadToneRIPDriver::filterPath();
  } else {
    return std::nullopt;
  }
  const auto queue = PrinterDirectory::printerID(printInfo.printerName);
  if (!queue) return std::nullopt;
  std::optional<platform::QueuePPD> ppd;
  try {
    ppd = platform::ppdForQueue(*queue);
  } catch (...) {
    return std::nullopt;
  }
  // Both files are checked here, before any job is marked as rendering for a pipeline that could
  // not start.
  if (!ppd || !isReadableFile(ppd->path) || !isExecutableFile(filter)) return std::nullopt;
  return Target{kind, *queue, filter, ppd->path};
}

// Settings that are neither text nor number are left out, and so are unfit keys and values. A
// ticket with Quality set to High on 612 x 792 paper gives "Quality=High" and
// "media=Custom.612x792".
std::vector<std::string> PrintRenderPool::mediaOptions(const platform::PrintInfo& printInfo) {
  std::vector<std::string> options;
  for (const auto& [key, value] : printInfo.printSettings) {
    if (!isOptionKey(key)) continue;
    std::string text;
    if (const auto* string = std::get_if<std::string>(&value))
      text = *string;
    else if (const auto* number = std::get_if<double>(&value))
      text = numberText(*number);
    else
      continue;
    // Checked after the conversion to text. A value such as "Fine Art" drops the whole setting, as
    // it would be split at the blank.
    if (isOptionValue(text)) options.push_back(key + "=" + text);
  }
  // Halves away from zero, as std::lround rounds.
  options.push_back("media=Custom." + std::to_string(std::lround(printInfo.paperSize.width)) + "x" +
                    std::to_string(std::lround(printInfo.paperSize.height)));
  // Gives equal settings equal text whatever order they were added in, which the render key relies
  // on. Capitals sort before small letters.
  std::sort(options.begin(), options.end());
  return options;
}

std::vector<fs::path> PrintRenderPool::curveFiles(const PrinterDriverKind& kind, const std::string& queue,
                                                  const platform::PrintInfo& printInfo) {
  std::vector<fs::path> files;
  if (kind.kind == PrinterDriverKind::Kind::sorvaneRIP) {
    const auto value = printInfo.textSetting("SorvaneCurveSet");
    // The queue name becomes a folder name, so it is checked as well as the curve name. A value of
    // "Matte" for queue P1 gives P1/Matte.sorvanecurves below the curves folder; "None" or
    // "../Matte" gives no file.
    if (value && *value != "None" && isCurveName(*value) && SorvaneRIPQueue::isSafeQueueFolderName(queue))
      files.push_back(SorvaneRIPInstallation::curvesFolder() / queue / (*value + ".sorvanecurves"));
  } else if (kind.kind == PrinterDriverKind::Kind::quadToneRIP) {
    const auto folder = QuadToneRIPDriver::curveFolder(queue);
    if (!folder) return files;
    // Up to three curves, kept in this order because the render key lists them as they come. An
    // empty value or "-" means the slot is unused.
    for (const char* key : {"ripCurve1", "ripCurve2", "ripCurve3"}) {
      const auto value = printInfo.textSetting(key);
      if (value && !value->empty() && *value != "-" && isCurveName(*value)) files.push_back(*folder / (*value + ".quad"));
    }
  }
  return files;
}

// Names go into the key instead of enumerator numbers, so reordering the enumeration leaves
// existing keys valid. The last return covers a value outside the enumeration.
std::string PrintRenderPool::pixelColorModeName(PixelColorMode mode) {
  switch (mode) {
    case PixelColorMode::grayGamma22: return "grayGamma22";
    case PixelColorMode::printerManagedRGB: return "printerManagedRGB";
    case PixelColorMode::appManagedRGB: return "appManagedRGB";
    case PixelColorMode::unmanagedDeviceRGB: return "unmanagedDeviceRGB";
  }
  return "grayGamma22";
}

// Builds one line per input, with the curve files last, and hashes the text. Adding, dropping or
// reordering a line changes the keys, and stored streams then no longer match.
std::string PrintRenderPool::renderKey(const Target& target, const platform::PrintInfo& printInfo,
                                       int bitsPerComponent, PixelColorMode pixelColorMode) {
  std::string makeAndModel;
  if (const auto printer = platform::printerNamed(printInfo.printerName)) makeAndModel = printer->makeAndModel;
  std::vector<std::string> lines{target.queueID, kindText(target.kind), makeAndModel,
                                 std::to_string(bitsPerComponent), pixelColorModeName(pixelColorMode),
                                 joined(mediaOptions(printInfo))};
  for (const auto& file : curveFiles(target.kind, target.queueID, printInfo)) {
    // These values stand for a curve file that cannot be read. "Matte.quad@-1:0" changes as soon
    // as the file appears, so a stream made without the curve is not reused.
    std::string stamp = "-1";
    std::uintmax_t size = 0;
    try {
      const auto attributes = platform::fileAttributes(file);
      const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   attributes.modificationDate.time_since_epoch())
                                   .count();
      char buffer[48];
      // The padding keeps the fraction at nine digits: 1000000005 ns becomes 1.000000005, not 1.5.
      std::snprintf(buffer, sizeof buffer, "%lld.%09lld", static_cast<long long>(nanoseconds / 1'000'000'000),
                    static_cast<long long>(nanoseconds % 1'000'000'000));
      stamp = buffer;
      size = attributes.size;
    } catch (...) {
    }
    lines.push_back(file.filename().string() + "@" + stamp + ":" + std::to_string(size));
  }
  std::string text;
  // The line breaks keep neighbouring fields apart; without them "ab" and "c" would hash like "a"
  // and "bc".
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return platform::sha256Hex(std::string_view(text));
}

// Checks the result from the most telling sign to the least, and the first match decides. Only an
// ERROR line from the filter sets fallback to false.
PrintRenderPool::PipelineOutcome PrintRenderPool::runPipeline(const fs::path& pdf, const fs::path& stream,
                                                              const std::vector<std::string>& options,
                                                              const Target& target, std::int64_t jobID,
                                                              const std::string& title,
                                                              const fs::path& temporaryFolder,
                                                              std::optional<std::chrono::milliseconds> timeout) {
  std::error_code ignored;
  fs::create_directories(temporaryFolder, ignored);
  platform::CupsTools tools;
  platform::FilterPipelineRequest request;
  request.converterArguments = tools.rasterConverterArguments(target.ppdURL, options, pdf);
  request.filter = target.filterURL;
  // The usual CUPS filter arguments: job id, user, title, copies, options. With no file name after
  // them, a filter reads its page data from standard input.
  request.filterArguments = {std::to_string(jobID), loginName(), title, "1", joined(options)};
  // TMPDIR keeps the tools' temporary files in the run's folder, which render removes afterwards.
  request.environmentAdditions = {
      {"PPD", target.ppdURL.string()}, {"PRINTER", target.queueID}, {"TMPDIR", temporaryFolder.string()}};
  request.streamFile = stream;
  request.timeout = timeout;
  platform::FilterPipelineResult result;
  try {
    result = tools.runFilterPipeline(request);
  } catch (const std::exception& error) {
    return {std::string("could not start the render: ") + error.what(), true};
  }
  if (!result.started) return {result.startError, true};

  // Looked at before the timeout and the exit codes, which would otherwise hide the driver's own
  // reason. The first such line wins: "ERROR: no curve" gives the message "no curve".
  for (const auto& line : nonEmptyLines(result.filterError))
    if (line.rfind("ERROR:", 0) == 0) return {trimmedBlanks(line.substr(6)), false};
  // Comes before the exit codes because a process killed at the deadline also ends with a bad
  // status.
  if (result.timedOut) return {std::string("the render did not finish in time"), true};
  // The converter is judged before the filter, since a filter that gets broken input may fail
  // merely as a consequence.
  if (result.converterStatus != 0) {
    std::string last;
    // Keeps the last line that is not debug output as the reason shown with the status.
    for (const auto& line : nonEmptyLines(result.converterError))
      if (line.rfind("DEBUG", 0) != 0) last = line;
    return {"page-to-raster stage failed (" + std::to_string(result.converterStatus) + ") " + last, true};
  }
  if (result.filterStatus != 0) return {"the RIP filter exited " + std::to_string(result.filterStatus), true};
  // Both programs can exit with 0 and still write nothing. A missing file counts as 0 bytes and
  // ends here too.
  if (fileSize(stream) < 1) return {std::string("the RIP produced an empty stream"), true};
  return {};
}

std::uint64_t PrintRenderPool::fileSize(const fs::path& path) {
  try {
    return platform::fileAttributes(path).size;
  } catch (...) {
    return 0;
  }
}

}  // namespace app
