#pragma once
// A cache stores each entry as it is decoded and hands the whole read to its
// owner afterwards, on the main queue: an entry in the table does not yet
// mean the window has placed or listed it.
#include "VelinorApp/Sheets/SourceImageCache.hpp"
#include "platform/ui/TestHarness.hpp"

#include <chrono>
#include <memory>

namespace sheettest {

// Waits until every read queued on the cache so far has reached its owner:
// an empty read queued behind them is answered after theirs.
inline bool readsHandedOver(app::SourceImageCache& cache,
                            std::chrono::milliseconds timeout = std::chrono::seconds(120)) {
  auto answered = std::make_shared<bool>(false);
  cache.preload({}, [answered](const app::SourceImageCache::Entries&) { *answered = true; });
  return platform::TestHarness::waitUntil([&] { return *answered; }, timeout);
}

}  // namespace sheettest
