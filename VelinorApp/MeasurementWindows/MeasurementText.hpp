#pragma once
// Stateless text rules of measurement files: decoding, lines, the format label
// of a first line, and the reading rules of hand-typed density lists.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app::MeasurementText {

// A byte-order mark decides alone; without one, data with a fifth or more zero
// bytes is UTF-16; otherwise UTF-8, Windows-1252, ISO Latin 1. Nothing for
// empty data or a marked text that does not decode.
std::optional<std::string> decode(std::span<const std::uint8_t> bytes);

// CR LF and lone CR become LF; with strippingSpaces every U+0020 goes; split at
// LF with empty lines (and the empty last one) kept.
std::vector<std::string> lines(std::string_view text, bool strippingSpaces);

// "CMXF" for a .cmxf name; otherwise the label of the first pattern the line
// matches; nothing without a line or a match.
std::optional<std::string> formatLabel(const std::optional<std::string>& firstLine,
                                       const std::optional<std::string>& fileName);

// The explanation shown for a first line no format starts with.
std::string unrecognizedFirstLineMessage(std::string_view firstLine);

// A density cell: trimmed; a comma without a point is a decimal comma. Only
// finite numbers read.
std::optional<double> readingValue(std::string_view cell);
// The cell, trimmed and lower-cased, begins with "density".
bool isDensityHeader(std::string_view cell);

bool hasExtension(std::string_view fileName, std::string_view lowerCaseExtension);

}  // namespace app::MeasurementText
