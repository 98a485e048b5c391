#pragma once
// Printing a calibration target as raw device values at its own physical size.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/image/Bitmap.hpp"
#include "platform/print/PrintInfo.hpp"
#include "platform/print/PrintPanelPresenter.hpp"

class QWidget;

namespace app {

// Sends device values at a place on the panel's paper (points, y up);
// none once the print server took the job, else why not.
using DeviceValuesSender =
    std::function<std::optional<std::string>(const platform::Bitmap& raster, platform::PrintRect imageRect,
                                             const platform::PrintInfo& info, const std::string& title)>;

// Reads the target (tif, tiff or png), makes its unmanaged print view at the
// size its resolution gives and runs the print panel on base (margins 0,
// centred, clipped). With a sender the target goes out through it, centred on
// the panel's paper, else through Qt's engine. A target that cannot be read or
// rendered beeps and prints nothing; then false. didRun(success, the panel's
// print info, why not) follows on the main thread; sending runs there just
// before a sender's send starts.
bool printUnmanagedTarget(const std::filesystem::path& file, QWidget* window, platform::PrintPanelPresenter& presenter,
                          platform::PrintInfo base,
                          std::function<void(bool success, const platform::PrintInfo& info,
                                             const std::string& error)> didRun = {},
                          DeviceValuesSender sender = {},
                          std::function<void(const platform::PrintInfo&)> sending = {});

}  // namespace app
