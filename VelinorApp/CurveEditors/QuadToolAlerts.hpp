#pragma once
// The alerts the two .quad tool windows share, through the services'
// presenter. Main thread.
#include "VelinorApp/CurveFiles/CurveFilesServices.hpp"

#include <string>
#include <vector>

namespace app {

// One "OK" button.
void showQuadToolAlert(const std::string& message, const std::string& informative, platform::AlertStyle style,
                       const CurveFilesServices& services);
// "<name> is not a QuadToneRIP curve" ("This file" for no name).
void showNotAQuadCurveAlert(const std::string& fileName, const CurveFilesServices& services);
// True when the user puts the black into the Matte Black slot; asked only for
// a separate-blacks target, false without asking otherwise.
bool askBlackSlot(const std::vector<std::string>& target, const std::string& model, const CurveFilesServices& services);

}  // namespace app
