#pragma once
// Reopening a recorded job where it was laid out. The history lives below
// the layout window, so the shell installs the window's way of doing it.

#include "VelinorApp/PrintQueue/PrintJobImage.hpp"
#include "VelinorApp/PrintQueue/PrintJobRecord.hpp"

#include <functional>
#include <vector>

namespace app::PrintJobReopening {

using Reopen = std::function<void(const PrintJobRecord& job, const std::vector<PrintJobImage>& images)>;

// Replaces the installed way; an empty one removes it.
void install(Reopen reopen);
// The job in the layout window; nothing when no way is installed.
void reopen(const PrintJobRecord& job, const std::vector<PrintJobImage>& images);

}  // namespace app::PrintJobReopening
