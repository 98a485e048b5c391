#pragma once
// The stored form of a print information: strict, versioned JSON, kept in
// presets, job rows and history files. Only known keys are read; anything
// else is refused, so a stored ticket can never carry more than settings.
//
// {"version": 1, "printer": …, "paperName": …, "localizedPaperName": …,
//  "paperSize": {"width", "height"}, "imageableArea": {"x", "y", "width", "height"},
//  "orientation": "portrait"|"landscape",
//  "margins": {"left", "right", "top", "bottom"}, "scaling": …,
//  "horizontallyCentered": …, "verticallyCentered": …,
//  "horizontalPagination"/"verticalPagination": "automatic"|"fit"|"clip",
//  "copies": 1…9999, "settings": {key: text | number | boolean}}

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/print/PrintInfo.hpp"

namespace platform {

constexpr int printTicketVersion = 1;
constexpr std::size_t maximumTicketBytes = 256 * 1024;
constexpr std::size_t maximumTicketSettings = 512;
// 200 inches: larger than any roll a desktop printer takes.
constexpr double maximumPaperPoints = 200 * 72;

// Throws platform::DecodingError naming the field when the print information
// cannot be stored (a size out of range, too many settings).
std::string encodePrintTicket(const PrintInfo& info);

// Throws platform::DecodingError, naming the key, for unknown keys, another
// version, sizes that are not finite or not above 0 and at most 200 inches,
// an imageable area outside the paper, copies outside 1–9999, more than 512
// settings, more than 256 KiB or bytes that are not JSON.
PrintInfo decodePrintTicket(std::span<const std::uint8_t> bytes);
PrintInfo decodePrintTicket(std::string_view text);

}  // namespace platform
