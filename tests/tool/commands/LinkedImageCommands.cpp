// The in-process runs of the tests read images with the commands linked into
// the test program; the executable loads the same commands from its module.
#include "main/commands/ImageCommands.hpp"

namespace {

[[maybe_unused]] const bool linked = (tool::setImageCommandSource(tool::makeLinkedImageCommand), true);

}  // namespace
