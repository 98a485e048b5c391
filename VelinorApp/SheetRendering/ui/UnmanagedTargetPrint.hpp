#pragma once
// Printing a calibration target as raw device values at its own physical size.
#include <filesystem>
#include <functional>

#include "platform/print/PrintInfo.hpp"
#include "platform/print/PrintPanelPresenter.hpp"

class QWidget;

namespace app {

// Reads the target (tif, tiff or png), makes its unmanaged print view at the
// size its resolution gives and runs the print panel on base (margins 0,
// centred, clipped). A target that cannot be read or rendered beeps and prints
// nothing; then false. didRun(success) follows on the main thread.
bool printUnmanagedTarget(const std::filesystem::path& file, QWidget* window, platform::PrintPanelPresenter& presenter,
                          platform::PrintInfo base, std::function<void(bool success)> didRun = {});

}  // namespace app
