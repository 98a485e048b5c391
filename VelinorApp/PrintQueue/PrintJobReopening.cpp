/*
 * Holds one callback for the process behind a mutex and calls a copy of it after unlocking, so the
 * callback may itself call install.
 */
#include "VelinorApp/PrintQueue/PrintJobReopening.hpp"

#include <mutex>

namespace app::PrintJobReopening {

namespace {

std::mutex lock;
Reopen installed;

}  // namespace

void install(Reopen reopen) {
  std::lock_guard guard(lock);
  installed = std::move(reopen);
}

void reopen(const PrintJobRecord& job, const std::vector<PrintJobImage>& images) {
  Reopen way;
  {
    std::lock_guard guard(lock);
    way = installed;
  }
  if (way) way(job, images);
}

}  // namespace app::PrintJobReopening
