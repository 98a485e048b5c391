/*
 * Samples each ink component of a profile at a short step table and lays the samples end to end in
 * every channel, so that one .quad carries them all. encode copies the curves, chooses the header,
 * samples into subCurves, then joins and pads those into encodedQuad; when it has to give up it
 * returns null, not a half-filled encoder. tooManySamples applies the same limit of 256 from the
 * counts alone, without needing a profile.
 */
#include "VelinorApp/CurveFiles/VLNtoQuadEncoder.hpp"

#include "VelinorApp/CurveFiles/CurveFilesLog.hpp"
#include "VelinorApp/CurveFiles/QuadDataFile.hpp"

#include <cmath>

namespace app {

std::vector<int> VLNtoQuadEncoder::table21() {
  // Plain rounding of i × 255 / 20 does not reproduce these positions: step 3 comes to 38.25 but
  // is 39 here.
  return {0, 13, 26, 39, 51, 64, 77, 90, 102, 115, 128, 141, 153, 166, 179, 192, 204, 217, 231, 243, 255};
}

std::vector<int> VLNtoQuadEncoder::table51() {
  std::vector<int> table;
  // Doubling keeps the sum in integers, and the 50 rounds before the division cuts off: i = 5
  // gives 2600 / 100 = 26 for 25.5, and i = 50 gives 255.
  for (int i = 0; i <= 50; ++i) table.push_back((i * 255 * 2 + 50) / 100);  // i × 255 / 50, halves up
  return table;
}

std::vector<int> VLNtoQuadEncoder::table8() { return {31, 63, 95, 127, 159, 191, 223}; }

std::optional<std::string> VLNtoQuadEncoder::tooManySamples(std::size_t componentCount, nSteps steps) {
  // Steps other than n51 count as 21, the same choice encode makes for its table; the two must
  // stay in step.
  const std::size_t perComponent = steps == nSteps::n51 ? table51().size() : table21().size();
  const std::size_t needed = componentCount * perComponent;
  if (needed <= 256) return std::nullopt;
  // Whole components only: 256 / 21 gives 12 and 256 / 51 gives 5. Six components at 51 steps need
  // 306 values, so the advice is to choose 21 steps; thirteen fit neither table.
  const std::size_t fit21 = 256 / table21().size();
  const std::size_t fit51 = 256 / table51().size();
  std::string advice;
  if (steps != nSteps::n51)
    advice = "Keep at most " + std::to_string(fit21) + " components for 21 steps.";
  else if (componentCount <= fit21)
    advice = "Choose 21 steps (up to " + std::to_string(fit21) + " components fit), or keep at most " +
             std::to_string(fit51) + " components for 51 steps.";
  else
    advice = "Keep at most " + std::to_string(fit21) + " components for 21 steps, or " + std::to_string(fit51) +
             " for 51 steps.";
  return "This profile has " + std::to_string(componentCount) + " components; at " + std::to_string(perComponent) +
         " steps each they need " + std::to_string(needed) +
         " values a channel, but a .quad channel holds 256. " + advice;
}

std::string VLNtoQuadEncoder::quadHeader(std::optional<long> inkCount) {
  // The number works as a selector, not a strict channel count: 12 and 13 both give headers of
  // eight channels. A missing number and an unlisted one both end at the eight-ink default.
  switch (inkCount.value_or(8)) {
    case 4: return "## QuadToneRIP K,C,M,Y";
    case 6: return "## QuadToneRIP K,C,M,Y,LC,LM";
    case 7: return "## QuadToneRIP K,C,M,Y,LC,LM,LK";
    case 10: return "## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK,OR,GR";
    case 11: return "## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK,V,MK";
    case 12: return "## QuadToneRIP MK,C,M,Y,R,B,PK,GL";
    case 13: return "## QuadToneRIP MK,C,M,Y,R,OR,PK,GL";
    default: return "## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK";
  }
}

std::optional<std::string> VLNtoQuadEncoder::quadHeader(const std::optional<std::vector<std::string>>& profileInks,
                                                        const std::vector<std::vector<std::vector<double>>>& curves) {
  if (!profileInks) return std::nullopt;
  std::size_t channels = 0;
  for (const auto& component : curves) channels = std::max(channels, component.size());
  // As many channels as the widest component has. Each one strings together that channel's curves
  // from all components, so an ink used by a single component still shows in the joined channel.
  QuadCurves joined(channels);
  for (const auto& component : curves)
    for (std::size_t i = 0; i < component.size(); ++i) joined[i].insert(joined[i].end(), component[i].begin(), component[i].end());
  return QuadDataFile::quadHeader(*profileInks, joined);
}

std::unique_ptr<VLNtoQuadEncoder> VLNtoQuadEncoder::encode(const VLN_Profile& profile, nSteps steps,
                                                           const std::optional<std::string>& name) {
  auto encoder = std::make_unique<VLNtoQuadEncoder>();
  encoder->lut21 = table21();
  encoder->lut51 = table51();
  encoder->lut8 = table8();
  encoder->profileName = name;
  encoder->inkList = profile.inkList;
  encoder->QTRHeader = quadHeader(profile.printerModelCode);
  for (const auto& component : profile.inkComponents) {
    if (!component || !component->curveArray) return nullptr;
    encoder->orgininals.push_back(*component->curveArray);
    encoder->names.push_back(component->name);
  }
  // A printer model code takes precedence over the ink names. Without a code the names may supply
  // the header, and when they yield none the default set above stays.
  if (!profile.printerModelCode)
    if (const auto header = quadHeader(profile.inkList, encoder->orgininals)) encoder->QTRHeader = header;

  const std::vector<int>& table = steps == nSteps::n51 ? encoder->lut51 : encoder->lut21;
  for (const auto& component : encoder->orgininals) {
    std::vector<std::vector<double>> pieces(component.size());
    for (int s : table)
      for (std::size_t i = 0; i < component.size(); ++i) {
        // Both tables end at 255, so every channel needs at least 256 values to pass.
        if (static_cast<std::size_t>(s) >= component[i].size()) return nullptr;  // a short channel
        const double v = component[i][static_cast<std::size_t>(s)];
        // Not-a-number and negative samples become 0; there is no upper clip here.
        pieces[i].push_back(std::isnan(v) || v < 0 ? 0.0 : v);
      }
    encoder->subCurves.push_back(std::move(pieces));
    // Assigned afresh on each pass from the complete name list, so the passes do not add up. A
    // profile without components leaves headerInfo empty.
    encoder->headerInfo = {encoder->QTRHeader.value_or("## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK"),
                           "# Velinor Encoded Quad Data", "# Profile: " + encoder->profileName.value_or(""),
                           "# Encoded to nSteps : " + std::to_string(table.size())};
    for (std::size_t p = 0; p < encoder->names.size(); ++p)
      encoder->headerInfo.push_back("# Curve " + std::to_string(p) + ": " + encoder->names[p]);
    encoder->headerInfo.push_back("# Begin Quad Data");
  }

  // The first component sets the channel count, and the joining relies on the others having the
  // same number.
  std::vector<std::vector<double>> encoded(encoder->subCurves.empty() ? 0 : encoder->subCurves.front().size());
  for (const auto& component : encoder->subCurves)
    for (std::size_t i = 0; i < component.size() && i < encoded.size(); ++i)
      encoded[i].insert(encoded[i].end(), component[i].begin(), component[i].end());
  if (!encoded.empty() && encoded.front().size() > 256) {
    // A .quad keeps 256 values a channel: the later components would be lost.
    curveFilesLog().error("[VLNtoQuadEncoder] " + std::to_string(encoder->subCurves.size()) + " components of " +
                          std::to_string(table.size()) + " steps need " + std::to_string(encoded.front().size()) +
                          " values a channel; a .quad holds 256");
    return nullptr;
  }
  if (!encoded.empty()) {
    // The size check above must come first, since this unsigned subtraction would wrap round for
    // more than 256 samples. Four components of 21 steps hold 84 values and get 172 zeros.
    const std::size_t fill = 256 - encoded.front().size();
    for (auto& channel : encoded) channel.insert(channel.end(), fill, 0.0);
  }
  // With no components this stores an empty list, which differs from an unset encodedQuad.
  encoder->encodedQuad = std::move(encoded);
  return encoder;
}

}  // namespace app
