#pragma once

namespace app {

// How a multi-ink target lists its patches: strip after strip (rowMajor), or
// step after step (strided: step k of every ink before step k + 1 of any).
enum class InkSeparationLayout { rowMajor, strided };

}  // namespace app
