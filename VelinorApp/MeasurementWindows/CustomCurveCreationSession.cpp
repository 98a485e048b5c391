/*
 * Carries a measurement file from reading to the ink channels of the multi-ink builder, and passes
 * row edits on to it. A load runs in steps: readMeasurement makes a pending record, reviewStrips
 * may refuse it or take blank strips out, and replace or addToExisting commits it and hands over
 * the patches. Until that last step the builder's channels and the session's raw samples stay as
 * they were. Edits reach the shared model directly, mostly through withManager.
 */
#include "VelinorApp/MeasurementWindows/CustomCurveCreationSession.hpp"

#include "VelinorApp/CurveFiles/QuadDataFile.hpp"
#include "VelinorApp/Linearization/InkStripSeparation.hpp"
#include "VelinorApp/MeasurementWindows/CustomCurveCreationMenus.hpp"
#include "VelinorApp/MeasurementWindows/MeasurementDataFileProcessor.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace app {

namespace {

// The words of a CGATS or .ti3 line, quotes taken off.
std::vector<std::string> wordsOf(const std::string& line) {
  // Quotes come off a word that has them at both ends, so "A1" in quotes becomes A1. A quoted
  // value with spaces inside is still split at the spaces and its outer pieces keep their quote.
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
    const std::size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') ++at;
    // Blanks at the end of a line leave an empty stretch here, which must not become a word.
    if (at > start) {
      std::string word = line.substr(start, at - start);
      if (word.size() >= 2 && word.front() == '"' && word.back() == '"') word = word.substr(1, word.size() - 2);
      words.push_back(std::move(word));
    }
  }
  return words;
}

// Another chart may have ten strips too; only the shipped one says by its
// device values which channel printed each strip.
bool isShippedInkSeparationTarget(const MeasurementFile& file) {
  // Works in two passes over one line index: the header gives the device prefix and the column
  // names, then the data rows are checked against the chart. The first pass stops on BEGIN_DATA,
  // and the second goes on from the line after it.
  const auto& lines = file.measurementData;
  std::string devicePrefix;
  std::vector<std::string> fields;
  std::size_t line = 0;
  for (; line < lines.size(); ++line) {
    const auto words = wordsOf(lines[line]);
    if (words.empty()) continue;
    // "CMYK_LAB" gives the prefix "CMYK_". A value without an underscore is taken whole and gets
    // one added.
    if (words[0] == "COLOR_REP" && words.size() > 1) devicePrefix = words[1].substr(0, words[1].find('_')) + "_";
    if (words[0] == "BEGIN_DATA_FORMAT") {
      // Moves the outer index along, so the field names are not read again as header lines. Names
      // may be spread over several lines.
      for (++line; line < lines.size(); ++line) {
        const auto names = wordsOf(lines[line]);
        if (!names.empty() && names[0] == "END_DATA_FORMAT") break;
        fields.insert(fields.end(), names.begin(), names.end());
      }
    }
    if (words[0] == "BEGIN_DATA") break;
  }
  // A prefix of one character is the bare underscore of an empty device name, which identifies no
  // columns.
  if (devicePrefix.size() < 2 || fields.empty()) return false;
  std::vector<std::size_t> device;
  std::optional<std::size_t> nameField;
  for (std::size_t f = 0; f < fields.size(); ++f) {
    if (fields[f].rfind(devicePrefix, 0) == 0 && fields[f].size() > devicePrefix.size()) device.push_back(f);
    // SAMPLE_LOC wins over SAMPLE_NAME in whichever order the columns come.
    if (fields[f] == "SAMPLE_LOC" || (fields[f] == "SAMPLE_NAME" && !nameField)) nameField = f;
  }
  constexpr std::size_t strips = inkSeparationTargetStrips;
  // The order of the device columns in the file is taken as the channel order, so the first one
  // has to belong to strip A.
  if (device.size() != strips || !nameField) return false;
  std::vector<bool> seen(strips * inkStripSteps, false);
  std::size_t rows = 0;
  for (++line; line < lines.size(); ++line) {
    const auto words = wordsOf(lines[line]);
    if (words.empty()) continue;
    if (words[0] == "END_DATA") break;
    // Rejecting short rows here keeps the column lookups below within the row.
    if (words.size() < fields.size()) return false;
    const std::string& name = words[*nameField];
    if (name.size() < 2 || name[0] < 'A' || name[0] >= char('A' + strips)) return false;
    const auto step = platform::parseInteger(name.substr(1));
    if (!step || *step < 1 || *step > static_cast<std::int64_t>(inkStripSteps)) return false;
    // Patch C5 gives strip 2 and step index 4, so its flag is 2 × 21 + 4 = 46. Its third device
    // value must be 20 and the other nine 0.
    const std::size_t strip = static_cast<std::size_t>(name[0] - 'A'), k = static_cast<std::size_t>(*step - 1);
    if (seen[strip * inkStripSteps + k]) return false;
    seen[strip * inkStripSteps + k] = true;
    for (std::size_t c = 0; c < strips; ++c) {
      const auto value = platform::parseDouble(words[device[c]]);
      const double wanted = c == strip ? 5.0 * static_cast<double>(k) : 0.0;
      // Written as a negated "within" test so that a NaN, which fails any comparison, is rejected
      // too.
      if (!value || !(std::fabs(*value - wanted) <= 0.05)) return false;
    }
    ++rows;
  }
  // Repeated patches were turned away above, so a full count of rows means that each of the 210
  // patches came exactly once.
  return rows == seen.size();
}

}  // namespace

CustomCurveCreationSession::CustomCurveCreationSession() : model(std::make_shared<v2CustomCurveCreationManager>()) {}

std::optional<PendingInkMeasurement> CustomCurveCreationSession::readMeasurement(const MeasurementFile& file,
                                                                                 const MeasurementAlerts& alerts) {
  MeasurementDataFileProcessor processor(alerts);
  processor.process(file, shared::MeasurementDataUsage::Partitioning);
  if (processor.measurementDataLoadingError || !processor.originalMeasurements) return std::nullopt;
  PendingInkMeasurement pending;
  pending.measurements = *processor.originalMeasurements;
  if (processor.parser) pending.locatedSamples = processor.parser->allLocatedSamples;
  pending.fileName = file.filename;
  // Whole strips alone count: 215 patches make 10 channels, as 210 do.
  pending.channelCount = pending.measurements.size() / inkStripSteps;
  std::vector<std::string> names;
  names.reserve(pending.locatedSamples.size());
  for (const auto& sample : pending.locatedSamples) names.push_back(sample.sampleName);
  // The patch names may tell how the strips lie in the file. The channel count is passed along, so
  // it has to be set first.
  pending.layoutHint = parseSampleLocations(names, pending.channelCount);
  pending.ofTheShippedTarget = isShippedInkSeparationTarget(file);
  return pending;
}

CustomCurveCreationSession::StripReview CustomCurveCreationSession::reviewStrips(PendingInkMeasurement& pending) const {
  StripReview result;
  // Less than one strip gives an empty review, with neither a refusal nor a note.
  if (pending.measurements.size() < inkStripSteps) return result;
  const bool isDN = model->withManager(
      [](v2CustomCurveCreationManager& m) { return m.correctionCurveType == CorrectionCurveType::negative; });
  const auto layout = separationLayout(pending.measurements, pending.layoutHint, isDN);
  const auto strips = inkStrips(pending.measurements, layout);
  const auto review = reviewInkStrips(strips, layout, isDN);
  result.refusal = review.refusal;
  // A refusal returns before anything in the pending load is changed.
  if (result.refusal) return result;
  result.readingNote = review.noiseNote;
  // Remembers the original positions of the strips that stay. If strip C is blank, the list is 0,
  // 1, 3 … 9, so the fourth strip of the chart still finds its own channel after the measurements
  // close up.
  pending.chartStrips.clear();
  if (pending.ofTheShippedTarget && strips.size() == inkSeparationTargetStrips)
    for (std::size_t e = 0; e < strips.size(); ++e)
      if (std::find(review.blankStrips.begin(), review.blankStrips.end(), e) == review.blankStrips.end())
        pending.chartStrips.push_back(e);
  // With no blank strip the measurements keep the file's order, and the layout hint stays valid
  // for them.
  if (review.blankStrips.empty()) return result;
  // A strip is named as the chart names it: by the ink of the printer's
  // channel it carries (strip A the first .quad channel, B the second, …),
  // and by its letter when the patches are named by strip and step.
  model->updateInkListForPrinterModel();
  const auto inks = model->withManager([](v2CustomCurveCreationManager& m) { return m.inkList.currentInkNameList; });
  const bool lettered = pending.layoutHint.has_value();
  const auto stripName = [&](std::size_t e) {
    const std::string place = lettered && e < 26 ? "strip " + std::string(1, char('A' + e))
                                                 : inkStripName(e, strips.size(), layout);
    // A strip beyond the printer's ink list is named by its place alone.
    return e < inks.size() ? QuadDataFile::inkNameFromCurveMarker(inks[e]) + " (" + place + ")" : place;
  };
  std::vector<shared::CIELab> kept;
  std::string names;
  for (std::size_t e = 0; e < strips.size(); ++e) {
    if (std::find(review.blankStrips.begin(), review.blankStrips.end(), e) == review.blankStrips.end()) {
      kept.insert(kept.end(), strips[e].begin(), strips[e].end());
    } else {
      names += (names.empty() ? "" : ", ") + stripName(e);
    }
  }
  pending.measurements = std::move(kept);
  pending.channelCount = pending.measurements.size() / inkStripSteps;
  // The kept patches now lie strip after strip, whatever the file's order was, so the old hint no
  // longer fits. With one strip or none there is no layout to tell.
  pending.layoutHint = pending.channelCount > 1 ? std::optional(InkSeparationLayout::rowMajor) : std::nullopt;
  const bool one = review.blankStrips.size() == 1;
  result.note = std::string(one ? "This strip carries no ink, so no channel was made from it: "
                                : "These strips carry no ink, so no channel was made from them: ") +
                names + (one ? ". Its" : ". Their") + " L* spans less than " +
                platform::formatC("%.1f", review.blankRange) + ", as on unprinted paper.";
  return result;
}

bool CustomCurveCreationSession::hasChannels() const { return channelCount() > 0; }

std::size_t CustomCurveCreationSession::channelCount() const {
  return model->withManager([](v2CustomCurveCreationManager& m) { return m.originalInkChannels.size(); });
}

std::string CustomCurveCreationSession::loadQuestionText(const PendingInkMeasurement& pending) {
  return "Replace existing measurements or add these " + std::to_string(pending.channelCount) +
         " channel(s) to them?";
}

std::string CustomCurveCreationSession::tooManyChannelsText(std::size_t total) {
  // The 10 is written out in the text and has to follow maximumInkRows.
  return "Adding would result in " + std::to_string(total) + " channels. Maximum is 10.";
}

std::optional<CustomCurveCreationSession::InkPlacementNote> CustomCurveCreationSession::inkPlacementNote() const {
  return model->withManager([](v2CustomCurveCreationManager& m) -> std::optional<InkPlacementNote> {
    if (m.placedInks.empty() && m.inksLeftOut.empty()) return std::nullopt;
    const auto quoted = [](const std::string& name) { return "\u201C" + name + "\u201D"; };
    std::string text;
    for (const auto& [ink, channel] : m.placedInks)
      text += (text.empty() ? "" : " ") + quoted(ink) + " has no channel of that name on this printer, so it was placed in "
              "the " + channel + " channel, which no other ink of this file takes.";
    // This advice comes once, after the sentences on all placed inks and before those on inks left
    // out.
    if (!m.placedInks.empty()) text += " If another channel printed it, choose that channel in its row.";
    for (const auto& ink : m.inksLeftOut)
      text += (text.empty() ? "" : " ") + quoted(ink) + " has no channel of that name on this printer and every channel "
              "holds another ink of this file, so it was left out of the curves.";
    const bool leftOut = !m.inksLeftOut.empty();
    // Inks left out take the title over placed ones, and the plural counts just the kind named
    // there. One left out and three placed gives "Ink Left Out", while the text tells of all four.
    const bool several = (leftOut ? m.inksLeftOut.size() : m.placedInks.size()) > 1;
    return InkPlacementNote{leftOut ? (several ? "Inks Left Out" : "Ink Left Out")
                                    : (several ? "Inks Placed in Free Channels" : "Ink Placed in a Free Channel"),
                            text};
  });
}

void CustomCurveCreationSession::commit(const PendingInkMeasurement& pending) {
  // Callers check the row limit first, since this already overwrites the samples and name of the
  // previous load.
  rawLocatedSamples = pending.locatedSamples;
  rawMeasurementFileName = pending.fileName;
  model->withManager([&](v2CustomCurveCreationManager& m) {
    m.separationLayoutHint = pending.layoutHint;
    m.loadedMeasurementFileName = pending.fileName;
    // A strip's ink goes to the channel that printed it, whatever its
    // density makes it look like. The ink menu lists the printer's channels
    // in order between "Select Ink" and "Not Used".
    m.stripInkNames.clear();
    const auto inks = inkChannelMenuItems(m.printerModel);
    for (std::size_t e : pending.chartStrips)
      m.stripInkNames.push_back(e + 2 < inks.size() ? std::optional(inks[e + 1]) : std::nullopt);
    // Drops the two entries that are not inks. With a menu of ten items this leaves eight names,
    // and in the loop above strip index 7 gets the last of them while index 8 gets none.
    m.printerInkNames = inks.size() > 2 ? std::vector<std::string>(inks.begin() + 1, inks.end() - 1)
                                        : std::vector<std::string>{};
  });
}

std::optional<std::size_t> CustomCurveCreationSession::replace(const PendingInkMeasurement& pending) {
  // The window has ten rows; a file of more strips would index past them.
  if (pending.channelCount > maximumInkRows) return pending.channelCount;
  commit(pending);
  // Separation has to come first, as the channels are made from the separated measurements it
  // leaves in the model.
  model->withManager([&](v2CustomCurveCreationManager& m) {
    m.separateInks(pending.measurements);
    m.makeInkChannels(m.separatedMeasurements);
  });
  return std::nullopt;
}

std::optional<std::size_t> CustomCurveCreationSession::addToExisting(const PendingInkMeasurement& pending) {
  // Seven channels and a file of four make 11, which is refused and returned before anything is
  // committed.
  const std::size_t total = channelCount() + pending.channelCount;
  if (total > maximumInkRows) return total;
  // The raw samples and file name now describe the added file alone, while the builder keeps the
  // earlier channels too.
  commit(pending);
  model->addMeasurements(pending.measurements);
  return std::nullopt;
}

void CustomCurveCreationSession::inkChannelDidChange(std::size_t row, const std::string& inkName, CurveType role) {
  model->withManager([&](v2CustomCurveCreationManager& m) {
    if (row >= m.originalInkChannels.size()) return;
    // The new name is set before the role, so both branches work on the renamed channel.
    m.renameChannel(row, inkName);
    if (role == CurveType::NotUsed) {
      m.removeChannelFromCurves(row);
      m.updateGraph();
    } else {
      m.assignCurveType(role, row);
    }
  });
}

void CustomCurveCreationSession::inkTypeDidChange(std::size_t row, CurveType role) {
  model->withManager([&](v2CustomCurveCreationManager& m) {
    if (row >= m.originalInkChannels.size()) return;
    // Unlike inkChannelDidChange, this passes NotUsed on to assignCurveType like any other role.
    m.assignCurveType(role, row);
  });
}

void CustomCurveCreationSession::setInkLimit(double limit, const std::string& inkName, CurveType role) {
  // Limits and overlaps are addressed by ink name and role, not by row, so they must be given the
  // names the channels currently have.
  model->setInkLimit(limit, inkName, role);
}

void CustomCurveCreationSession::setOverlaps(double starting, double ending, const std::string& inkName,
                                             CurveType role) {
  model->setOverlaps(starting, ending, inkName, role);
}

void CustomCurveCreationSession::applyAutomaticInkLimits() {
  model->withManager([](v2CustomCurveCreationManager& m) {
    m.applyAutomaticInkLimits();
    m.updateGraph();
  });
}

std::optional<double> CustomCurveCreationSession::inkLimit(const std::string& inkName, CurveType role) {
  return model->inkLimit(inkName, role);
}

void CustomCurveCreationSession::setUsePartitionHermite(bool on) {
  model->withManager([&](v2CustomCurveCreationManager& m) {
    m.usePartitionHermite = on;
    m.updateGraph();
  });
}

std::optional<double> CustomCurveCreationSession::setCurvePercent(int tag, double percent) {
  // NaN has to be caught here because std::clamp would let it through. Infinite values are clamped
  // like others.
  if (tag < 0 || tag > 4 || std::isnan(percent)) return std::nullopt;
  // A weight above 100 % would sum the curves past what a .quad value holds.
  const double applied = std::clamp(percent, 0.0, 100.0);
  model->withManager([&](v2CustomCurveCreationManager& m) {
    // The tag is an index into this array, so its order is part of the window's contract: 0 and 1
    // are the gray curves, 2 to 4 the toners. An entry of 150 is stored as 1.0 and returned as
    // 100.
    double* fields[] = {&m.curve1Percent, &m.curve2Percent, &m.toner1Percent, &m.toner2Percent, &m.toner3Percent};
    *fields[tag] = applied / 100;
    return 0;
  });
  model->runPipelineAsync();
  return applied;
}

std::vector<std::string> CustomCurveCreationSession::currentInkNameList() const {
  return model->withManager([](v2CustomCurveCreationManager& m) { return m.inkList.currentInkNameList; });
}

double rowFieldNumber(const std::string& text) {
  // Text that parses to an infinite or NaN value also counts as 0, so callers get a finite number
  // in every case.
  const auto value = platform::parseDouble(platform::trim(text));
  return value && std::isfinite(*value) ? *value : 0.0;
}

}  // namespace app
