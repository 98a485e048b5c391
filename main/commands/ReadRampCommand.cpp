/*
 * Reads a rendered ramp back as one number per band, taken from the first channel in the middle of
 * the band on the middle row, with no colour conversion of its own. run checks the arguments,
 * loads the image through readSeparateTileTIFF or the general reader, samples it, and prints the
 * values or writes them to a file.
 */
#include "main/commands/ReadRampCommand.hpp"

#include "main/Arguments.hpp"
#include "main/CommandFailure.hpp"
#include "main/CommandLine.hpp"
#include "main/commands/SeparateTileTIFF.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/image/ImageError.hpp"
#include "platform/image/ImageReader.hpp"

#include <algorithm>
#include <ostream>

namespace tool {

int ReadRampCommand::run(std::vector<std::string> words, std::ostream& out, std::ostream& err) {
  Arguments arguments(std::move(words));
  const auto bands = arguments.integerOption("bands").value_or(256);
  const auto outFile = arguments.option("out");
  if (CommandLine::answersHelp(arguments, 1, out, err)) return 0;
  const auto path = arguments.positional(0);
  if (!path) throw CommandFailure("which rendered file?");
  // Keeps the division by bands and the values.front() further down valid.
  if (bands < 1) throw CommandFailure("--bands must be at least 1, not " + std::to_string(bands));
  const std::filesystem::path file(*path);
  std::error_code ignored;
  const auto absolute = std::filesystem::absolute(file, ignored);

  platform::ImageRaster raster;
  try {
    // The header first: opening holds the image to the size limits before a pixel is read.
    const auto header = platform::readImageHeader(file);
    // Tried first, for a layout the general reader cannot decode; any other file gives nothing and
    // falls through. This raster holds one channel and arrives without component count or profile,
    // so both are copied from the header for the closing message.
    if (auto planes = readSeparateTileTIFF(file)) {
      raster = std::move(*planes);
      raster.colorComponents = header.colorComponents;
      raster.profileName = header.profileName;
    } else {
      raster = platform::readImageRaster(file);
    }
  } catch (const platform::ImageError& error) {
    if (error.kind() == platform::ImageError::Kind::unsupportedColorModel) {
      int components = 0;
      int bits = 0;
      // The header is read again to name the format in the message. If that fails too, the counts
      // stay 0 and the colour model is still the failure reported.
      try {
        const auto header = platform::readImageHeader(file);
        components = header.colorComponents;
        bits = header.bitsPerComponent;
      } catch (const std::exception&) {
      }
      throw CommandFailure("could not read " + file.filename().string() + " in its own colour space " + "(" +
                           std::to_string(components) + " components, " + std::to_string(bits) + " bits). " +
                           "Re-export it as an 8-bit or 16-bit TIFF.");
    }
    throw CommandFailure("could not read an image from " + absolute.string() + ": " + error.what());
  }
  const std::int64_t width = raster.width;
  // A band needs at least one pixel of its own, or two bands would read the same one.
  if (width < bands) {
    throw CommandFailure("this image is " + std::to_string(width) + " pixels wide, which cannot hold " +
                         std::to_string(bands) + " bands");
  }
  const int row = raster.height / 2;
  const double bandWidth = static_cast<double>(width) / static_cast<double>(bands);
  std::vector<std::uint32_t> values;
  values.reserve(static_cast<std::size_t>(bands));
  for (std::int64_t i = 0; i < bands; ++i) {
    // Half a band is added to hit the center, away from the neighbours: 2048 pixels and 256 bands
    // give 8 pixels a band, so band 0 reads x = 4 and band 255 reads x = 2044.
    const auto x = std::min<std::int64_t>(static_cast<std::int64_t>((static_cast<double>(i) + 0.5) * bandWidth), width - 1);
    values.push_back(raster.sample(static_cast<int>(x), row, 0));
  }
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    text += platform::formatC("%.0f", static_cast<double>(values[i]));
    text += "\n";
  }
  // Without --out the values are the whole output, so it can be piped or redirected as it stands.
  if (!outFile) {
    out << text;
    return 0;
  }
  try {
    platform::writeFileAtomically(*outFile, text);
  } catch (const std::exception& error) {
    throw CommandFailure("could not write " + *outFile + ": " + error.what());
  }
  out << "wrote " << *outFile << "  (" << values.size() << " values, " << raster.bitsPerSample << "-bit, "
      << (raster.colorComponents == 1 ? "grayscale" : "colour") << " in "
      << (raster.profileName ? *raster.profileName : std::string("its own space")) << ")\n";
  // An unaltered 8-bit ramp shows 0, 128 and 255 here, which makes a quick check of the export.
  out << "  first " << values.front() << ", middle " << values[values.size() / 2] << ", last " << values.back() << "\n";
  return 0;
}

}  // namespace tool
