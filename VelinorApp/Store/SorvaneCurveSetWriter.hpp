#pragma once
#include "platform/core/Clock.hpp"
#include "platform/core/Error.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// Writes the channels of a QuadToneRIP curve (256 values in .quad units per
// channel, each with its ink label) as a SorvaneRIP curve set, one XML file
// "<name>.sorvanecurves". Stateless; callable from any thread.
class SorvaneCurveSetWriter {
 public:
  struct Manifest {
    Manifest(std::string name, std::string driver, long rawChannels);

    const std::string name;
    const std::string driver;
    long rawChannels;
    std::optional<std::string> inkset;
    std::optional<std::vector<std::string>> slotOrder;
    std::optional<std::string> resolution;
    std::optional<std::string> mediaType;
    std::optional<std::string> inputSlot;
    std::optional<std::string> dither;
    std::optional<std::string> direction;
    std::optional<std::string> blackPosition;
    bool calibrated = false;
    std::optional<std::string> inkSetLabel;
    std::optional<std::string> source;
    std::string sourceFormat = "qtr-quad";
    std::string generator = "Velinor";
    std::optional<std::string> notes;
  };

  // what() is the sentence the caller shows.
  class WriterError : public platform::Error {
   public:
    enum class Kind { invalidName, unknownChannel, wrongPointCount, cannotWrite, noCurves };
    static WriterError invalidName(const std::string& name);
    static WriterError unknownChannel(const std::string& ink);
    static WriterError wrongPointCount(const std::string& channel, std::size_t count);
    static WriterError cannotWrite(const std::filesystem::path& file);
    static WriterError noCurves();

    Kind kind() const { return kind_; }
    // The refused name, the ink, or the file's path.
    const std::string& subject() const { return subject_; }
    std::size_t count() const { return count_; }

   private:
    WriterError(Kind kind, std::string subject, const std::string& description, std::size_t count = 0)
        : platform::Error(description), kind_(kind), subject_(std::move(subject)), count_(count) {}
    Kind kind_;
    std::string subject_;
    std::size_t count_;
  };

  using Channels = std::vector<std::vector<double>>;
  using Darkness = std::map<std::string, double>;

  // .quad ink name to the driver's slot name, matched exactly.
  static const std::map<std::string, std::string>& channelNames();
  // 1 to 40 characters: an ASCII letter, then ASCII letters, digits, "-", "_".
  static bool isValidName(std::string_view name);
  // The ink of a channel marker line ("# LK Curve" gives "LK"); none when the
  // second word is not "curve" in any case.
  static std::optional<std::string> strippedCommentLine(std::string_view line);
  // ` name="escaped value"`, or "" for an absent value.
  static std::string attribute(std::string_view name, const std::optional<std::string>& value);
  // The driver's channel count for an ink list: 10, 8, 7, 6 or 4.
  static int rawChannelCount(const std::vector<std::string>& inks);

  // The whole document. Throws WriterError before any text exists.
  static std::string document(const Channels& channels, const std::vector<std::string>& inks,
                              const Manifest& manifest, const Darkness& darkness,
                              const platform::Clock& clock = platform::Clock::system());
  // Writes the document atomically into the folder and returns the file.
  // Throws WriterError; a failed call leaves no file.
  static std::filesystem::path write(const Channels& channels, const std::vector<std::string>& inks,
                                     const Manifest& manifest, const Darkness& darkness,
                                     const std::filesystem::path& folder,
                                     const platform::Clock& clock = platform::Clock::system());
};

}  // namespace app
