#pragma once

namespace app {

// One output channel of a remap: the source channel to copy, or a zero channel.
struct ChannelSelection {
  int sourceIndex = 0;
  bool isEmpty = false;
  bool operator==(const ChannelSelection&) const = default;
};

}  // namespace app
