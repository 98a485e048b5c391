#pragma once
#include <optional>
#include <string>

namespace app {

// Which driver stands behind a print queue, from its PPD nickname (the type
// name the print system reports for the printer).
struct PrinterDriverKind {
  enum class Kind { quadToneRIP, sorvaneRIP, piezography, standard };
  Kind kind = Kind::standard;
  std::optional<std::string> version;

  PrinterDriverKind() = default;
  // The nickname's words decide first ("quadtonerip", "sorvanerip",
  // "piezography" or "pizography", any case), then the filter of the
  // installed PPD with that nickname; standard otherwise.
  explicit PrinterDriverKind(const std::string& ppdNickName);

  friend bool operator==(const PrinterDriverKind&, const PrinterDriverKind&) = default;
};

}  // namespace app
