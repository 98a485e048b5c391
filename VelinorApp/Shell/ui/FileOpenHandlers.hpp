#pragma once
// The open handlers of the file-open destinations the application registers
// at launch.
#include <filesystem>

namespace app::FileOpenHandlers {

// "Print Layout": the layout window brought forward or opened, then handed
// the file. False when no window could be had or the window did not take it.
bool printLayout(const std::filesystem::path& file);
// "Linearization": the linearization window brought forward or opened, then
// handed the file.
bool linearization(const std::filesystem::path& file);
// The profile library's "Use in Print Layout": the layout window brought
// forward or opened, and the profile applied there without an image.
void useInPrintLayout(const std::filesystem::path& profile);

}  // namespace app::FileOpenHandlers
