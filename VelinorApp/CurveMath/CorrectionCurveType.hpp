#pragma once

namespace app {

// The side of inversion a linearization builds its correction for; the first
// case keeps its stored spelling.
enum class CorrectionCurveType { positve, negative };

}  // namespace app
