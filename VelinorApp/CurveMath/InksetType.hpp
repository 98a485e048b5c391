#pragma once

namespace app {

// The kind of ink set a printer is loaded with.
enum class InksetType { KCMY, KCM, Dual, KBY };

}  // namespace app
