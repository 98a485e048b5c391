#pragma once
#include "main/commands/Command.hpp"

#include <memory>
#include <string>

namespace tool {

// The executable's source of image commands: the module "sorvane-lr-images.so"
// beside the executable (or in ../lib/velinor from it), opened on first use
// and kept open. When it cannot be opened the command fails saying why.
std::unique_ptr<Command> loadImageCommand(const std::string& name);

// The symbol the module exports: a new command for a word, or nullptr.
inline constexpr const char* imageModuleEntry = "sorvane_lr_make_image_command";

}  // namespace tool
