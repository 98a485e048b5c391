/*
 * Reduces a measured patch table to tone ramps placed on a scale of 0 to 100 percent. Each ramp
 * builder takes its steps from the target reference, not from the table, so an unread patch shows
 * up as a gap and is thrown as missingSteps before a ramp exists. The centre ramp merges the
 * readings of a step and may draw on patches of other roles at its two ends, while the border and
 * top ramps use one reading per step. Both routes end in makeQualityReport, which still needs the
 * ramp's values, so these are moved into the Ramp only afterwards.
 */
#include "shared/calibration/VLNCalibrationRampAdapter.hpp"

#include "platform/core/Numbers.hpp"
#include "shared/calibration/VLNCalibrationStatistics.hpp"
#include "shared/measurement/LabDataToString.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace shared {
namespace {

using Entry = VLNCalibrationPatchTable::Entry;
using Stats = VLNCalibrationStatistics;

std::vector<double> lightness(const std::vector<Entry>& entries) {
  std::vector<double> L;
  L.reserve(entries.size());
  for (const auto& e : entries) L.push_back(e.lab.L);
  return L;
}

// The readings an endpoint step combines: the largest group of readings of
// that device value, of any role, that agree with one anchor reading.
std::vector<Entry> pooledChoice(const VLNCalibrationPatchTable& table, std::int64_t v, const std::vector<Entry>& G,
                                double agreement) {
  // Starts from the centre readings and adds only other roles, so that no centre reading is pooled
  // twice.
  std::vector<Entry> Q = G;
  for (const auto& e : table.entries)
    if (e.dv8 == v && e.role != VLNCalibrationPatchRole::center) Q.push_back(e);
  if (Q.size() < 2) return Q;
  std::set<std::int64_t> centreIds;
  for (const auto& e : G) centreIds.insert(e.id);
  std::vector<Entry> best;
  bool bestHasCentre = false;
  // Each reading takes a turn as anchor and gathers those within the agreement, itself included.
  // With an agreement of 1.0, a centre reading at 90.0 and others at 95.0 and 95.4, the anchor at
  // 95.0 gathers two and wins over the lone centre reading. Members are compared with the anchor
  // and not with each other, so 94.0 and 96.0 can both join an anchor at 95.0.
  for (const auto& anchor : Q) {
    std::vector<Entry> cluster;
    bool hasCentre = false;
    for (const auto& e : Q) {
      if (std::abs(e.lab.L - anchor.lab.L) <= agreement) {
        cluster.push_back(e);
        hasCentre = hasCentre || centreIds.count(e.id) > 0;
      }
    }
    // The larger cluster wins. On equal size the earlier one stays, unless only the new one holds
    // a centre reading.
    if (cluster.size() > best.size() || (cluster.size() == best.size() && hasCentre && !bestHasCentre)) {
      best = std::move(cluster);
      bestHasCentre = hasCentre;
    }
  }
  // A best cluster of one means that no two readings agree. The centre readings then stand alone,
  // and the whole pool is used only if there are none.
  if (best.size() >= 2) return best;
  return G.empty() ? Q : G;
}

// Root mean square of the L* distance between the entries and the ramp, taken at each entry's own
// percent. Distances of 3 and 4 give sqrt((9 + 16) / 2), about 3.5.
double residualRMS(const std::vector<Entry>& entries, const std::vector<double>& percents,
                   const std::vector<double>& rampL) {
  // Without entries the mean would divide by zero, so a table that lacks the role reports 0.
  if (entries.empty() || rampL.size() < 2) return 0.0;
  double sum = 0;
  for (const auto& e : entries) {
    const double d = e.lab.L - Stats::linearInterpolate(e.percent, percents, rampL);
    sum += d * d;
  }
  return std::sqrt(sum / static_cast<double>(entries.size()));
}

// Finishes a ramp that has one reading per step. There are no replicates to compare, so the
// spreads are zero, the counts are one, and the worst spread of 0.0 keeps the replicate warning
// from firing.
VLNCalibrationRampAdapter::Ramp singleReadingRamp(const VLNCalibrationPatchTable& table, std::vector<CIELab> lab,
                                                  std::vector<double> percents) {
  const std::vector<double> spreads(lab.size(), 0.0);
  auto report = VLNCalibrationRampAdapter::makeQualityReport(table, lab, percents, spreads, 0.0, -1);
  std::vector<std::int64_t> counts(lab.size(), 1);
  return {std::move(lab), std::move(percents), std::move(counts), std::move(report)};
}

}  // namespace

VLNCalibrationRampAdapter::AdapterError VLNCalibrationRampAdapter::AdapterError::missingSteps(std::int64_t expected,
                                                                                              std::int64_t found) {
  // The text names found before expected, the reverse of the parameter order: expected 86 and
  // found 80 reads "80 of the 86 steps".
  AdapterError e(Kind::missingSteps, fmt::format("The measurement covers only {} of the {} steps this target "
                                                 "defines. Some patches were not read.",
                                                 found, expected));
  e.expected = expected;
  e.found = found;
  return e;
}

VLNCalibrationRampAdapter::AdapterError VLNCalibrationRampAdapter::AdapterError::noPaperWhite() {
  return AdapterError(Kind::noPaperWhite, "No paper-white patch was measured.");
}

VLNCalibrationRampAdapter::AdapterError VLNCalibrationRampAdapter::AdapterError::noMaximumDensity() {
  return AdapterError(Kind::noMaximumDensity, "No maximum-density patch was measured.");
}

VLNCalibrationRampAdapter::Ramp VLNCalibrationRampAdapter::centreRamp(const VLNCalibrationPatchTable& table,
                                                                      const VLNCalibrationTargetReference& reference,
                                                                      const EndpointPolicy& policy) {
  std::map<std::int64_t, std::vector<Entry>> groups;
  for (const auto& e : table.entriesRole(VLNCalibrationPatchRole::center)) groups[e.dv8].push_back(e);
  // Descending order puts the highest device value, paper white, at step 0 and the lowest at the
  // last step. The pooling test below and the report's use of the ramp's front and back depend on
  // this. The set also folds the replicates of a tone into one step.
  std::set<std::int64_t, std::greater<>> distinct;
  for (const auto& p : reference.patchesRole(VLNCalibrationPatchRole::center)) distinct.insert(p.dv8);
  const std::vector<std::int64_t> steps(distinct.begin(), distinct.end());
  const auto n = static_cast<std::int64_t>(steps.size());
  // The built-in target's centre step count, as the message has always named it.
  if (n <= 1) throw AdapterError::missingSteps(86, n);
  // Looking up an unread value inserts an empty group, which counts as missing. Counting all gaps
  // before throwing lets the error give the full number of steps found.
  std::int64_t missing = 0;
  for (auto v : steps)
    if (groups[v].empty()) ++missing;
  if (missing > 0) throw AdapterError::missingSteps(n, n - missing);

  double worstSpread = 0.0;
  std::int64_t worstValue = -1;
  std::vector<CIELab> lab;
  std::vector<double> percents, spreads;
  std::vector<std::int64_t> counts;
  for (std::int64_t j = 0; j < n; ++j) {
    const std::int64_t v = steps[static_cast<std::size_t>(j)];
    const auto& G = groups[v];
    // Only the two ends may pool other roles; the steps between them use their centre readings
    // alone.
    const bool pooled = (policy.poolAllWhites && j == 0) || (policy.poolAllMaximumDensity && j == n - 1);
    const std::vector<Entry> E = pooled ? pooledChoice(table, v, G, policy.crossRoleAgreementL) : G;
    // Measured before trimming, so an outlier still shows: 50, 51 and 60 have a spread of 10
    // although the trimmed mean is 50.5.
    const double s = Stats::spread(lightness(E));
    // Steps with fewer than three readings keep their spread in the list but cannot be named the
    // worst. On equal spreads the earlier, lighter step stays, and -1 remains if nothing exceeds
    // 0.
    if (E.size() >= 3 && s > worstSpread) {
      worstSpread = s;
      worstValue = v;
    }
    std::vector<CIELab> values;
    for (const auto& e : E) values.push_back(e.lab);
    lab.push_back(Stats::trimmedMeanLab(values));
    // The percent follows the step's position and not its device value: with 6 steps, j = 1 is 20
    // percent. The check on n above keeps the divisor from being zero.
    percents.push_back(static_cast<double>(j) * 100.0 / static_cast<double>(n - 1));
    counts.push_back(static_cast<std::int64_t>(E.size()));
    spreads.push_back(s);
  }
  auto report = makeQualityReport(table, lab, percents, spreads, worstSpread, worstValue);
  return Ramp(std::move(lab), std::move(percents), std::move(counts), std::move(report));
}

VLNCalibrationRampAdapter::Ramp VLNCalibrationRampAdapter::borderRamp(const VLNCalibrationPatchTable& table,
                                                                      const VLNCalibrationTargetReference& reference) {
  std::vector<VLNCalibrationPatch> ring;
  for (const auto& p : reference.patches)
    if (p.role == VLNCalibrationPatchRole::border || p.role == VLNCalibrationPatchRole::corner) ring.push_back(p);
  std::stable_sort(ring.begin(), ring.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  // The loop below indexes positions 0 to 50 without a bounds check, so the ring size must be
  // settled first.
  if (ring.size() != 52) throw AdapterError::missingSteps(52, static_cast<std::int64_t>(ring.size()));
  std::vector<CIELab> lab;
  std::vector<double> percents;
  // The 51 steps lie 2 percent apart, so i = 25 is 50 percent. At the first unread patch, i equals
  // the number of steps already read, which the error reports as found.
  for (std::int64_t i = 0; i <= 50; ++i) {
    const auto e = table.entry(ring[static_cast<std::size_t>(i)].id);
    if (!e) throw AdapterError::missingSteps(51, i);
    lab.push_back(e->lab);
    percents.push_back(static_cast<double>(i) * 100.0 / 50.0);
  }
  return singleReadingRamp(table, std::move(lab), std::move(percents));
}

VLNCalibrationRampAdapter::Ramp VLNCalibrationRampAdapter::topRamp(const VLNCalibrationPatchTable& table,
                                                                   const VLNCalibrationTargetReference& reference) {
  auto ramp = reference.patchesRole(VLNCalibrationPatchRole::ramp);
  std::stable_sort(ramp.begin(), ramp.end(), [](const auto& a, const auto& b) { return a.col < b.col; });
  const auto n = static_cast<std::int64_t>(ramp.size());
  // The built-in target's ramp length, as the message has always named it.
  if (n < 2) throw AdapterError::missingSteps(16, n);
  std::vector<CIELab> lab;
  std::vector<double> percents;
  // With 16 patches, i = 3 lands on 20 percent. As in borderRamp, the first gap ends the run.
  for (std::int64_t i = 0; i < n; ++i) {
    const auto e = table.entry(ramp[static_cast<std::size_t>(i)].id);
    if (!e) throw AdapterError::missingSteps(n, i);
    lab.push_back(e->lab);
    percents.push_back(static_cast<double>(i) * 100.0 / static_cast<double>(n - 1));
  }
  return singleReadingRamp(table, std::move(lab), std::move(percents));
}

// Expects the ramp with paper white first and maximum density last, and rampPercents as long as
// rampLab; otherwise the interpolation behind the residuals returns 0.
VLNCalibrationQualityReport VLNCalibrationRampAdapter::makeQualityReport(
    const VLNCalibrationPatchTable& table, const std::vector<CIELab>& rampLab, const std::vector<double>& rampPercents,
    const std::vector<double>& replicateSpreadL, double worstSpreadL, std::int64_t worstDeviceValue) {
  std::vector<double> rampL;
  for (const auto& v : rampLab) rampL.push_back(v.L);
  const double border = residualRMS(table.entriesRole(VLNCalibrationPatchRole::border), rampPercents, rampL);
  const double top = residualRMS(table.entriesRole(VLNCalibrationPatchRole::ramp), rampPercents, rampL);
  // Only corners in row 0 are compared. With fewer than two of them the spread is 0 and no warning
  // follows.
  std::vector<double> topCorners;
  for (const auto& e : table.entriesRole(VLNCalibrationPatchRole::corner))
    if (e.row == 0) topCorners.push_back(e.lab.L);
  const double whiteDelta = Stats::spread(topCorners);
  const double paper = rampL.empty() ? 0.0 : rampL.front();
  const double dmax = rampL.empty() ? 0.0 : rampL.back();

  std::vector<std::string> warnings;
  // Device values run opposite to tone percent: 51 is named as (255 - 51) * 100 / 255 = 80.0%. The
  // initial -1 does not reach this text from centreRamp, because it goes with a spread of 0.
  if (worstSpreadL > Stats::defaultReplicateRejectionL)
    warnings.push_back(platform::formatC("The three copies of the %.1f%% tone disagree by %.1f L*. Uneven lighting when "
                                         "measuring, or inconsistent coating, exposure and/or processing.",
                                         (255.0 - static_cast<double>(worstDeviceValue)) * 100.0 / 255.0,
                                         worstSpreadL));
  if (border > 3.0)
    warnings.push_back(platform::formatC("The border ring reads %.1f L* away from the centre grid. The edges of the "
                                         "sheet did not come out like the middle.",
                                         border));
  if (top > 3.0)
    warnings.push_back(platform::formatC("The top ramp reads %.1f L* away from the centre grid.", top));
  if (whiteDelta > 2.0)
    warnings.push_back(platform::formatC("The two paper-white corners differ by %.1f L*. Lighting may be falling off "
                                         "across the sheet.",
                                         whiteDelta));
  // L* falls as density rises, so a proper ramp ends lower than it starts. An empty ramp has 0 for
  // both and gets this warning too.
  if (dmax >= paper)
    warnings.push_back("Paper white did not measure lighter than maximum density. The ramp is reversed \u2014 check the "
                       "target orientation.");
  return VLNCalibrationQualityReport(worstSpreadL, worstDeviceValue, replicateSpreadL, border, top, whiteDelta, paper,
                                     dmax, std::move(warnings));
}

// Compares each gap with the ideal one, which is 2 percent for 51 steps. The negated test makes a
// NaN percent fail instead of slipping through.
bool VLNCalibrationRampAdapter::Ramp::isEvenlySpaced(double tolerance) const {
  const std::size_t N = percents.size();
  if (N < 2) return false;
  const double d = 100.0 / static_cast<double>(N - 1);
  for (std::size_t i = 0; i + 1 < N; ++i)
    if (!(std::abs(percents[i + 1] - percents[i] - d) <= tolerance)) return false;
  // Even gaps alone would accept a shifted ramp such as 10 to 110, so both ends are checked as
  // well.
  return std::abs(percents[0]) <= tolerance && std::abs(percents[N - 1] - 100.0) <= tolerance;
}

std::optional<std::string> VLNCalibrationRampAdapter::Ramp::measurementFileText() const {
  return LabDataToString(lab).labString;
}

std::string VLNCalibrationRampAdapter::Ramp::suggestedFileName(const std::string& prefix) const {
  return prefix + "-CalTarget-" + std::to_string(lab.size());
}

}  // namespace shared
