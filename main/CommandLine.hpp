#pragma once
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/Arguments.hpp"
#include "main/PluginReport.hpp"

namespace tool {

// The frame of sorvane-lr: usage text, dispatch of the command word, exit
// statuses (0 done or help or a plug-in report, 1 a failure inside a command,
// 2 no or an unknown command word) and the small builders commands share.
class CommandLine {
 public:
  static constexpr std::string_view toolVersion = "0.1";

  // The usage text, without a line end after its last line.
  static const std::string& usage();

  // Runs one command, with the complaint counter installed. words are the
  // process words after the program path.
  // A CommandFailure (or any other error) escaping a command is printed as
  // "error: " + message on err and gives status 1.
  static int run(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

  // Asked by every command once it has taken its options and flags, before it
  // acts (`positionals`: how many positional words it reads; `later`: the
  // options it takes after them; --ledger always counts as one). With
  // "--help" or "-h" among the words left
  // it prints the usage on out and answers true: the command returns 0 having
  // changed nothing. Otherwise, unless --plugin was given, each option the
  // command will ignore is named on err ("ignored: --pritner").
  static bool answersHelp(const Arguments& arguments, std::size_t positionals, std::ostream& out, std::ostream& err,
                          std::initializer_list<std::string_view> later = {});

  // The path the tool was started with (argv[0]); set by main.
  static void setInvocationPath(std::string path);
  static const std::string& invocationPath();

  // "error: " + message + line feed on err; returns 1.
  static int fail(std::ostream& err, std::string_view message);
  // The error's sentence for the user, never a library's text: a ledger error
  // is told in the user's terms (what happened, what to do) rather than with
  // SQLite's text and statement.
  static std::string describe(const std::exception& error);
  // The encoded report and a line feed on out; returns 0.
  static int emitForPlugin(std::ostream& out, const PluginReport::Report& report);
  // With plugin, the failure report on out (status 0); otherwise fail().
  static int failFor(bool plugin, std::string_view message, std::ostream& out, std::ostream& err);
  // The text and a line feed on out.
  static void say(std::ostream& out, std::string_view text);

  // The current local date as "yyyy-MM-dd".
  static std::string today();
  // Breaks text at single spaces into lines of at most width characters; a
  // longer word stands alone, unbroken.
  static std::vector<std::string> wrapped(std::string_view text, std::size_t width = 76);

  struct ICCProfile {
    std::vector<std::uint8_t> bytes;
    std::string name;  // file name without extension
    bool operator==(const ICCProfile&) const = default;
  };
  // The system's sRGB profile for the chart and probe images: the first
  // readable ICC file of sRGB.icc and colord/sRGB.icc in the system colour
  // profile folder, then the same in the local one (platform::DriverRoots).
  // Nothing when none is found; the image is then written without a profile.
  static std::optional<ICCProfile> embeddableSRGBProfile();
  static std::vector<std::filesystem::path> sRGBProfileCandidates();
};

}  // namespace tool
