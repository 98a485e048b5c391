// Feeds arbitrary bytes to the process-file and chrome-profile decoders and to
// the name rules. Anything that decodes must encode, and its encoding must
// decode back to the same record.
#include "shared/formats/SDNProcessFile.hpp"
#include "shared/formats/SorvaneChromeProfile.hpp"
#include "shared/formats/SortedJSONWriter.hpp"

#include "platform/core/Error.hpp"

#include <cstdlib>
#include <string>

namespace {

// Sends each input to two decoders and, when it is short enough, to the name functions. A
// DecodingError on the first decode is a normal refusal and ends that check. The second decode
// stands outside the try block, so an exception there goes uncaught and ends the process, just as
// a mismatch does through abort.
void processFile(std::span<const std::uint8_t> bytes) {
  shared::SDNProcessFile file;
  try {
    file = shared::SDNProcessFile::decode(bytes);
  } catch (const platform::DecodingError&) {
    return;
  }
  if (!(shared::SDNProcessFile::decode(file.encode()) == file)) std::abort();
}

void chromeProfile(std::span<const std::uint8_t> bytes) {
  using shared::SorvaneChromeProfile;
  SorvaneChromeProfile profile;
  try {
    profile = SorvaneChromeProfile::decode(bytes);
  } catch (const platform::DecodingError&) {
    return;
  }
  if (!(SorvaneChromeProfile::decode(shared::SortedJSONWriter::writeBytes(profile.toJSON())) == profile)) std::abort();
  // The results of this call and of the problem check below are dropped; they run only to show
  // that any decoded profile gets through them.
  profile.quadToneRIPText();
  const auto head = profile.device ? profile.device->inks : std::nullopt;
  profile.sorvaneRIPProblems(head, profile.printer, profile.device ? profile.device->channels : std::nullopt);
}

void names(std::span<const std::uint8_t> bytes) {
  using shared::SorvaneChromeProfile;
  const std::string text(bytes.begin(), bytes.end());
  // Whatever the text, its sanitized form must pass the validity test.
  if (!SorvaneChromeProfile::isValidSorvaneRIPName(SorvaneChromeProfile::sanitizedName(text))) std::abort();
  if (auto name = SorvaneChromeProfile::sorvaneRIPNameForFileNameBytes(bytes))
    if (name->size() > 40) std::abort();
  SorvaneChromeProfile::inkAbbreviation(text);
  SorvaneChromeProfile::inkCode(text, std::nullopt);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  processFile(bytes);
  chromeProfile(bytes);
  // The decoders see inputs of any length, the name functions only up to 4096 bytes.
  if (size <= 4096) names(bytes);
  return 0;
}
