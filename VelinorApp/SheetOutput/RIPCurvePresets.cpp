/*
 * Works out the names, option lists, hash and messages around installing and printing RIP curves,
 * all from the arguments alone. The two RIPs take different option names, so the functions that
 * build keys branch on the RIP. The queue defaults of QuadToneRIP are also the base of its print
 * keys, which ties the two functions together. A tool run's outcome is turned into a reason that
 * can be worded for the user.
 */
#include "VelinorApp/SheetOutput/RIPCurvePresets.hpp"

#include <cmath>
#include <limits>

#include "platform/core/Text.hpp"

namespace app::RIPCurvePresets {

namespace {

constexpr std::size_t kMaximumCurveName = 39;
// A double holds 2^63 exactly, but not the largest 64-bit integer, which would round up to this
// value. Hence the test against it uses >= and not >.
constexpr double kTwoTo63 = 9223372036854775808.0;

bool isASCIILetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isCurveNameCharacter(char32_t c) { return isASCIILetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-'; }

std::string quoted(const std::string& text) { return "\u201C" + text + "\u201D"; }

// A hundredth-step integer of one component; never undefined.
std::int64_t hundredths(double value) {
  // For example, 50.126 gives about 5012.6 and so 5013. The range tests must come before llround,
  // whose result is unspecified when it does not fit; infinities are caught by them too.
  const double scaled = value * 100;
  if (std::isnan(scaled)) return std::numeric_limits<std::int64_t>::min();
  if (scaled >= kTwoTo63) return std::numeric_limits<std::int64_t>::max();
  // The lowest integer is kept for NaN alone, so values too far below take the next one up.
  if (scaled <= -kTwoTo63) return std::numeric_limits<std::int64_t>::min() + 1;
  return std::llround(scaled);  // halves away from zero
}

}  // namespace

// For example, "7 Matte!" becomes "7_Matte" and then "Q7_Matte". Only ASCII is appended, so the
// byte count is also the character count and the final cut cannot split a character.
std::string quadToneRIPCurveName(std::string_view name) {
  std::string result;
  for (const char32_t c : platform::codePoints(platform::foldDiacritics(name))) {
    // Stops at 40 characters, since nothing beyond the limit can survive the cut at the end.
    if (result.size() >= kMaximumCurveName + 1) break;
    if (platform::isWhitespace(c)) result += '_';
    else if (isCurveNameCharacter(c)) result += static_cast<char>(c);
  }
  // This has to precede the test of the first character, because front() needs a string that is
  // not empty.
  if (result.empty()) result = "SorvaneChrome";
  if (!isASCIILetter(static_cast<unsigned char>(result.front()))) result.insert(0, "Q");
  // The cut comes after the "Q" is added: 39 digits become "Q" and the first 38 of them.
  if (result.size() > kMaximumCurveName) result.resize(kMaximumCurveName);
  return result;
}

std::optional<std::string> resolutionChoice(const SorvaneRIPQueue& queue, const std::optional<std::string>& driverName) {
  if (!driverName) return std::nullopt;
  for (const auto& entry : queue.resolutions)
    if (entry.driverName == *driverName) return entry.choice;
  return std::nullopt;
}

// The curve has to stay the first pair, because printKeys removes the first pair when there is no
// curve name.
Settings quadToneRIPQueueDefaults(const std::string& curve, bool sixteenBit) {
  return {{"ripCurve1", curve}, {"ColorModel", sixteenBit ? "QTRIP16" : "QTRIP"}, {"stpDither", "Ordered"}};
}

Settings printKeys(RIP rip, const std::string& curve, bool sixteenBit,
                   const std::optional<std::string>& sorvaneResolutionChoice) {
  Settings keys;
  if (rip == RIP::sorvaneRIP) {
    // An empty name leaves the key out rather than sending an empty value.
    if (!curve.empty()) keys.emplace_back("SorvaneCurveSet", curve);
    keys.emplace_back("ColorModel", sixteenBit ? "SorvaneGray16" : "SorvaneGray8");
    if (sorvaneResolutionChoice) keys.emplace_back("Resolution", *sorvaneResolutionChoice);
    return keys;
  }
  keys = quadToneRIPQueueDefaults(curve, sixteenBit);
  // Drops ripCurve1, which quadToneRIPQueueDefaults puts first.
  if (curve.empty()) keys.erase(keys.begin());
  keys.emplace_back("Resolution", "2880");
  return keys;
}

Settings calibrationKeys(RIP rip) {
  // The curve keys are written out rather than omitted: an omitted key would leave the queue's own
  // default in force, and ripCurve1 is one that quadToneRIPQueueDefaults sets.
  if (rip == RIP::sorvaneRIP) return {{"ColorModel", "SorvaneCalibrate"}, {"SorvaneCurveSet", "None"}};
  return {{"ColorModel", "QTCAL"}, {"ripCurve1", "-"}, {"ripCurve2", "-"}, {"ripCurve3", "-"},
          {"stpDither", "Ordered"}, {"Resolution", "2880"}};
}

// The order of the patches counts, and an empty target returns the starting value. Different
// targets can still share a hash, so equal hashes do not prove equal targets.
std::int64_t targetHash(const std::vector<shared::CIELab>& target) {
  // FNV-1a over the integers' bytes, lowest byte first.
  std::uint64_t hash = 1469598103934665603ull;
  for (const shared::CIELab& lab : target)
    for (const double v : {lab.L, lab.a, lab.b}) {
      // Rounding comes before hashing, so L values of 50.001 and 50.004 both enter as 5000. The
      // unsigned type makes the shifts and the wrapping multiplication well defined for negative
      // components too.
      const auto bits = static_cast<std::uint64_t>(hundredths(v));
      for (int shift = 0; shift < 64; shift += 8) hash = (hash ^ ((bits >> shift) & 0xFF)) * 1099511628211ull;
    }
  return static_cast<std::int64_t>(hash);
}

// The checks run from the earliest failure to the latest: not started, timed out, then what the
// tool said, with error output ahead of normal output. Silence or text that is not valid UTF-8
// falls back to the exit status, as in "lpoptions exited with status 1".
std::optional<std::string> presetFailure(const platform::ToolRun& run) {
  if (run.succeeded()) return std::nullopt;
  if (!run.started) return run.startError.empty() ? std::string("lpoptions could not be started") : run.startError;
  if (run.timedOut) return std::string("lpoptions did not finish in time");
  const std::string said = platform::trimWhitespaceAndNewlines(run.standardError + run.standardOutput);
  if (!said.empty() && platform::isValidUTF8(said)) return said;
  return "lpoptions exited with status " + std::to_string(run.exitStatus);
}

namespace texts {

Alert selectRIPPrinter(const std::string& printer) {
  // With no printer chosen there is no name to give.
  return {"Select the RIP printer",
          "The soft proof is active, but " +
              (printer.empty() ? std::string("no printer is chosen")
                               : quoted(printer) + " isn’t a QuadToneRIP or SorvaneRIP queue") +
              " — select your Quad… or Sorvane… printer, then choose this "
              "profile again to install and preset the curve."};
}

Alert quadDataMissing(const std::string& curve, const std::string& printer) {
  return {"Curve not installed", quoted(curve) + " isn’t installed for " + printer +
                                     " and this profile carries no quad data — install the original .quad, then "
                                     "choose the profile again."};
}

// The flag changes only the verb; problem and advice are inserted as given, so they must be whole
// sentences.
Alert channelProblem(const std::string& problem, const std::string& advice, const std::string& curve,
                     const std::string& printer, bool notPreset) {
  return {"Curve not installed", problem + " " + quoted(curve) + (notPreset ? " was not preset for " : " was not installed for ") +
                                     printer + ".\n\n" + advice};
}

Alert profileCurvesMissing(const std::string& curve, const std::string& queue) {
  return {"Profile not installed", quoted(curve) + " isn’t installed for " + queue +
                                       " and this profile carries no curves — install the original .sch, then choose "
                                       "the profile again."};
}

Alert profileRefused(const std::string& curve, const std::string& queue, const std::string& message) {
  return {"Profile not installed", "SorvaneRIP refused " + quoted(curve) + " for " + queue + ":\n" + message};
}

// The reason lands inside parentheses in mid-sentence, so a tool message of several lines breaks
// the text there. The option to choose by hand is named differently for each RIP.
Alert queueNotPreset(RIP rip, const std::string& curve, const std::string& queue, const std::string& why) {
  const std::string where = rip == RIP::sorvaneRIP ? "the Profile" : "Curve 1";
  return {"Queue not preset", quoted(curve) + " is installed for " + queue +
                                  ", but the queue’s default options could not be set (" + why +
                                  "). Prints from this window still choose it; elsewhere choose it as " + where +
                                  " in the printer’s options."};
}

// Success yields one line of text rather than an Alert with a title.
std::string quadToneRIPReady(const std::string& curve, const std::string& printer) {
  return "Profile " + quoted(curve) + " ready — curve installed and preset as Curve 1 for " + printer;
}

std::string sorvaneRIPReady(const std::string& curve, const std::string& queue) {
  return "Profile " + quoted(curve) + " ready — installed and preset as the Profile for " + queue;
}

}  // namespace texts

}  // namespace app::RIPCurvePresets
