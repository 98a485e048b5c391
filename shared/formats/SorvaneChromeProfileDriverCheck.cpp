// What the SorvaneRIP driver would refuse in a profile, predicted and worded.
#include "shared/formats/SorvaneChromeProfile.hpp"

#include <algorithm>
#include <cmath>
#include <set>

namespace shared {
namespace {

// The separator goes only between items: K and C with "," give "K,C", and an empty list gives "".
std::string joined(const std::vector<std::string>& items, std::string_view separator) {
  std::string result;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) result += separator;
    result += items[i];
  }
  return result;
}

bool fires(const std::vector<double>& curve) {
  return std::any_of(curve.begin(), curve.end(), [](double value) { return value > 0; });
}

}  // namespace

std::optional<SorvaneChromeProfile::Inputs> SorvaneChromeProfile::sorvaneRIPInputs() const {
  // A stored block is returned as it is, even an empty one; the curve set is not tried in its
  // place.
  if (inputs) return inputs;
  if (kind == Kind::correction) return std::nullopt;
  // A set whose curves and markers differ in number is refused whole, because there is no telling
  // which curve belongs to which ink.
  if (!quadCurves || !inkList || quadCurves->empty() || quadCurves->size() != inkList->size()) return std::nullopt;
  SlotCurves gray;
  for (std::size_t i = 0; i < quadCurves->size(); ++i) {
    const auto abbreviation = inkAbbreviation((*inkList)[i]);
    if (!abbreviation || !fires((*quadCurves)[i])) continue;
    // With two channels of the same abbreviation, the later curve replaces the earlier.
    gray[*abbreviation] = (*quadCurves)[i];
  }
  return Inputs{{"Gray", std::move(gray)}};
}

std::optional<double> SorvaneChromeProfile::blackDensity(std::string_view slot) {
  // std::less<> lets find take the string_view without building a string.
  static const std::map<std::string, double, std::less<>> table{
      {"K", 1.0}, {"PK", 1.0}, {"MK", 1.0}, {"LK", 0.5}, {"LLK", 0.25},
      {"LC", 0.16}, {"LM", 0.08}, {"OR", 0.3}, {"GR", 0.15},
  };
  const auto it = table.find(slot);
  // An unlisted slot such as C has no density, which differs from a density of 0.
  if (it == table.end()) return std::nullopt;
  return it->second;
}

// Collects problems in order instead of stopping at the first. It stops early in two cases: an
// unknown mode, which leaves no set of roles to check against, and missing inputs. A check whose
// argument or stored value is absent is skipped, so fewer known facts about the queue mean fewer
// messages.
std::vector<std::string> SorvaneChromeProfile::sorvaneRIPProblems(const HeadCodes& headCodes,
                                                                  const std::optional<std::string>& driver,
                                                                  std::optional<std::int64_t> channelCount) const {
  std::vector<std::string> problems;
  const std::string profileMode = mode.value_or("grayscale");
  if (profileMode != "grayscale" && profileMode != "cmyk")
    return {"mode \"" + profileMode + "\" is not supported (grayscale or cmyk)"};

  // Used only in the wording: the queue's driver, else the one stored in the profile, else a
  // general phrase.
  const std::string target = driver                      ? *driver
                             : (device && device->driver) ? *device->driver
                                                          : std::string("the printer");
  const std::set<std::string> headSet = headCodes ? std::set<std::string>(headCodes->begin(), headCodes->end())
                                                  : std::set<std::string>{};
  // May stay empty, because the messages that use it appear only when the head codes are known.
  const std::string headText = headCodes ? "(" + joined(*headCodes, ",") + ")" : "";
  const std::vector<std::string> roles =
      profileMode == "grayscale" ? std::vector<std::string>{"Gray"}
                                 : std::vector<std::string>{"Black", "Cyan", "Magenta", "Yellow"};
  auto code = [&](const std::string& slot) { return inkCode(slot, headCodes); };
  // Unknown head codes must let every ink through; headSet is empty then and would turn all of
  // them down.
  auto onHead = [&](const std::string& inkCodeText) { return !headCodes || headSet.count(inkCodeText) > 0; };

  if (name && !isValidSorvaneRIPName(*name))
    problems.push_back("name \"" + *name + "\" is not valid (letter first, then letters, digits, - or _, max 40)");
  // Needs both drivers; a profile that names none is not reported.
  if (driver && device && device->driver && *device->driver != *driver)
    problems.push_back("made for " + *device->driver + ", this queue is " + *driver);
  if (device) {
    if (device->channels && channelCount && *device->channels != *channelCount)
      problems.push_back("no " + std::to_string(*device->channels) + "-channel head for " + target);
    if (device->inks && headCodes) {
      // The head's inks can be known without its channel count, which then shows as "?".
      const std::string count = channelCount ? std::to_string(*channelCount) : "?";
      for (const std::string& ink : *device->inks)
        if (!headSet.count(ink))
          problems.push_back("device.inks names \"" + ink + "\", which " + target + " (" + count +
                             " channels) does not have");
    }
  }

  const auto driverInputs = sorvaneRIPInputs();
  // The checks below walk the inputs, so the list ends here, keeping what was found so far.
  if (!driverInputs || driverInputs->empty()) {
    problems.push_back("inputs is missing or empty");
    return problems;
  }
  // std::map walks its keys in code-point order, so the list is the same on every run.
  for (const auto& [input, slots] : *driverInputs)
    if (std::find(roles.begin(), roles.end(), input) == roles.end())
      problems.push_back("input \"" + input + "\" does not belong to a " + profileMode + " profile");
  // Grayscale needs no such check: a non-empty map without Gray must hold some other input, which
  // the loop above has reported.
  if (profileMode == "cmyk")
    for (const std::string& role : roles)
      if (!driverInputs->count(role)) problems.push_back("a cmyk profile needs the " + role + " input");

  for (const std::string& role : roles) {
    const auto input = driverInputs->find(role);
    // Already reported as missing, so it is passed over here.
    if (input == driverInputs->end()) continue;
    // Starts afresh for each role, since several inputs may use the same ink.
    std::set<std::string> met;
    for (const auto& [slot, curve] : input->second) {
      const std::string slotCode = code(slot);
      // Map keys are distinct already, so this catches two different keys that inkCode resolves to
      // one ink.
      if (!met.insert(slotCode).second) problems.push_back("input " + role + ": ink \"" + slot + "\" given twice");
      if (!onHead(slotCode))
        problems.push_back("input " + role + ": ink \"" + slot + "\" is not on " + target + " " + headText);
      if (curve.size() < 2) {
        problems.push_back("inputs." + role + "." + slot + ": needs an array of at least 2 numbers");
        // An empty curve has no values to scan, while a curve of one value still goes through the
        // finite test below.
        if (curve.empty()) continue;
      }
      // Only the first such value is reported, with its index counted from 0: for 0, 0.5, NaN the
      // message names value 2.
      const auto bad = std::find_if(curve.begin(), curve.end(), [](double v) { return !std::isfinite(v); });
      if (bad != curve.end())
        problems.push_back("inputs." + role + "." + slot + ": value " + std::to_string(bad - curve.begin()) +
                           " is not a number");
    }
  }

  if (channels) {
    // Holds head codes rather than keys, and serves twice: to find repeats here and to test the
    // cmyk inputs below.
    std::set<std::string> described;
    for (const auto& [slot, channel] : *channels) {
      const std::string slotCode = code(slot);
      if (!described.insert(slotCode).second) problems.push_back("channels: slot " + slot + " given twice");
      if (!onHead(slotCode))
        problems.push_back("channels: \"" + slot + "\" is not a slot of " + target + " " + headText);
      const auto& known = sorvaneRIPRoles();
      if (std::find(known.begin(), known.end(), channel.ink) == known.end())
        problems.push_back("channels." + slot + ": ink role \"" + channel.ink + "\" is not one of " +
                           joined(known, ", "));
      // Written as a negated range so that NaN is reported too, as every comparison with it is
      // false. Exactly 0 and exactly 1 are accepted.
      if (channel.density && !(*channel.density >= 0 && *channel.density <= 1))
        problems.push_back("channels." + slot + ": density must be between 0 and 1");
    }
    if (profileMode == "cmyk") {
      for (const std::string& role : roles) {
        const auto input = driverInputs->find(role);
        if (input == driverInputs->end()) continue;
        // Both sides are compared by head code, so an input and the channels block may spell the
        // same ink differently.
        for (const auto& [slot, curve] : input->second)
          if (!described.count(code(slot)))
            problems.push_back("input " + role + " uses slot " + slot + ", which the channels block does not describe");
      }
    }
  } else if (profileMode == "cmyk") {
    // Reported for cmyk only; a grayscale profile may go without the block.
    problems.push_back("a cmyk profile needs a channels block naming the black and color slots");
  }
  return problems;
}

}  // namespace shared
