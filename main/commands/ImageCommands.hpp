#pragma once
#include "main/commands/Command.hpp"

#include <memory>
#include <string>

namespace tool {

// The commands that read images (read-ramp) need the image libraries, whose
// loading would otherwise take most of every cold start. They are made apart
// from the others: the executable loads them from its image module on first
// use, the tests link them in. Until a source is set they fail with a message.
using ImageCommandSource = std::unique_ptr<Command> (*)(const std::string& name);
void setImageCommandSource(ImageCommandSource source);

// The image command for a word through the source set, or nullptr when the
// word names no image command.
std::unique_ptr<Command> makeImageCommand(const std::string& name);

// The image commands compiled into this program: the image module's source,
// and the tests'.
std::unique_ptr<Command> makeLinkedImageCommand(const std::string& name);

// A command that only fails with the message: what a source answers when it
// cannot make the command.
std::unique_ptr<Command> makeFailingCommand(std::string message);

}  // namespace tool
