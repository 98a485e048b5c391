#pragma once
// Where the QuadToneRIP driver keeps its tools, templates, filter and curves.
// Every path is built from the quadToneRIP driver root in force
// (platform::DriverRoots), read afresh at each call.
#include <filesystem>
#include <optional>
#include <string_view>

namespace app::QuadToneRIPDriver {

std::filesystem::path rootFolder();
std::filesystem::path binFolder();       // quadcurves, quadinstall
std::filesystem::path templatesFolder(); // "Quad" + model + ".ppd.gz"
std::filesystem::path curvesRootFolder();  // quadtone/<queue>/*.quad
std::filesystem::path filterPath();      // filter/quadtoneprint
std::filesystem::path quadcurvesPath();
std::filesystem::path quadinstallPath();
// The template of a model code: templatesFolder()/"Quad" + code + ".ppd.gz".
std::filesystem::path templatePath(std::string_view ppdModel);

// The curve folder of a queue, a direct child of curvesRootFolder(). None for
// a name that would leave or hit that folder: empty, ".", "..", a leading
// ".", a "/" or a NUL. Commands, inventories, reveal, Trash and removal all
// take their folder from here.
std::optional<std::filesystem::path> curveFolder(std::string_view queueName);

// The filter is an executable regular file: QuadToneRIP counts as installed.
bool filterIsInstalled();
// The root exists and is a folder.
bool rootIsInstalled();

}  // namespace app::QuadToneRIPDriver
