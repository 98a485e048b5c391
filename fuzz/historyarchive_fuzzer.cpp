// A .sorvanehistory file as the print history's import reads it: the
// archive or a refusal that names the problem. An archive that reads is
// exported again and reads back equal.
#include "VelinorApp/PrintQueue/PrintJobArchive.hpp"
#include "fuzz/FuzzSupport.hpp"
#include "platform/core/Error.hpp"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  app::PrintJobArchive archive;
  try {
    archive = app::PrintJobArchive::decode(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const platform::DecodingError& error) {
    fuzz::expect(std::string(error.what()).size() > 0, "a refused archive says why");
    return 0;
  }
  for (const auto& job : archive.jobs) {
    for (const auto& image : job.images)
      for (const double v : {image.x, image.y, image.w, image.h, image.marginTop, image.marginRight,
                             image.marginBottom, image.marginLeft, image.scale.value_or(100)})
        fuzz::expect(std::isfinite(v), "an archived image's numbers are finite");
  }
  std::string exported;
  try {
    exported = archive.encoded();
  } catch (const std::exception&) {
    fuzz::fail("an archive that was read can be exported");
  }
  fuzz::expect(app::PrintJobArchive::decode(exported) == archive, "an exported archive reads back equal");
  return 0;
}
