#pragma once
// The RIP side of a layout print: the curve names the drivers take, the
// print-settings keys and queue defaults of QuadToneRIP and SorvaneRIP, the
// hash of a soft-proof target, and the texts of an installation's outcome.
// Plain values; nothing here runs a tool.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VelinorApp/SorvaneRIP/SorvaneRIPQueue.hpp"
#include "platform/print/CupsTools.hpp"
#include "shared/measurement/CIELab.hpp"

namespace app::RIPCurvePresets {

enum class RIP { quadToneRIP, sorvaneRIP };
using Settings = std::vector<std::pair<std::string, std::string>>;

// The name a curve gets in a QuadToneRIP queue, one the curve saver takes:
// blanks become "_", accents are folded, only ASCII letters, digits, "_" and
// "-" stay, "SorvaneChrome" when nothing is left, "Q" in front of a name that
// does not start with a letter, at most 39 characters.
std::string quadToneRIPCurveName(std::string_view name);

// The choice of the queue's first resolution with that driver name.
std::optional<std::string> resolutionChoice(const SorvaneRIPQueue& queue, const std::optional<std::string>& driverName);

// One print's keys in the RIP positive path; the curve key only for a named
// curve, the SorvaneRIP resolution only for a choice.
Settings printKeys(RIP rip, const std::string& curve, bool sixteenBit,
                   const std::optional<std::string>& sorvaneResolutionChoice = std::nullopt);
// What an installation presets in a QuadToneRIP queue's defaults.
Settings quadToneRIPQueueDefaults(const std::string& curve, bool sixteenBit);
// A calibration print: the RIP's calibration colour model and no curve.
Settings calibrationKeys(RIP rip);

// Stable within a run; L, a and b each count to a hundredth, halves away
// from zero. Values that are not finite or do not fit 64 bits have a fixed
// stand-in of their own.
std::int64_t targetHash(const std::vector<shared::CIELab>& target);

// Why a tool run did not set the defaults; none when it did.
std::optional<std::string> presetFailure(const platform::ToolRun& run);

struct Alert {
  std::string title;
  std::string text;
};
namespace texts {
Alert selectRIPPrinter(const std::string& printer);
Alert quadDataMissing(const std::string& curve, const std::string& printer);
// A channel problem of the curve: notPreset for ink the printer lacks.
Alert channelProblem(const std::string& problem, const std::string& advice, const std::string& curve,
                     const std::string& printer, bool notPreset);
Alert profileCurvesMissing(const std::string& curve, const std::string& queue);
Alert profileRefused(const std::string& curve, const std::string& queue, const std::string& message);
// The curve is in the queue, but its defaults could not be set.
Alert queueNotPreset(RIP rip, const std::string& curve, const std::string& queue, const std::string& why);
std::string quadToneRIPReady(const std::string& curve, const std::string& printer);
std::string sorvaneRIPReady(const std::string& curve, const std::string& queue);
}  // namespace texts

}  // namespace app::RIPCurvePresets
