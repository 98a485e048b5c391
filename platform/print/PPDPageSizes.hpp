#pragma once
// The page sizes a queue's PPD lists, with the translation strings a print
// panel shows for them ("*PageSize Letter/US Letter: …"), and the PPD's name
// for a paper the print server lists under its own media name.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/print/PrintGeometry.hpp"

namespace platform {

struct PPDPageSize {
  std::string choice;       // "Letter"
  std::string translation;  // "US Letter"; the choice when the PPD gives none
  std::optional<PrintSize> size;          // *PaperDimension, points
  std::optional<PrintRect> imageableArea;  // *ImageableArea, points from the lower left
};

// The *PageSize choices in the PPD's order, with their dimensions and areas.
std::vector<PPDPageSize> parsePPDPageSizes(std::string_view ppdText);

// The translation of the PPD size the server's medium stands for: the one the
// PWG registry maps the media name to, else the one of the same size and
// imageable area (within 1 pt), else the only one of that size. None when no
// size matches.
std::optional<std::string> ppdPaperName(const std::vector<PPDPageSize>& sizes, const std::string& mediaName,
                                        PrintSize size, PrintRect imageableArea);

// The PPD PageSize choice for a paper the server names by its PWG media
// name ("na_letter_8.5x11in" gives "Letter"); any other name as it is.
std::string ppdPageSizeChoice(const std::string& paperName);

// The print server's media name for a paper under any of its names: its own
// ("iso_a4_210x297mm"), a PPD's ("A4") or the older one ("a4"). None for a
// name none of them knows.
std::optional<std::string> standardPaperName(const std::string& paperName);

// The PPD size the server's medium stands for, by the rules of ppdPaperName.
std::optional<PPDPageSize> ppdPageSizeOf(const std::vector<PPDPageSize>& sizes, const std::string& mediaName,
                                         PrintSize size, PrintRect imageableArea);

}  // namespace platform
