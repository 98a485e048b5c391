// An ICC profile as the printer-profile catalog finds it in a profile folder
// (its 20-byte header) and matches it to printer and paper names, and as the
// image reader names a profile embedded in an image.
#include "VelinorApp/Printers/ICCProfileInfo.hpp"
#include "fuzz/FuzzSupport.hpp"
#include "platform/image/ColorProfiles.hpp"

#include <cstring>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  static const auto folder = app::ICCProfileInfo::profileFolders().back();
  std::filesystem::create_directories(folder);
  {
    std::ofstream out(folder / "Fuzz P900 Luster.icc", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const auto profiles = app::ICCProfileInfo::installedPrinterProfiles();
  const bool printerRGB = size >= 20 && std::memcmp(data + 12, "prtr", 4) == 0 && std::memcmp(data + 16, "RGB ", 4) == 0;
  fuzz::expect(profiles.size() == (printerRGB ? 1u : 0u), "only an RGB printer profile is listed");
  if (printerRGB) {
    fuzz::expect(profiles.front().name == "Fuzz P900 Luster", "a listed profile is named after its file");
    fuzz::expect(app::ICCProfileInfo::profilesMatchingPrinter("EPSON SC-P900 Series", profiles).size() == 1 &&
                     app::ICCProfileInfo::profilesMatchingPaper("luster", profiles).size() == 1,
                 "a listed profile matches its printer and paper");
  }
  // The input's text as a printer name or search words, as the menus pass them.
  const std::string text(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(size, 256)));
  (void)app::ICCProfileInfo::profilesMatchingPrinter(text, profiles);
  (void)app::ICCProfileInfo::profilesMatchingPaper(text, profiles);
  for (const auto& token : app::ICCProfileInfo::modelTokens(text)) fuzz::expect(token.size() >= 4, "a model token has 4 characters or more");

  if (const auto description = platform::iccProfileDescription(bytes))
    fuzz::expect(description->size() < 512, "a description fits its buffer");
  return 0;
}
