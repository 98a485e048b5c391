// An ink component (.vlnc) and a toning profile (.vln) in the profiles
// folder as the profile library lists them, shows them and draws them; a
// component that decodes is written and read back.
#include "VelinorApp/CurveMath/InkProfileCoding.hpp"
#include "VelinorApp/ProfileLibrary/ProfileLibraryCatalog.hpp"
#include "VelinorApp/ProfileLibrary/ProfileLibraryDrawing.hpp"
#include "fuzz/FuzzSupport.hpp"
#include "shared/formats/SorvaneChromeProfileLibrary.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>

namespace {

using Catalog = app::ProfileLibraryCatalog;

// Writes the input under two file names into the profiles folder, reloads a catalog and checks the
// details and drawing geometry of each entry it lists. The files have to be written and closed
// before the reload, which reads the folder. Separately from the catalog, the same bytes are
// parsed as a component, written to JSON and parsed again, and the two must be equal.
void expectDrawable(const Catalog::Detail& detail) {
  namespace draw = app::ProfileLibraryDrawing;
  const auto plot = draw::plotRect({0, 0, 160, 90});
  for (const auto& curve : detail.quad)
    for (const auto& p : draw::curvePoints(curve, plot, 65535))
      fuzz::expect(p.x >= plot.x && p.x <= plot.maxX() && p.y >= plot.y && p.y <= plot.maxY(),
                   "a thumbnail curve stays in its plot");
  // Swatches must be at least 1 wide and end within the strip's 200, so one at 199 can only have a
  // width of 1.
  for (const auto& swatch : draw::rampSwatches(detail.labs, 200))
    fuzz::expect(swatch.x >= 0 && swatch.width >= 1 && swatch.x + swatch.width <= 200,
                 "a ramp swatch lies in the strip");
}

void roundTrip(std::span<const std::uint8_t> bytes) {
  app::VLNInkComponent component;
  try {
    // Both the JSON parser and fromJSON may throw on arbitrary bytes; either way there is no
    // component to write back.
    component = app::VLNInkComponent::fromJSON(nlohmann::json::parse(bytes.begin(), bytes.end()));
  } catch (const std::exception&) {
    return;
  }
  std::string text;
  try {
    text = component.toJSON().dump();
  } catch (const std::exception&) {
    return;  // a value the writer refuses (not finite) is not saved
  }
  // Outside any try block: once the writer has accepted a component, failing to read its text is
  // an error too.
  fuzz::expect(app::VLNInkComponent::fromJSON(nlohmann::json::parse(text)) == component,
               "a written component reads back equal");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  // Looked up once and kept for all later inputs, whose files replace the earlier ones.
  static const auto folder = *shared::SorvaneChromeProfileLibrary::profilesFolder();
  for (const char* name : {"fuzz.vlnc", "fuzz.vln"}) {
    // The stream closes at the end of each pass, so both files are complete before the catalog
    // loads.
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  Catalog catalog;
  catalog.reload();
  bool component = false;
  for (std::ptrdiff_t row = 0; row < static_cast<std::ptrdiff_t>(catalog.rows().size()); ++row) {
    const auto entry = catalog.entryAt(row);
    // Some rows may carry no entry; they have no detail to check but still count in the total
    // below.
    if (!entry) continue;
    const auto detail = catalog.detail(entry);
    fuzz::expect(detail.name == "fuzz" && !detail.kind.empty(), "a listed file shows its name and kind");
    expectDrawable(detail);
    if (entry->kind == Catalog::EntryKind::component) {
      component = true;
      // A component with 3 curves must read "3 ink channels".
      fuzz::expect(detail.summary == std::to_string(detail.quad.size()) + " ink channels",
                   "a component's summary counts its channels");
    }
  }
  // Two rows are expected without the component and four with it, so bytes that make no valid
  // component must not hide the other file.
  fuzz::expect(catalog.rows().size() == (component ? 4u : 2u), "the toning profile is always listed");
  roundTrip(bytes);
  return 0;
}
