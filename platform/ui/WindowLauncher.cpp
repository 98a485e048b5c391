/*
 * Puts on a window what the spec gives; an invalid size or an empty text leaves that setting of
 * the window untouched.
 */
#include "platform/ui/WindowLauncher.hpp"

namespace platform {

void WindowLauncher::configure(SceneWindow& window, const WindowSpec& spec) {
  if (spec.contentSize.isValid()) window.setContentSize(spec.contentSize);
  if (!spec.frameAutosaveName.isEmpty()) window.setFrameAutosaveName(spec.frameAutosaveName);
  if (!spec.title.isEmpty()) window.setWindowTitle(spec.title);
  window.setHidesOnClose(spec.hidesOnClose);
}

}  // namespace platform
