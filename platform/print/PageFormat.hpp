#pragma once
// The paper part of a print information: what the page-setup panel chooses.
// Its encoding is the remembered form of a printer's last paper.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/print/PrintInfo.hpp"

namespace platform {

struct Printer;

struct PageFormat {
  std::optional<std::string> paperName;
  std::optional<std::string> localizedPaperName;
  PrintSize paperSize{612, 792};  // as oriented
  PrintOrientation orientation = PrintOrientation::portrait;
  PrintRect imageableArea{0, 0, 612, 792};

  bool operator==(const PageFormat&) const = default;

  static PageFormat of(const PrintInfo& info);
  // Copies paper, orientation and imageable area into the print information.
  void copyInto(PrintInfo& info) const;

  // A small JSON document ("version" 1). decode gives absent for anything
  // that is not a well-formed page format with sane sizes.
  std::vector<std::uint8_t> encode() const;
  static std::optional<PageFormat> decode(const std::vector<std::uint8_t>& bytes);

  // The page format as the printer can print it: the printer's paper of the
  // same name (else of the same size within 1 point), with that paper's
  // imageable area turned to the orientation. Absent when the printer has
  // no such paper.
  std::optional<PageFormat> validated(const Printer& printer) const;
};

}  // namespace platform
