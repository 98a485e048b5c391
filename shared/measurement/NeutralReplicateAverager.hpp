#pragma once
#include "shared/measurement/CIELab.hpp"
#include "shared/measurement/DeviceLabSample.hpp"
#include "shared/measurement/LocatedLabSample.hpp"

#include <optional>
#include <set>
#include <vector>

// Readings that carry the device value they were printed from: readings of one
// device value are one step.
namespace shared::NeutralReplicateAverager {

// One value per distinct device value, light to dark.
std::vector<CIELab> average(const std::vector<DeviceLabSample>& samples);
// The Lab values ordered by device value, high to low; nothing averaged.
std::vector<CIELab> sortedByDevice(const std::vector<DeviceLabSample>& samples);
// The ramps of a multi-channel chart one after another, each averaged by
// device value and running light to dark. `located` pairs with `samples` by
// position. None unless there are at least two channels of two device values.
std::optional<std::vector<CIELab>> multiChannelOrdered(const std::vector<DeviceLabSample>& samples,
                                                       const std::vector<LocatedLabSample>& located);

// Channel buckets from the patch names: bands of rows, else bands of columns.
std::optional<std::vector<std::vector<DeviceLabSample>>> bandedChannelBuckets(
    const std::vector<DeviceLabSample>& samples, const std::vector<LocatedLabSample>& located, int channels,
    const std::set<int>& requiredDevices);
// Every bucket holds exactly the required device values.
bool bucketsAreValid(const std::vector<std::vector<DeviceLabSample>>& buckets, const std::set<int>& requiredDevices);

}  // namespace shared::NeutralReplicateAverager
