/*
 * Turns folder listings, PPD text and curve files into plain values, through static functions that
 * keep no state of their own. For a new queue, installer scripts and template models are merged by
 * printerModels(), and suggestedQueueName() then picks a free name. For an existing queue, the PPD
 * yields its ink list, and curves() judges the queue's curve files against that list. Ink names
 * therefore have to come out in the same spelling and order from PPDs and curve headers, which the
 * shared code table and inkList() see to.
 */
#include "VelinorApp/QuadToneRIP/QuadToneRIPInstallation.hpp"

#include "VelinorApp/Common/JoinedText.hpp"
#include "VelinorApp/Printers/FinderOrder.hpp"
#include "VelinorApp/Printers/QueuePPDText.hpp"
#include "VelinorApp/QuadToneRIP/QuadToneRIPDriver.hpp"
#include "VelinorApp/QuadToneRIP/QuadToneRIPHost.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Text.hpp"
#include "platform/print/QueuePPDs.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace app {

namespace {

using Installation = QuadToneRIPInstallation;

bool isASCIIAlphanumeric(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Changes ASCII letters only, whatever the locale, and keeps the length, so positions found in the
// lowered copy also hold in the original text.
std::string asciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

std::string asciiUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

std::string trimBlanks(std::string_view text) { return platform::trimCharacters(text, " \t"); }

std::string firstWord(std::string_view text) {
  // Without a blank, end is npos and substr gives the whole text.
  const std::size_t end = text.find_first_of(" \t");
  return std::string(text.substr(0, end));
}

// The entry names of a folder (hidden ones included); none when it cannot be listed.
std::optional<std::vector<std::string>> entryNames(const std::filesystem::path& folder) {
  try {
    std::vector<std::string> names;
    for (const auto& entry : platform::listDirectory(folder)) names.push_back(entry.filename().string());
    return names;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void sortPlain(std::vector<std::string>& names) { std::sort(names.begin(), names.end()); }

// At most `limit` bytes of the file, decoded as UTF-8, else ISO Latin 1.
std::optional<std::string> decodedPrefix(const std::filesystem::path& file, std::size_t limit) {
  try {
    return QueuePPDText::decodedHead(platform::asBytes(platform::readFileHead(file, limit)), limit);
  } catch (const platform::Error&) {
    return std::nullopt;
  }
}

// Maps a cleaned label to its index in the ink palettes. Keys must be lower-case and free of
// blanks and "#", since channelColor() strips those before looking up. Long and short labels share
// a slot, as do the three blacks at 0; the highest slot is 13, so the palette needs at least 14
// colours.
const std::map<std::string, std::size_t, std::less<>>& channelSlots() {
  static const std::map<std::string, std::size_t, std::less<>> slots{
      {"kcurve", 0},           {"mkcurve", 0},           {"pkcurve", 0},
      {"ccurve", 1},           {"mcurve", 2},            {"ycurve", 3},
      {"lccurve", 4},          {"lightcyancurve", 4},    {"lmcurve", 5},
      {"lightmagentacurve", 5}, {"lkcurve", 6},          {"lightblackcurve", 6},
      {"llkcurve", 7},         {"lightlightblackcurve", 7}, {"orcurve", 8},
      {"orangecurve", 8},      {"grcurve", 9},           {"greencurve", 9},
      {"vcurve", 10},          {"violetcurve", 10},      {"rcurve", 11},
      {"redcurve", 11},        {"bcurve", 12},           {"bluecurve", 12},
      {"glcurve", 13},         {"glosscurve", 13},
  };
  return slots;
}

std::string withoutExtension(const std::string& fileName) {
  return std::filesystem::path(fileName).stem().string();
}

}  // namespace

std::string QuadToneRIPCurve::name() const { return file.stem().string(); }

// The app:: prefix matters: a bare finderCompare would find this member first and call itself
// without end.
int QuadToneRIPInstallation::finderCompare(std::string_view a, std::string_view b) { return app::finderCompare(a, b); }

// ----- ink codes and colours

namespace {

// One ink set a row: its code in curve headers, its code on "*%Inks" lines.
struct InkSetCode {
  std::string_view header;
  std::string_view ppd;
  std::string_view inks;
};
// Codes are compared whole and with case, so "KCMY" does not catch "KCMYcm" and the order of rows
// is free. The third column must stay a comma list without blanks, in channel order, because
// curveInksFit() compares lists position by position.
constexpr InkSetCode inkSetCodes[] = {
    {"KCMYRBPG", "PhotoCMYK8", "MK,C,M,Y,R,B,PK,GL"},
    {"KCMYcmk", "PhotoCMYK7", "K,C,M,Y,LC,LM,LK"},
    {"KCMYcm", "PhotoCMYK", "K,C,M,Y,LC,LM"},
    {"KCMY", "CMYK", "K,C,M,Y"},
};

}  // namespace

// No value means the word is not a known code; inksFromCurveHeader() then reads the word itself as
// a comma list.
std::optional<std::string> QuadToneRIPInstallation::curveHeaderInkCode(std::string_view code) {
  for (const auto& row : inkSetCodes)
    if (row.header == code) return std::string(row.inks);
  return std::nullopt;
}

std::optional<std::string> QuadToneRIPInstallation::ppdInkCode(std::string_view code) {
  for (const auto& row : inkSetCodes)
    if (row.ppd == code) return std::string(row.inks);
  return std::nullopt;
}

InkColor QuadToneRIPInstallation::channelColor(std::string_view label) {
  std::u32string kept;
  for (const char32_t c : platform::codePoints(label))
    if (c != U'#' && !platform::isWhitespace(c) && !platform::isNewline(c)) kept += c;
  // "# Light Cyan Curve" becomes "lightcyancurve" and gets slot 4. A label missing from the table,
  // such as a bare "K", gets slot 0.
  const auto it = channelSlots().find(platform::lowercased(platform::fromCodePoints(kept)));
  return inkCurvePalette()[it == channelSlots().end() ? 0 : it->second];
}

InkColor QuadToneRIPInstallation::normalizedChannelName(std::string_view label) { return channelColor(label); }

const std::vector<InkColor>& QuadToneRIPInstallation::channelColors() { return inkCurvePalette(); }
const std::vector<InkColor>& QuadToneRIPInstallation::translucentChannelColors() {
  return translucentInkCurvePalette();
}

// ----- templates, version, installers, models

std::vector<std::string> QuadToneRIPInstallation::ppdTemplateModels(const std::filesystem::path& folder) {
  std::vector<std::string> models;
  for (const std::string& name : entryNames(folder).value_or(std::vector<std::string>{})) {
    // "Quad" takes 4 characters and ".ppd.gz" 7, hence 11: "QuadP800.ppd.gz" has 15, and the 4
    // from position 4 give "P800". A name of exactly 11 would leave an empty model.
    if (!name.starts_with("Quad") || !name.ends_with(".ppd.gz") || name.size() <= 11) continue;
    models.push_back(name.substr(4, name.size() - 11));
  }
  std::stable_sort(models.begin(), models.end(),
                   [](const std::string& a, const std::string& b) { return finderCompare(a, b) < 0; });
  return models;
}

// Reads the version out of a PPD template, as the quoted value of its "*FileVersion:" entry. No
// templates, a failed gzip, a missing entry or a blank value all give no version.
std::optional<std::string> QuadToneRIPInstallation::installedVersion() {
  const std::vector<std::string> models = ppdTemplateModels(QuadToneRIPDriver::templatesFolder());
  if (models.empty()) return std::nullopt;
  // Any template will do; without P800 it is the first in finder order, which keeps the choice the
  // same from call to call.
  const std::string code = std::find(models.begin(), models.end(), "P800") != models.end() ? "P800" : models.front();
  // This waits for gzip to unpack the template, up to 30 seconds. The status has to be checked
  // before the text is used, because error messages arrive in the same output.
  const ToolOutcome outcome = QuadToneRIPHost::current()->run(
      "/usr/bin/gzip", {"-dc", QuadToneRIPDriver::templatePath(code).string()}, std::chrono::seconds(30));
  if (outcome.status != 0) return std::nullopt;
  const std::string& text = outcome.output;
  const std::size_t key = text.find("*FileVersion:");
  if (key == std::string::npos) return std::nullopt;
  const std::size_t open = text.find('"', key);
  if (open == std::string::npos) return std::nullopt;
  const std::size_t close = text.find('"', open + 1);
  if (close == std::string::npos) return std::nullopt;
  std::string version = trimBlanks(std::string_view(text).substr(open + 1, close - open - 1));
  if (version.empty()) return std::nullopt;
  return version;
}

std::optional<QuadToneRIPInstallation::ScriptName> QuadToneRIPInstallation::BundledInstaller::parseScriptName(
    std::string_view fileName) {
  // The tests run on lowered copies, but the parts are cut from the original, so the script's own
  // spelling survives. ".command" is 8 characters and "install" 7: "InstallP800-DN=P900.command"
  // leaves "P800-DN=P900", giving queue model "P800-DN", model "P800" and PPD model "P900".
  if (!asciiLower(fileName).ends_with(".command")) return std::nullopt;
  std::string_view rest = fileName.substr(0, fileName.size() - 8);
  if (!asciiLower(rest).starts_with("install")) return std::nullopt;
  rest.remove_prefix(7);
  if (rest.empty()) return std::nullopt;
  std::string_view queueModel = rest;
  std::optional<std::string_view> ppdText;
  if (const std::size_t equals = rest.find('='); equals != std::string_view::npos) {
    queueModel = rest.substr(0, equals);
    ppdText = rest.substr(equals + 1);
  }
  // The model ends at the first "-" or "_", or is the whole queue model when there is neither.
  // "install-DN.command" has nothing before the dash and is refused.
  const std::string_view model = queueModel.substr(0, queueModel.find_first_of("-_"));
  if (model.empty()) return std::nullopt;
  ScriptName parsed;
  parsed.queueModel = std::string(queueModel);
  parsed.model = std::string(model);
  // With no "=", or nothing after it, the PPD model is the model itself.
  parsed.ppdModel = ppdText && !ppdText->empty() ? std::string(*ppdText) : parsed.model;
  return parsed;
}

std::vector<std::filesystem::path> QuadToneRIPInstallation::BundledInstaller::curveFiles() const {
  // Only a script taken from an "InstallCommands" folder has that folder's curves as its own; for
  // a loose script, ".quad" files lying beside it are not attributed to it.
  if (!isolated) return {};
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::vector<std::string> names = entryNames(folder).value_or(std::vector<std::string>{});
  sortPlain(names);
  std::vector<std::filesystem::path> files;
  for (const std::string& name : names)
    if (asciiLower(name).ends_with(".quad")) files.push_back(folder / name);
  return files;
}

// Collects scripts in two passes, first those inside "InstallCommands" folders, then those lying
// loose in the resource folder. The order is the precedence: the first script for a queue model
// wins, so an isolated one beats a loose one.
std::vector<QuadToneRIPInstallation::BundledInstaller> QuadToneRIPInstallation::installerScripts(
    const std::optional<std::filesystem::path>& resourceFolder) {
  if (!resourceFolder) return {};
  const auto listed = entryNames(*resourceFolder);
  if (!listed) return {};
  std::vector<std::string> entries = *listed;
  // Directory listings come in no promised order; sorting first makes the winner among duplicates
  // predictable.
  sortPlain(entries);
  std::vector<BundledInstaller> installers;
  std::set<std::string> taken;
  auto take = [&](const std::string& fileName, const std::filesystem::path& scriptPath, bool isolated) {
    const auto parsed = BundledInstaller::parseScriptName(fileName);
    // Queue models are compared without case, so "P800-DN" and "p800-dn" count as one. The insert
    // happens only after a successful parse, so an unrelated file cannot claim a name.
    if (!parsed || !taken.insert(asciiLower(parsed->queueModel)).second) return;
    installers.push_back({parsed->queueModel, parsed->model, parsed->ppdModel, scriptPath.string(), isolated});
  };
  for (const std::string& entry : entries) {
    if (entry.find("InstallCommands") == std::string::npos) continue;
    const std::filesystem::path folder = *resourceFolder / entry;
    std::error_code error;
    // The error_code form reports a failed test as false instead of throwing.
    if (!std::filesystem::is_directory(folder, error)) continue;
    std::vector<std::string> files = entryNames(folder).value_or(std::vector<std::string>{});
    sortPlain(files);
    for (const std::string& file : files) take(file, folder / file, true);
  }
  // The prefix test also lets the "InstallCommands" folders through when their names begin so;
  // parseScriptName() drops names that lack ".command".
  for (const std::string& entry : entries)
    if (asciiLower(entry).starts_with("install")) take(entry, *resourceFolder / entry, false);
  std::stable_sort(installers.begin(), installers.end(), [](const BundledInstaller& a, const BundledInstaller& b) {
    return finderCompare(a.queueModel, b.queueModel) < 0;
  });
  return installers;
}

std::string QuadToneRIPInstallation::queueSuffix(const std::vector<BundledInstaller>& installers) {
  // The model is the front part of the queue model, so cutting its length leaves the suffix:
  // "P800-DN" less the 4 of "P800" gives "-DN". The first installer with a suffix decides, and
  // "-DN" also serves when none has one.
  for (const BundledInstaller& installer : installers)
    if (installer.queueModel.size() > installer.model.size()) return installer.queueModel.substr(installer.model.size());
  return "-DN";
}

std::string QuadToneRIPInstallation::displayName(std::string_view model) {
  // "P800" is looked up as "escp2-p800"; if the head table has no name for it, the result is
  // "Epson P800".
  if (auto name = QuadToneRIPHost::current()->printerName("escp2-" + asciiLower(model))) return *name;
  return "Epson " + std::string(model);
}

// Installers come first and keep their order, and two of them for one model give two entries.
// Templates then add the models no installer covers, without an installer of their own.
std::vector<QuadToneRIPInstallation::PrinterModel> QuadToneRIPInstallation::printerModels(
    const std::vector<BundledInstaller>& installers, const std::vector<std::string>& ppdModels) {
  std::vector<PrinterModel> models;
  std::set<std::string> covered;
  for (const BundledInstaller& installer : installers) {
    models.push_back({installer.model, installer.ppdModel, displayName(installer.model), installer});
    covered.insert(asciiLower(installer.model));
  }
  for (const std::string& code : ppdModels) {
    // Coverage goes by the installer's model, not its PPD model. A template with the code "EX", in
    // any case, is left out.
    if (covered.contains(asciiLower(code)) || asciiUpper(code) == "EX") continue;
    models.push_back({code, code, displayName(code), std::nullopt});
  }
  return models;
}

bool QuadToneRIPInstallation::PrinterModel::hasPPDTemplate() const {
  std::error_code error;
  return std::filesystem::exists(QuadToneRIPDriver::templatePath(ppdModel), error);
}

// ----- queues

std::optional<std::string> QuadToneRIPInstallation::ppdValue(std::string_view key, std::string_view ppdText) {
  // The newline in front ties the key to the start of a line, so a mention inside a value or
  // comment does not match. The colon right after keeps "ModelName" from matching a longer keyword
  // that begins the same way.
  const std::string needle = "\n*" + std::string(key) + ":";
  const std::size_t found = ppdText.find(needle);
  if (found == std::string_view::npos) return std::nullopt;
  const std::string_view after = ppdText.substr(found + needle.size());
  const std::size_t quote = after.find('"');
  const std::size_t lineEnd = after.find('\n');
  // The opening quote must stand on the key's own line, otherwise the value of a later entry would
  // be taken. The closing quote may come on a later line, so a value can span several.
  if (quote == std::string_view::npos || lineEnd == std::string_view::npos || quote > lineEnd) return std::nullopt;
  const std::size_t close = after.find('"', quote + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return std::string(after.substr(quote + 1, close - quote - 1));
}

// Blanks around names are trimmed and empty parts skipped: "K, C,,M" gives K, C and M. Order and
// repeats are kept, and an empty text gives an empty list.
std::vector<std::string> QuadToneRIPInstallation::inkList(std::string_view commaSeparated) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= commaSeparated.size()) {
    std::size_t end = commaSeparated.find(',', start);
    if (end == std::string_view::npos) end = commaSeparated.size();
    std::string name = trimBlanks(commaSeparated.substr(start, end - start));
    if (!name.empty()) names.push_back(std::move(name));
    start = end + 1;
  }
  return names;
}

std::vector<std::string> QuadToneRIPInstallation::inks(std::string_view ppdText) {
  for (const std::string& line : platform::splitLinesLF(ppdText)) {
    if (!line.starts_with("*%Inks")) continue;
    // Only the first "*%Inks" line counts; 6 is the length of that mark. "PhotoCMYK" expands to
    // "K,C,M,Y,LC,LM", while any word that is not a code is split as it stands, so a spelled-out
    // list must have no blanks after its commas.
    std::string word = firstWord(trimBlanks(std::string_view(line).substr(6)));
    if (auto list = ppdInkCode(word)) word = *list;
    return inkList(word);
  }
  return {};
}

std::optional<QuadToneRIPQueue> QuadToneRIPInstallation::queue(std::string_view ppdText, std::string_view name) {
  const auto manufacturer = ppdValue("Manufacturer", ppdText);
  const auto nickName = ppdValue("NickName", ppdText);
  // One of three marks is enough: the maker, the nickname or the comment line. PPDs with none of
  // them belong to other drivers and give no queue.
  const bool isQuadToneRIP = (manufacturer && manufacturer->find("QuadToneRIP") != std::string::npos) ||
                             (nickName && nickName->find("QuadToneRIP") != std::string::npos) ||
                             ppdText.find("*%PPD file for QuadToneRIP") != std::string_view::npos;
  if (!isQuadToneRIP) return std::nullopt;
  QuadToneRIPQueue queue;
  queue.name = std::string(name);
  // "QuadP800.PPD" loses its 4-letter prefix and everything from the first dot, leaving "P800".
  if (const auto fileName = ppdValue("PCFileName", ppdText); fileName && fileName->starts_with("Quad")) {
    const std::string rest = fileName->substr(4);
    queue.ppdModel = rest.substr(0, rest.find('.'));
  }
  // Reached when PCFileName is absent, has another prefix or holds no model. The text after the
  // first dash of ModelName is used instead; without a dash the model stays empty and the queue is
  // still returned.
  if (queue.ppdModel.empty()) {
    if (const auto modelName = ppdValue("ModelName", ppdText)) {
      if (const std::size_t dash = modelName->find('-'); dash != std::string::npos)
        queue.ppdModel = modelName->substr(dash + 1);
    }
  }
  queue.inks = inks(ppdText);
  if (nickName) queue.version = versionWord(*nickName);
  return queue;
}

std::optional<QuadToneRIPQueue> QuadToneRIPInstallation::queueFromPPD(std::span<const std::uint8_t> ppd,
                                                                      std::string_view name) {
  // Entries beyond this many bytes are not seen, so an ink line further down would leave the queue
  // with an empty ink list.
  constexpr std::size_t headBytes = 16384;
  const auto head = QueuePPDText::textBytes(ppd, headBytes);
  if (!head) return std::nullopt;
  return queue(QueuePPDText::decodedHead(*head, headBytes), name);
}

std::vector<QuadToneRIPQueue> QuadToneRIPInstallation::queues() {
  std::vector<QuadToneRIPQueue> found;
  for (const platform::QueuePPD& ppd : platform::ppdsOfListedQueues())
    if (auto parsed = queueFromPPD(ppd.bytes, ppd.queue)) found.push_back(std::move(*parsed));
  std::stable_sort(found.begin(), found.end(), [](const QuadToneRIPQueue& a, const QuadToneRIPQueue& b) {
    return finderCompare(a.name, b.name) < 0;
  });
  return found;
}

// ----- curves

std::optional<std::vector<std::string>> QuadToneRIPInstallation::inksFromCurveHeader(std::string_view line) {
  // Trimming also removes the carriage return of a file with CRLF line ends, which would otherwise
  // stick to the last word.
  const std::string trimmed = platform::trimWhitespaceAndNewlines(line);
  if (!trimmed.starts_with("## QuadToneRIP")) return std::nullopt;
  // "## QuadToneRIP" is 14 characters long. "## QuadToneRIP KCMYcm" leaves "KCMYcm", which expands
  // to six inks. A header with nothing after it gives an empty list, not an absent one, and
  // curveProblem() reports it as naming 0 inks.
  std::string word = firstWord(trimBlanks(std::string_view(trimmed).substr(14)));
  if (auto list = curveHeaderInkCode(word)) word = *list;
  return inkList(word);
}

std::optional<std::string> QuadToneRIPInstallation::firstLine(const std::filesystem::path& file) {
  // Reading 512 bytes avoids loading whole curves for their header; a longer first line is cut
  // there.
  auto text = decodedPrefix(file, 512);
  if (!text) return std::nullopt;
  return text->substr(0, text->find('\n'));
}

bool QuadToneRIPInstallation::curveInksFit(const std::vector<std::string>& printerInks,
                                          const std::vector<std::string>& curveInks) {
  // Lists must agree in order as well as in names. The one difference allowed is a printer with OR
  // and GR at its end: a curve for K,C,M,Y,LC,LM,LK fits a printer with those seven plus OR,GR,
  // but not the other way round.
  if (printerInks == curveInks) return true;
  std::vector<std::string> extended = curveInks;
  extended.push_back("OR");
  extended.push_back("GR");
  return printerInks == extended;
}

// Returns the first problem found, worded for display, or no value for a usable curve. The name is
// judged before the content, so a badly named file is reported for its name even if its header is
// wrong too.
std::optional<std::string> QuadToneRIPInstallation::curveProblem(std::string_view name,
                                                                 const std::optional<std::string>& firstLine,
                                                                 const std::vector<std::string>& printerInks) {
  if (name.empty()) return "the name is empty";
  // The test goes byte by byte, so an accented letter in UTF-8 fails.
  if (!std::all_of(name.begin(), name.end(), [](char c) { return isASCIIAlphanumeric(c) || c == '_' || c == '-'; }))
    return "the name may hold only letters, digits, _ and - (no spaces)";
  if (name.size() > 40) return "the name is longer than 40 characters";
  // A file that could not be read has no first line and gets the same message as one with a
  // foreign header.
  const auto curveInks = firstLine ? inksFromCurveHeader(*firstLine) : std::nullopt;
  if (!curveInks) return "not a QuadToneRIP curve file (its first line is not \"## QuadToneRIP\")";
  if (curveInks->size() < 4 || curveInks->size() > 10)
    return "names " + std::to_string(curveInks->size()) + " inks; a curve names 4 to 10";
  // A queue whose PPD names no inks has an empty list; the comparison is then skipped rather than
  // failing every curve.
  if (!printerInks.empty() && !curveInksFit(printerInks, *curveInks))
    return "made for inks " + joinedText(*curveInks, ",") + "; this printer has " + joinedText(printerInks, ",");
  return std::nullopt;
}

std::vector<QuadToneRIPCurve> QuadToneRIPInstallation::curves(const QuadToneRIPQueue& queue) {
  const auto folder = QuadToneRIPDriver::curveFolder(queue.name);
  if (!folder) return {};
  std::vector<QuadToneRIPCurve> found;
  for (const std::string& fileName : entryNames(*folder).value_or(std::vector<std::string>{})) {
    const std::filesystem::path file = *folder / fileName;
    // The extension may be in any case, and hidden files are left out.
    if (asciiLower(file.extension().string()) != ".quad" || fileName.starts_with(".")) continue;
    QuadToneRIPCurve curve;
    curve.file = file;
    // A file whose attributes cannot be read is still listed, just without a date.
    try {
      curve.modified = platform::fileAttributes(file).modificationDate;
    } catch (const std::exception&) {
    }
    const auto line = firstLine(file);
    if (line) curve.inks = inksFromCurveHeader(*line);
    // Curves with a problem stay in the result and carry its text. The header line is read once
    // and serves both the ink list and this check.
    curve.problem = curveProblem(withoutExtension(fileName), line, queue.inks);
    found.push_back(std::move(curve));
  }
  std::stable_sort(found.begin(), found.end(), [](const QuadToneRIPCurve& a, const QuadToneRIPCurve& b) {
    return finderCompare(a.name(), b.name()) < 0;
  });
  return found;
}

// Copies the sources one by one. A failure is noted with the file name and message and the loop
// goes on, so both lists can be filled by one call.
QuadToneRIPInstallation::CopyResult QuadToneRIPInstallation::copyCurves(
    const std::vector<std::filesystem::path>& sources, const std::filesystem::path& folder) {
  CopyResult result;
  for (const std::filesystem::path& source : sources) {
    const std::string fileName = source.filename().string();
    const std::filesystem::path destination = folder / source.filename();
    try {
      // Written beside the destination and renamed over it: a copy that fails
      // (the source gone, a full disk, the source being the installed file
      // itself) leaves the installed curve as it was.
      struct stat sourceInfo {};
      // The source's mode is read before anything is written, so a missing source fails while the
      // destination is still untouched.
      if (::stat(source.c_str(), &sourceInfo) != 0) throw platform::FileError::fromErrno("copy", source, errno);
      platform::writeFileAtomically(destination, platform::readFile(source, platform::fileKinds::curve));
      const mode_t readable = S_IRUSR | S_IRGRP | S_IROTH;
      // Keeps the source's permission bits and adds reading for everyone: 0600 becomes 0644.
      // Without this, a curve private to the user who copied it could not be read by a print
      // filter running under another account.
      if (::chmod(destination.c_str(), (sourceInfo.st_mode & 0777) | readable) != 0)
        throw platform::FileError::fromErrno("write", destination, errno);
      result.copied.push_back(destination);
    } catch (const std::exception& error) {
      result.failures.emplace_back(fileName, error.what());
    }
  }
  return result;
}

std::vector<std::string> QuadToneRIPInstallation::replacedCurveNames(const std::vector<std::filesystem::path>& candidates,
                                                                     const std::vector<QuadToneRIPCurve>& installed) {
  std::set<std::string> installedNames;
  // Names are compared without case, since on the usual macOS volume "Warm.quad" and "warm.quad"
  // are the same file. The result keeps the candidate's spelling and order.
  for (const QuadToneRIPCurve& curve : installed) installedNames.insert(platform::lowercased(curve.name()));
  std::vector<std::string> replaced;
  for (const std::filesystem::path& candidate : candidates) {
    const std::string name = candidate.stem().string();
    if (installedNames.contains(platform::lowercased(name))) replaced.push_back(name);
  }
  return replaced;
}

// ----- queue names

bool QuadToneRIPInstallation::isValidQueueName(std::string_view name) {
  // The name is the first argument of quadcurves and lpadmin: a leading "-"
  // would be read as an option.
  return !name.empty() && name.size() < 128 && name.front() != '-' && std::all_of(name.begin(), name.end(), [](char c) {
           // Tested per byte, so only ASCII passes; the length limit allows 127 bytes. The empty
           // test comes first because front() needs a character.
           return isASCIIAlphanumeric(c) || c == '-' || c == '_' || c == '.';
         });
}

// Proposes "Quad" plus the queue model. An installer's queue model, such as "P800-DN", already
// includes its suffix, so the suffix argument is used only for models that have no installer.
std::string QuadToneRIPInstallation::suggestedQueueName(const PrinterModel& model, std::string_view suffix,
                                                        const std::vector<std::string>& existingNames) {
  const std::string base =
      model.installer ? "Quad" + model.installer->queueModel : "Quad" + model.model + std::string(suffix);
  std::set<std::string> taken;
  // CUPS treats queue names that differ only in case as the same, so the search for a free name
  // ignores case.
  for (const std::string& name : existingNames) taken.insert(platform::lowercased(name));
  if (!taken.contains(platform::lowercased(base))) return base;
  // If "QuadP800-DN" is taken, "QuadP800-DN-2" is tried, then "-3" and so on. The loop ends
  // because the list of existing names is finite.
  for (int n = 2;; ++n) {
    const std::string candidate = base + "-" + std::to_string(n);
    if (!taken.contains(platform::lowercased(candidate))) return candidate;
  }
}

}  // namespace app
