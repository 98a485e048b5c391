/*
 * Turns readings that carry a device value into ordered Lab steps. A copy of the samples is sorted
 * by device value, high to low, so that equal values stand side by side and a single pass can
 * average each run of them. A multi-channel chart is first cut into one bucket per channel, by the
 * rows or columns in its patch names or, failing that, by reading order, and each bucket then
 * takes the same sort and averaging. No state is kept between calls, and the caller's samples are
 * not changed.
 */
#include "shared/measurement/NeutralReplicateAverager.hpp"

#include "shared/measurement/MeasurementText.hpp"

#include <algorithm>
#include <map>
#include <string>

namespace shared::NeutralReplicateAverager {
namespace {

std::vector<DeviceLabSample> byDeviceDescending(std::vector<DeviceLabSample> samples) {
  // The sort is stable so that readings of one device value keep their input order, which
  // sortedByDevice passes on to its caller.
  std::stable_sort(samples.begin(), samples.end(), [](const auto& l, const auto& r) { return l.device > r.device; });
  return samples;
}

// Runs of equal device value averaged, in the order given.
std::vector<CIELab> averageRuns(const std::vector<DeviceLabSample>& sorted) {
  std::vector<CIELab> result;
  // Equal device values must already be adjacent, or one value would give several results. Devices
  // 100, 100, 50 with L 20, 22, 60 give two results, with L 21 and 60.
  for (std::size_t start = 0; start < sorted.size();) {
    std::size_t end = start;
    double L = 0, a = 0, b = 0;
    while (end < sorted.size() && sorted[end].device == sorted[start].device) {
      L += sorted[end].lab.L;
      a += sorted[end].lab.a;
      b += sorted[end].lab.b;
      ++end;
    }
    // The inner loop takes at least the sample at start, so n is never zero and start moves
    // forward each round.
    const double n = static_cast<double>(end - start);
    result.emplace_back(L / n, a / n, b / n);
    start = end;
  }
  return result;
}

}  // namespace

std::vector<CIELab> average(const std::vector<DeviceLabSample>& samples) {
  auto result = averageRuns(byDeviceDescending(samples));
  // The averages arrive in device order, which does not say which end is light, so they are sorted
  // once more.
  measurementtext::sortLightToDark(result);
  return result;
}

std::vector<CIELab> sortedByDevice(const std::vector<DeviceLabSample>& samples) {
  std::vector<CIELab> result;
  for (const auto& s : byDeviceDescending(samples)) result.push_back(s.lab);
  return result;
}

bool bucketsAreValid(const std::vector<std::vector<DeviceLabSample>>& buckets, const std::set<int>& requiredDevices) {
  for (const auto& bucket : buckets) {
    std::set<int> devices;
    for (const auto& s : bucket) devices.insert(s.device);
    // Comparing sets lets a bucket hold replicates of a value, while a missing or an extra value
    // fails it. An empty list of buckets passes.
    if (devices != requiredDevices) return false;
  }
  return true;
}

std::optional<std::vector<std::vector<DeviceLabSample>>> bandedChannelBuckets(
    const std::vector<DeviceLabSample>& samples, const std::vector<LocatedLabSample>& located, int channels,
    const std::set<int>& requiredDevices) {
  // Names and samples are matched by index, so their lengths must agree; a channel count below 1
  // would divide by zero in band.
  if (located.size() != samples.size() || channels < 1) return std::nullopt;
  std::vector<std::pair<std::string, long long>> cells;
  cells.reserve(located.size());
  for (const auto& s : located) {
    auto parsed = measurementtext::parseSampleName(s.sampleName);
    if (!parsed) return std::nullopt;
    cells.push_back(std::move(*parsed));
  }
  std::vector<std::string> rows;
  std::vector<long long> columns;
  for (const auto& [row, column] : cells) {
    rows.push_back(row);
    columns.push_back(column);
  }
  // Shorter row labels come first, so Z stands before AA, where plain text order would put AA
  // first.
  std::sort(rows.begin(), rows.end(), [](const std::string& l, const std::string& r) {
    const auto ln = measurementtext::characterCount(l), rn = measurementtext::characterCount(r);
    return ln != rn ? ln < rn : l < r;
  });
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  std::sort(columns.begin(), columns.end());
  columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
  // The distinct rows times the distinct columns must give the sample count: 3 rows and 14 columns
  // need 42 samples.
  if (rows.size() * columns.size() != samples.size()) return std::nullopt;

  std::map<std::string, std::size_t> rowPosition;
  for (std::size_t i = 0; i < rows.size(); ++i) rowPosition[rows[i]] = i;
  // Positions close the gaps in the numbering: columns 1, 2 and 5 become 0, 1 and 2.
  std::map<long long, std::size_t> columnPosition;
  for (std::size_t i = 0; i < columns.size(); ++i) columnPosition[columns[i]] = i;

  const auto count = static_cast<std::size_t>(channels);
  auto band = [&](std::size_t lines, auto positionOf) -> std::optional<std::vector<std::vector<DeviceLabSample>>> {
    // An even division keeps every bucket index below count. With 6 rows and 2 channels a band is
    // 3 rows, so the row at position 4 goes to bucket 1.
    if (lines % count != 0) return std::nullopt;
    const std::size_t perChannel = lines / count;
    std::vector<std::vector<DeviceLabSample>> buckets(count);
    for (std::size_t i = 0; i < samples.size(); ++i) buckets[positionOf(i) / perChannel].push_back(samples[i]);
    if (!bucketsAreValid(buckets, requiredDevices)) return std::nullopt;
    return buckets;
  };
  // Rows are tried first, so a chart that divides validly both ways is read by rows.
  if (auto buckets = band(rows.size(), [&](std::size_t i) { return rowPosition[cells[i].first]; })) return buckets;
  return band(columns.size(), [&](std::size_t i) { return columnPosition[cells[i].second]; });
}

std::optional<std::vector<CIELab>> multiChannelOrdered(const std::vector<DeviceLabSample>& samples,
                                                       const std::vector<LocatedLabSample>& located) {
  const std::size_t n = samples.size();
  if (n < 4) return std::nullopt;
  std::set<int> required;
  for (const auto& s : samples) required.insert(s.device);
  const std::size_t k = required.size();
  // k distinct values in n readings give n / k channels: 42 readings of 21 values are 2 channels.
  if (k < 2 || n % k != 0 || n / k < 2) return std::nullopt;
  const std::size_t channels = n / k;

  auto buckets = bandedChannelBuckets(samples, located, static_cast<int>(channels), required);
  // Without usable bands, each k readings in input order make a channel: for k = 21, samples 0 to
  // 20, then 21 to 41.
  if (!buckets) {
    buckets.emplace();
    for (std::size_t c = 0; c < channels; ++c)
      buckets->emplace_back(samples.begin() + static_cast<std::ptrdiff_t>(c * k),
                            samples.begin() + static_cast<std::ptrdiff_t>(c * k + k));
  }
  std::vector<CIELab> result;
  for (const auto& bucket : *buckets) {
    auto ramp = averageRuns(byDeviceDescending(bucket));
    // Device order may run either way in lightness, so the two ends decide whether the ramp is
    // turned. The steps between them keep their device order even where their lightness does not
    // run evenly.
    if (ramp.size() >= 2 && ramp.back().L > ramp.front().L) std::reverse(ramp.begin(), ramp.end());
    result.insert(result.end(), ramp.begin(), ramp.end());
  }
  return result;
}

}  // namespace shared::NeutralReplicateAverager
