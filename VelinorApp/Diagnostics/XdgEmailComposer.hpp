#pragma once
// Mail through the freedesktop tools: a message can be composed when
// xdg-email is found at an absolute path on PATH and
// `xdg-mime query default x-scheme-handler/mailto` names a handler. The
// message goes to `xdg-email --subject S --body B --attach FILE ADDRESS...`,
// started detached with an argument vector (no shell) and never waited for:
// the mail program may run until the user closes it. A thread watches it for
// failureWatch: xdg-email ends non-zero at once when the handler fails.

#include <filesystem>
#include <optional>
#include <string>

#include "VelinorApp/Diagnostics/MailComposer.hpp"

namespace app {

class XdgEmailComposer : public MailComposer {
 public:
  bool canPerform(const MailMessage& message) override;
  bool perform(const MailMessage& message, std::function<void(int exitStatus)> failed) override;

  // The first absolute PATH entry holding an executable file of that name.
  static std::optional<std::filesystem::path> findProgram(const std::string& name);
};

}  // namespace app
