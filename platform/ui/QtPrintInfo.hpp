#pragma once
// A PrintInfo onto a QPrinter in its native CUPS form and back.

#include <QStringList>

#include "platform/print/PrintInfo.hpp"

class QPrinter;

namespace platform {

// Printer (by queue), paper (the printer's own size of that name or size,
// else a custom one), orientation, copies, full-page mode, and the print
// settings as CUPS job options.
void configurePrinter(QPrinter& printer, const PrintInfo& info);

// The printer's choices written over `base`: printer name (the printer's
// name, not its queue), paper names and size, orientation, imageable area
// (the paper less the printer's minimum margins), copies, and the driver
// options the print panel left among the engine's CUPS options.
PrintInfo printInfoFromPrinter(const QPrinter& printer, PrintInfo base);

// Key, value, key, value… for the print engine's CUPS options: texts as
// they are, numbers in their shortest form, flags as "true"/"false". Keys
// that are not option names are left out.
QStringList cupsJobOptions(const PrintInfo& info);

}  // namespace platform
