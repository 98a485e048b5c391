#pragma once
#include <optional>
#include <string>

namespace app {

// Which driver stands behind a print queue, from its PPD nickname (the type
// name the print system reports for the printer). Anything but standard is a
// quad printer.
struct PrinterDriverKind {
  enum class Kind { quadToneRIP, sorvaneRIP, piezography, standard };
  Kind kind = Kind::standard;
  // Only for quadToneRIP and sorvaneRIP: the nickname's version word.
  std::optional<std::string> version;

  PrinterDriverKind() = default;
  PrinterDriverKind(Kind k, std::optional<std::string> v = std::nullopt) : kind(k), version(std::move(v)) {}
  // The nickname's words decide first ("quadtonerip", "sorvanerip",
  // "piezography" or "pizography", any case), then the filter of the
  // installed PPD with that nickname; standard otherwise.
  explicit PrinterDriverKind(const std::string& ppdNickName);

  bool isQuadPrinter() const { return kind != Kind::standard; }
  friend bool operator==(const PrinterDriverKind&, const PrinterDriverKind&) = default;
};

}  // namespace app
