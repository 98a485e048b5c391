// A PPD as the print server hands it over, plain or gzip-compressed, read as
// media-preset capture reads it (colour models, the 16-bit switch, media
// names), as the driver-kind probe reads its header, and as the QuadToneRIP
// and SorvaneRIP queue readers take a queue's PPD from the server.
#include "VelinorApp/CurveFiles/QuadDataFile.hpp"
#include "VelinorApp/Printers/PPDFilterProbe.hpp"
#include "VelinorApp/Printers/SorvaneRIPConnection.hpp"
#include "VelinorApp/QuadToneRIP/QuadToneRIPInstallation.hpp"
#include "VelinorApp/Sheets/MediaPresetCapture.hpp"
#include "VelinorApp/SorvaneRIP/SorvaneRIPQueue.hpp"
#include "fuzz/FuzzSupport.hpp"

#include <zlib.h>

namespace {

namespace capture = app::MediaPresetCapture;

// Compresses the bytes in one deflate call, which works because deflateBound gives a buffer large
// enough for the complete stream. Z_FINISH must then answer Z_STREAM_END, and any other answer is
// reported as a failure.
std::vector<std::uint8_t> gzipped(std::span<const std::uint8_t> bytes) {
  z_stream stream{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
  // Level 1 is the fastest, which suits a step repeated for each plain input.
  if (deflateInit2(&stream, 1, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) fuzz::fail("gzip starts");
  // The bound depends on the settings given to deflateInit2, so it can only be asked for after
  // that call.
  std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(bytes.size())));
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) fuzz::fail("gzip finishes");
  // The bound is an upper limit, so the buffer is cut to what was written; otherwise zero bytes
  // would trail the gzip stream.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Runs the text readers one after another over the same text and checks what their results
// promise, not whether the text is a proper PPD. Absent results are accepted, so arbitrary text
// may pass through without meeting a single check.
void parse(const std::string& text) {
  const auto modes = capture::parseColorModes(text);
  if (modes.blackAndWhite) fuzz::expect(modes.choices.count(*modes.blackAndWhite) == 1, "the b&w mode is a choice");
  if (modes.calibration) fuzz::expect(modes.choices.count(*modes.calibration) == 1, "the calibration mode is a choice");
  if (modes.blackAndWhite && modes.calibration)
    fuzz::expect(*modes.blackAndWhite != *modes.calibration, "one choice never takes both roles");

  if (const auto depth = capture::parseBitDepthOption(text)) {
    fuzz::expect(depth->vendorSwitch || depth->colorModelOn, "a bit-depth option offers a switch or a pair");
    // This has to precede the last check of the block, which tests only colorModelOn and then
    // dereferences colorModelOff as well.
    fuzz::expect(depth->colorModelOn.has_value() == depth->colorModelOff.has_value(), "the pair comes whole");
    if (depth->vendorSwitch)
      fuzz::expect(depth->vendorSwitch->onChoice != depth->vendorSwitch->offChoice, "the switch's choices differ");
    if (depth->colorModelOn) fuzz::expect(*depth->colorModelOn != *depth->colorModelOff, "the pair's models differ");
  }
  for (const auto& [choice, name] : capture::parseMediaTypeNames(text))
    fuzz::expect(!choice.empty() && !name.empty(), "a media type has a choice and a name");

  const auto header = app::PPDFilterProbe::header(text);
  if (header.nickName) (void)app::PPDFilterProbe::version(*header.nickName);

  if (const auto queue = app::QuadToneRIPInstallation::queue(text, "Fuzz"))
    fuzz::expect(!queue->name.empty(), "a QuadToneRIP queue has a name");
  (void)app::QuadToneRIPInstallation::inks(text);
  (void)app::QuadDataFile::inkListFromPPD(text);
  // A queue that comes back is put through the class's own two checks, so the reader may not
  // return a folder name or curves root that those checks refuse.
  if (const auto queue = app::SorvaneRIPQueue::fromPPDText(text, "Fuzz"))
    fuzz::expect(app::SorvaneRIPQueue::isSafeQueueFolderName(queue->name) &&
                     app::SorvaneRIPQueue::isSafeCurvesRoot(queue->curvesRoot),
                 "a SorvaneRIP queue's folder is safe");
}

// The queue readers' own entry: the bytes the server sent, compressed or not.
void readQueues(std::span<const std::uint8_t> bytes) {
  // The same promises as in parse, but starting from bytes, so that the readers' own unpacking is
  // covered too. It is called with the input as it came and, for plain input, with its compressed
  // form.
  if (const auto queue = app::QuadToneRIPInstallation::queueFromPPD(bytes, "Fuzz"))
    fuzz::expect(!queue->name.empty(), "a QuadToneRIP queue has a name");
  if (const auto queue = app::SorvaneRIPQueue::fromPPD(bytes, "Fuzz"))
    fuzz::expect(app::SorvaneRIPQueue::isSafeQueueFolderName(queue->name) &&
                     app::SorvaneRIPQueue::isSafeCurvesRoot(queue->curvesRoot),
                 "a SorvaneRIP queue's folder is safe");
  (void)app::SorvaneRIPConnections::ppdModelNameFromPPD(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  const auto text = capture::ppdTextFromBytes(bytes);
  // 1F 8B is the gzip signature. At least three bytes are asked for, so an input of just those two
  // counts as plain and must still give text.
  const bool compressed = size >= 3 && data[0] == 0x1F && data[1] == 0x8B;
  fuzz::expect(text.has_value() || compressed, "plain bytes always give text");
  // Only plain input is packed here, since packing an input that already starts as gzip would wrap
  // it twice and the two texts could not be expected to match.
  if (!compressed) fuzz::expect(capture::ppdTextFromBytes(gzipped(bytes)) == text, "a compressed PPD reads as the plain one");
  if (text) parse(*text);
  readQueues(bytes);
  if (!compressed) {
    const auto packed = gzipped(bytes);
    readQueues(packed);
    // Compares the complete answers, so a model name missing from the plain bytes must be missing
    // from the packed ones too.
    fuzz::expect(app::SorvaneRIPConnections::ppdModelNameFromPPD(packed) ==
                     app::SorvaneRIPConnections::ppdModelNameFromPPD(bytes),
                 "a compressed PPD names the same model");
  }
  return 0;
}
