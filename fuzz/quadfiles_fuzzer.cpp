// A .quad curve as the editors open it, the checks before a save against
// every known ink list, and what is written read back; the same bytes as an
// ink-descriptor file as the QuadToneRIP setup window opens it.
#include "VelinorApp/CurveFiles/InkDescriptorParser.hpp"
#include "VelinorApp/CurveFiles/QuadDataFile.hpp"
#include "fuzz/FuzzSupport.hpp"

#include <cmath>
#include <variant>

namespace {

using app::QuadDataFile;

void expectMessages(const app::QuadSaveProblem& problem) {
  fuzz::expect(!problem.title().empty() && !QuadDataFile::inkChannelProblems(problem).empty() &&
                   !QuadDataFile::fixAdvice(problem).empty(),
               "a refused save says why and what to do");
}

// A fit ends in one of two ways, and both are checked: a problem must come with its messages, and
// a success must give as many curves as inks, each with 256 values.
void expectFit(const app::FitResult& result) {
  if (const auto* problem = std::get_if<app::QuadSaveProblem>(&result)) return expectMessages(*problem);
  const auto& fitted = std::get<app::FittedChannels>(result);
  fuzz::expect(!fitted.inkList.empty() && fitted.inkList.size() == fitted.curves.size(),
               "fitted channels have one curve per ink");
  for (const auto& curve : fitted.curves) fuzz::expect(curve.size() == 256, "a fitted curve has 256 values");
}

// Follows a curve file through its life: load, parse, fit to the ink lists, write, load and
// compare. A refusal while reading or writing is a proper end as long as it leaves the expected
// state or messages.
void quad(std::span<const std::uint8_t> bytes) {
  const auto document = QuadDataFile::load(bytes, "fuzz.quad");
  // The parser is given the document's own raw data and leaves its results in the document, so the
  // curve arrays, ink list and channel count are looked at only after this call.
  document->parseQuadData(document->rawQuadData);
  // A missing output array is the sign of a refusal. The input array must then be present but
  // empty, which is not the same as absent, and there is nothing left to fit or write.
  if (!document->outputQuadCurveArray) {
    fuzz::expect(document->numInks == 0 && document->inputQuadCurveArray && document->inputQuadCurveArray->empty() &&
                     document->inkList.empty(),
                 "a refused .quad gives no channels");
    return;
  }
  const auto& curves = *document->outputQuadCurveArray;
  fuzz::expect(document->numInks >= 4 && curves.size() == static_cast<std::size_t>(document->numInks) &&
                   document->inkList.size() == curves.size() && document->inputQuadCurveArray->size() == curves.size(),
               "a read .quad has one marker and one curve per channel of its header");
  for (const auto& curve : curves) fuzz::expect(curve.size() == 256, "a read channel has 256 values");

  // The fit is tried first without a printer and then with each known ink list, always from the
  // same curves, so one result does not feed the next.
  expectFit(QuadDataFile::fitChannels(document->inkList, curves, std::nullopt));
  for (const auto& printer : QuadDataFile::knownInkLists())
    expectFit(QuadDataFile::fitChannels(document->inkList, curves, printer));
  (void)QuadDataFile::quadHeader(document->inkList, curves);

  const auto written = document->makeQuadText(curves);
  if (const auto* problem = std::get_if<app::QuadSaveProblem>(&written)) return expectMessages(*problem);
  const std::string& text = std::get<app::QuadText>(written).text;
  // The span points into the text held by written, which lives to the end of the function. Loading
  // it under the same file name takes the text through the same reading path as the input.
  const auto reread = QuadDataFile::load(
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), "fuzz.quad");
  reread->parseQuadData(reread->rawQuadData);
  fuzz::expect(reread->outputQuadCurveArray.has_value(), "a written .quad reads back");
  fuzz::expect(reread->inkList == document->inkList && reread->printerInfo == document->printerInfo,
               "a written .quad keeps its header and markers");
  const auto& back = *reread->outputQuadCurveArray;
  // The value read back is compared with storedValue of the original, not with the original
  // itself: the file holds integers, so a curve value such as 100.4 cannot come back unchanged.
  // The range of 0 to 65535 is checked on the value read back.
  for (std::size_t k = 0; k < curves.size(); ++k)
    for (std::size_t i = 0; i < 256; ++i)
      fuzz::expect(back[k][i] == static_cast<double>(QuadDataFile::storedValue(curves[k][i])) && back[k][i] >= 0 &&
                       back[k][i] <= 65535,
                   "a written value reads back as the integer stored for it");
}

// Reading a descriptor has no refusal here: for arbitrary bytes the parser must still give a name,
// the raw text and a settings map, though the map may be empty.
void inkDescriptor(std::span<const std::uint8_t> bytes) {
  const auto parser = app::InkDescriptorParser::read(bytes, "fuzz.qidf");
  fuzz::expect(parser.fileName == "fuzz.qidf" && parser.rawFileContents && parser.settings,
               "a descriptor has its name, text and settings");
  for (const auto& [key, value] : *parser.settings) {
    fuzz::expect(!key.empty() && !value.empty(), "a stored setting has a key and a value");
    // A '#' may appear in neither key nor value, while the comma is checked in the value only.
    fuzz::expect(key.find('#') == std::string::npos && value.find('#') == std::string::npos &&
                     value.find(',') == std::string::npos,
                 "comments and decimal commas never reach a setting");
  }
  // Builds the typed settings from the same parser result. The gray ink list must be present even
  // when the file names none, and it may not grow past maxGrayParts.
  const app::InkDescriptorSettings settings(parser);
  fuzz::expect(settings.grayInks && settings.grayInks->size() <= app::InkDescriptorSettings::maxGrayParts,
               "gray inks are read up to the limit");
  for (const auto& ink : *settings.grayInks) fuzz::expect(!ink.ink.empty(), "a gray ink has a name");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  // The two readers share nothing but the bytes, so a refused curve, which makes quad return
  // early, does not keep the descriptor reader from running.
  quad(bytes);
  inkDescriptor(bytes);
  return 0;
}
