// The entry point of sorvane-lr-images.so, the module that holds the commands
// reading images with the image libraries they need.
#include "main/commands/ImageCommands.hpp"

extern "C" __attribute__((visibility("default"))) tool::Command* sorvane_lr_make_image_command(const char* name) {
  return name ? tool::makeLinkedImageCommand(name).release() : nullptr;
}
