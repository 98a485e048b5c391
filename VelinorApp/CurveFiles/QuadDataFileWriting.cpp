// Checking channels against ink lists and writing .quad text.
#include "VelinorApp/CurveFiles/CurveFilesLog.hpp"
#include "VelinorApp/CurveFiles/QuadDataFile.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/core/SystemLog.hpp"
#include "platform/core/Text.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace app {

namespace {

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? separator : "") + parts[i];
  return text;
}

// Uses the same limits as inkListFromPPD: 4 to 10 names, none empty or containing white space.
// fitChannels treats a list that fails as if no printer list had been given.
bool isPlausibleInkList(const std::vector<std::string>& inks) {
  if (inks.size() < 4 || inks.size() > 10) return false;
  for (const auto& ink : inks) {
    if (ink.empty()) return false;
    for (char32_t c : platform::codePoints(ink))
      if (platform::isWhitespace(c) || platform::isNewline(c)) return false;
  }
  return true;
}

}  // namespace

std::string QuadSaveProblem::title() const {
  switch (kind) {
    case Kind::channelsMissing: return "Curve Is Missing Channels";
    case Kind::channelIncomplete: return "Curve Is Incomplete";
    case Kind::inkedChannelsDropped: return "Ink Channels Would Be Lost";
    case Kind::unknownInks: return "Unknown Ink Channels";
    case Kind::inksNotOnPrinter: return "Inks Not on This Printer";
    case Kind::noInkChannels: return "No Ink Channels";
  }
  return {};
}

// Each kind reads only its own fields of the problem, so whoever builds one must fill those in.
// showSaveProblem adds the closing sentence and the advice after this text.
std::string QuadDataFile::inkChannelProblems(const QuadSaveProblem& p) {
  using K = QuadSaveProblem::Kind;
  switch (p.kind) {
    case K::channelsMissing:
      return "The file header lists " + std::to_string(p.headerCount) + " ink channels but the curve has only " +
             std::to_string(p.curveCount) + ".";
    case K::channelIncomplete:
      return "The " + p.channelName + " channel has " + std::to_string(p.valueCount) + " values; a .quad needs 256.";
    case K::inkedChannelsDropped:
      return "This curve has " + std::to_string(p.curveCount) + " ink channels but the file header lists " +
             std::to_string(p.headerCount) + "; " + std::to_string(p.droppedCount) + " channel" +
             (p.droppedCount == 1 ? "" : "s") + " with ink would be dropped.";
    case K::unknownInks:
      return "The ink channels " + joined(p.names, ", ") + " are not the inks of any QuadToneRIP printer.";
    case K::inksNotOnPrinter:
      return "This curve has ink in " + joined(p.names, ", ") +
             ", which this QuadToneRIP printer does not have (its inks are " + joined(p.printerInks, ", ") + ").";
    case K::noInkChannels: return "The curve lists no ink channels, so there is nothing to write.";
  }
  return {};
}

std::string QuadDataFile::fixAdvice(const QuadSaveProblem& p) {
  using K = QuadSaveProblem::Kind;
  switch (p.kind) {
    case K::channelsMissing:
    case K::channelIncomplete: return "Rebuild the curve for this printer, then save again.";
    case K::inkedChannelsDropped:
      return "Choose a " + std::to_string(p.curveCount) +
             "-channel printer setup, or empty the extra channels, then save again.";
    case K::unknownInks: return "Check the ink list of the profile the curve came from, then save again.";
    case K::inksNotOnPrinter: return "Select the Quad printer this curve was made for, then try again.";
    case K::noInkChannels: return "Load a curve for this printer, then save again.";
  }
  return {};
}

// Safe to call from any queue. On the main queue the alert runs before this returns; elsewhere it
// is queued and the caller carries on without waiting for an answer.
void QuadDataFile::showSaveProblem(const QuadSaveProblem& problem, platform::AlertPresenter* presenter) {
  platform::AlertRequest request;
  request.messageText = problem.title();
  request.informativeText = inkChannelProblems(problem) + " Nothing was saved.\n\n" + fixAdvice(problem);
  request.style = platform::AlertStyle::warning;
  request.buttons = {"OK"};
  // The request is captured by value because a queued call outlives this function. The presenter
  // is captured only as a pointer, so it must still exist when the alert runs; null selects the
  // default one.
  auto show = [request, presenter] {
    (presenter ? *presenter : platform::defaultAlertPresenter()).runModal(request);
  };
  if (platform::mainQueue().isCurrent())
    show();
  else
    platform::mainQueue().async(show);
}

// Maps a value into 0 to 65535 without rounding: 12.9 is stored as 12, and negative numbers and
// NaN become 0. NaN has to be caught before the cast, which is undefined for it.
long QuadDataFile::storedValue(double value) {
  if (std::isnan(value) || value < 0) return 0;
  if (value >= 65535.0) return 65535;
  return static_cast<long>(value);  // cut toward zero
}

// Recognises a note that is really an old header line, such as "## QuadToneRIP " followed by a
// readable ink list. The note is rebuilt with exactly "## " in front, so that extra or spaced-out
// # signs do not hide it.
bool QuadDataFile::isHeaderEcho(const std::string& note) {
  if (note.empty() || note.front() != '#') return false;
  const std::size_t text = note.find_first_not_of("# ");
  return text != std::string::npos && note.compare(text, 12, "QuadToneRIP ") == 0 &&
         inkListFromHeaderLine("## " + note.substr(text)).has_value();
}

// Refuses curves that do not fit inkList, then writes the header, the notes and, per ink, its
// marker followed by 256 values, each on its own line. Surplus channels are ignored if they hold
// no ink; with ink they are a problem, as the file has no place for them.
QuadTextResult QuadDataFile::makeQuadText(const QuadCurves& curves) const {
  if (inkList.empty()) return QuadSaveProblem::noInkChannels();
  if (curves.size() < inkList.size())
    return QuadSaveProblem::channelsMissing(static_cast<int>(inkList.size()), static_cast<int>(curves.size()));
  for (std::size_t k = 0; k < inkList.size(); ++k)
    if (curves[k].size() < 256)
      return QuadSaveProblem::channelIncomplete(inkNameFromCurveMarker(inkList[k]), static_cast<int>(curves[k].size()));
  // The size check above guarantees that this start position lies within curves.
  const auto dropped = std::count_if(curves.begin() + static_cast<long>(inkList.size()), curves.end(), channelHasInk);
  if (dropped > 0)
    return QuadSaveProblem::inkedChannelsDropped(static_cast<int>(curves.size()), static_cast<int>(inkList.size()),
                                                 static_cast<int>(dropped));

  QuadText result;
  std::string& text = result.text;
  // Each value takes at most six bytes, a line break and five digits; the extra 256 are for the
  // header and notes.
  text.reserve(inkList.size() * 256 * 6 + 256);
  text += printerInfo;
  if (quadNotes) {
    std::size_t start = 0;
    bool wrote = false;
    // Using <= lets empty notes, or an empty last line, still produce one note line. Setting start
    // to end + 1 passes the size after the last piece and ends the loop.
    while (start <= quadNotes->size()) {
      const std::size_t end = std::min(quadNotes->find('\n', start), quadNotes->size());
      const std::string note = quadNotes->substr(start, end - start);
      start = end + 1;
      // printerInfo already supplies the header, so a repeated one in the notes is dropped.
      if (isHeaderEcho(note)) continue;
      // A note such as "K Curve" would read back as the first channel's
      // marker; "# # " reads back as the same note.
      text += (isFirstChannelMarker("# " + note) ? "\n# # " : "\n# ") + note;
      wrote = true;
    }
    // Reached when every note was a header echo; an empty note line takes their place.
    if (!wrote) text += "\n# ";
  } else {
    text += "\n# Ashlowe Velinor-DN v3";
  }
  for (std::size_t k = 0; k < inkList.size(); ++k) {
    text += '\n';
    text += inkList[k];
    for (std::size_t i = 0; i < 256; ++i) {
      const double v = curves[k][i];
      // Values from 65535 up to just below 65536 are not counted, since cutting the fraction gives
      // 65535 anyway. Negative values become 0 without being counted.
      if (std::isnan(v) || v >= 65536.0) ++result.cappedCount;
      text += '\n';
      text += std::to_string(storedValue(v));
    }
  }
  if (result.cappedCount > 0)
    curveFilesLog().notice("[QuadDataFile] capped " + std::to_string(result.cappedCount) +
                           " curve value(s) that do not fit a .quad (not a number, or 65536 and above) to 0 or 65535");
  return result;
}

// Arranges named curves into an ink list that can be written. Names are reduced to ink codes,
// matched with a known list in whatever order they came, and then reconciled with the printer's
// inks if those are usable. Curve lengths are not checked here; makeQuadText does that.
FitResult QuadDataFile::fitChannels(const std::vector<std::string>& names, const QuadCurves& curves,
                                    const std::optional<std::vector<std::string>>& printerInks) {
  if (names.empty()) return QuadSaveProblem::noInkChannels();
  if (curves.size() < names.size())
    return QuadSaveProblem::channelsMissing(static_cast<int>(names.size()), static_cast<int>(curves.size()));
  const auto dropped = std::count_if(curves.begin() + static_cast<long>(names.size()), curves.end(), channelHasInk);
  if (dropped > 0)
    return QuadSaveProblem::inkedChannelsDropped(static_cast<int>(curves.size()), static_cast<int>(names.size()),
                                                 static_cast<int>(dropped));

  std::vector<std::string> codes;
  // Points into the caller's curves, so nothing is copied until curvesFor builds the result.
  std::map<std::string, const std::vector<double>*> curveOf;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto code = inkCodeFromCurveMarker(names[i]);
    // One unreadable or repeated name spoils the whole mapping. Clearing both containers skips the
    // matching below and ends in unknownInks.
    if (!code || curveOf.count(*code)) {
      codes.clear();
      curveOf.clear();
      break;
    }
    codes.push_back(*code);
    curveOf[*code] = &curves[i];
  }
  const std::vector<double> zeros(256, 0.0);
  auto curvesFor = [&](const std::vector<std::string>& list) {
    QuadCurves fitted;
    for (const auto& code : list) {
      const auto it = curveOf.find(code);
      // An ink the curve does not have is written as 256 zeros.
      fitted.push_back(it == curveOf.end() ? zeros : *it->second);
    }
    return fitted;
  };

  std::optional<std::vector<std::string>> known;
  if (!codes.empty()) {
    const std::set<std::string> codeSet(codes.begin(), codes.end());
    const auto& lists = knownInkLists();
    for (const auto& list : lists) {
      // The codes are unique at this point, so equal size and equal sets mean the same inks in
      // some order.
      if (list.size() != codes.size() || std::set<std::string>(list.begin(), list.end()) != codeSet) continue;
      known = list;
      const auto& eight = lists[3];
      // When a longer list starts with these eight inks and its further channels are blank, the
      // shorter list is used. Ink in just one of the extras keeps the long list.
      if (list.size() > 8 && std::equal(eight.begin(), eight.end(), list.begin())) {
        const bool extraInk = std::any_of(list.begin() + 8, list.end(), [&](const std::string& code) {
          return channelHasInk(*curveOf.at(code));
        });
        if (!extraInk) known = eight;
      }
      break;
    }
  }

  if (printerInks && isPlausibleInkList(*printerInks) && !codes.empty()) {
    const auto& printer = *printerInks;
    if (known) {
      auto withOrGr = *known;
      withOrGr.insert(withOrGr.end(), {"OR", "GR"});
      // A printer that only adds OR and GR gets the known list itself, without two blank channels.
      if (printer == *known || printer == withOrGr) return FittedChannels{*known, curvesFor(*known)};
    }
    // Only absent inks that carry ink are an error. A curve with blank LC and LM fits a K,C,M,Y
    // printer, and those two channels are left out.
    std::vector<std::string> missing;
    for (const auto& code : codes)
      if (std::find(printer.begin(), printer.end(), code) == printer.end() && channelHasInk(*curveOf.at(code)))
        missing.push_back(code);
    if (!missing.empty()) return QuadSaveProblem::inksNotOnPrinter(missing, printer);
    return FittedChannels{printer, curvesFor(printer)};
  }
  if (known) return FittedChannels{*known, curvesFor(*known)};
  std::vector<std::string> cleaned;
  for (const auto& name : names) cleaned.push_back(inkNameFromCurveMarker(name));
  return QuadSaveProblem::unknownInks(cleaned);
}

// Gives a header only if the channels already stand in the fitted order, because it describes them
// as they are and moves nothing. Blank channels past the end of a shortened list are accepted.
std::optional<std::string> QuadDataFile::quadHeader(const std::vector<std::string>& channelNames,
                                                    const QuadCurves& curves) {
  const auto result = fitChannels(channelNames, curves, std::nullopt);
  const auto* fitted = std::get_if<FittedChannels>(&result);
  // The size test must come before the loop, which indexes channelNames by the fitted list.
  if (!fitted || fitted->inkList.size() > channelNames.size()) return std::nullopt;
  for (std::size_t i = 0; i < fitted->inkList.size(); ++i)
    if (inkCodeFromCurveMarker(channelNames[i]).value_or("") != fitted->inkList[i]) return std::nullopt;
  return headerLine(fitted->inkList);
}

}  // namespace app
