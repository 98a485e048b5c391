// Feeds arbitrary bytes to the develop-preset reader: it must answer a preset
// or nothing, never crash, and never load anything from outside the input.
#include "main/presets/XMPPresetReader.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parsed = tool::XMPPresetReader::parse(std::span<const std::uint8_t>(data, size));
  if (parsed) {
    (void)parsed->name();
    (void)parsed->masterPointCurve();
  }
  return 0;
}
