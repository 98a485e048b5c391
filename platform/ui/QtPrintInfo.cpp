/*
 * Carries print settings onto a QPrinter and reads them back after a dialog has changed it. On the
 * way out the printer's queue is chosen first, then its paper, orientation, copies and job
 * options. On the way back the same values are read off the page layout and the print engine and
 * laid over a base, which keeps whatever the printer does not report. Both directions use the same
 * text form and key test for options, so an untouched setting compares equal.
 */
#include "platform/ui/QtPrintInfo.hpp"

#include <QPageLayout>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

#include "platform/core/Numbers.hpp"
#include "platform/print/CupsTools.hpp"
#include "platform/print/PrintError.hpp"
#include "platform/print/Printers.hpp"

namespace platform {
namespace {

// Qt's CUPS engine takes job options under this private property key
// (QCUPSSupport's PPK_CupsOptions): a list of key, value pairs.
constexpr auto cupsOptionsProperty = QPrintEngine::PrintEnginePropertyKey(0xfe00);

QString qt(const std::string& text) { return QString::fromStdString(text); }

bool near(double a, double b) { return std::fabs(a - b) <= 1; }

// Compares upright: a landscape 792 x 612 sheet is looked up as 612 x 792, since configurePrinter
// sets the orientation separately. A name match wins over size; otherwise the first size with both
// sides within one point is taken, so 595.3 x 841.9 finds 595 x 842. Failing both, a custom size
// is made.
QPageSize pageSizeFor(const QPrinterInfo& device, const PrintInfo& info) {
  double width = std::min(info.paperSize.width, info.paperSize.height);
  double height = std::max(info.paperSize.width, info.paperSize.height);
  if (info.paperName)
    for (const QPageSize& size : device.supportedPageSizes())
      if (size.key().toStdString() == *info.paperName) return size;
  for (const QPageSize& size : device.supportedPageSizes()) {
    QSizeF points = size.definitionSize();
    if (size.definitionUnits() != QPageSize::Point) points = size.size(QPageSize::Point);
    if (near(points.width(), width) && near(points.height(), height)) return size;
  }
  QString name = info.localizedPaperName ? qt(*info.localizedPaperName) : QString();
  return QPageSize(QSizeF(width, height), QPageSize::Point, name, QPageSize::ExactMatch);
}

// The reverse of the queue lookup in configurePrinter; a queue that is not listed stands as its
// own name.
std::string printerNameOfQueue(const std::string& queue) {
  for (const Printer& printer : listPrinters())
    if (printer.queue == queue) return printer.name;
  return queue;
}

std::string optionText(const PrintSettingValue& value) {
  if (const auto* t = std::get_if<std::string>(&value)) return *t;
  if (const auto* n = std::get_if<double>(&value)) return shortestDescription(*n);
  return std::get<bool>(value) ? "true" : "false";
}

// Only whether optionArgument throws matters here; its result is dropped. Exceptions other than
// PrintError pass through.
bool isOptionKey(const std::string& key) {
  try {
    CupsTools::optionArgument(key, "");
    return true;
  } catch (const PrintError&) {
    return false;
  }
}

}  // namespace

QStringList cupsJobOptions(const PrintInfo& info) {
  QStringList options;
  for (const auto& [key, value] : info.printSettings)
    if (isOptionKey(key)) options << qt(key) << qt(optionText(value));
  return options;
}

void configurePrinter(QPrinter& printer, const PrintInfo& info) {
  printer.setOutputFormat(QPrinter::NativeFormat);
  if (!info.printerName.empty()) {
    std::string queue = queueForPrinter(info.printerName).value_or(info.printerName);
    printer.setPrinterName(qt(queue));
  }
  // Built after the printer name is set, so the sizes searched are those of the chosen queue.
  QPrinterInfo device(printer);
  // Size and orientation first, so the printer fills in its own minimum
  // margins (its imageable area); then the whole paper is the painter's.
  printer.setPageSize(pageSizeFor(device, info));
  printer.setPageOrientation(info.orientation == PrintOrientation::landscape ? QPageLayout::Landscape
                                                                             : QPageLayout::Portrait);
  printer.setFullPage(true);
  printer.setCopyCount(info.copies);
  printer.printEngine()->setProperty(cupsOptionsProperty, cupsJobOptions(info));
}

PrintInfo printInfoFromPrinter(const QPrinter& printer, PrintInfo base) {
  std::string queue = printer.printerName().toStdString();
  if (!queue.empty()) base.printerName = printerNameOfQueue(queue);
  QPageLayout layout = printer.pageLayout();
  QPageSize size = layout.pageSize();
  base.paperName = size.key().toStdString();
  base.localizedPaperName = size.name().toStdString();
  base.orientation =
      layout.orientation() == QPageLayout::Landscape ? PrintOrientation::landscape : PrintOrientation::portrait;
  QRectF full = layout.fullRectPoints();
  base.paperSize = {full.width(), full.height()};
  QMarginsF minimum = layout.minimumMargins();
  // Margins come in the layout's own units; a copy is converted so they can be subtracted from the
  // paper's points.
  if (layout.units() != QPageLayout::Point) {
    QPageLayout inPoints = layout;
    inPoints.setUnits(QPageLayout::Point);
    minimum = inPoints.minimumMargins();
  }
  // The origin is the lower-left corner, y up, hence the bottom margin as y. Paper of 612 x 792
  // with margins of 18 gives {18, 18, 576, 756}.
  PrintRect area{minimum.left(), minimum.bottom(), full.width() - minimum.left() - minimum.right(),
                 full.height() - minimum.top() - minimum.bottom()};
  base.imageablePageBounds = area.isEmpty() ? PrintRect{0, 0, full.width(), full.height()} : area;
  base.copies = std::clamp(printer.copyCount(), 1, 9999);
  // The panel leaves the driver options chosen in it (its Properties ▸
  // Advanced) among the engine's CUPS options. A setting that reads as it
  // was keeps its own type.
  const QStringList options = printer.printEngine()->property(cupsOptionsProperty).toStringList();
  // Entries are read in pairs, and a last key without a value is ignored. Settings missing from
  // the list stay in base; none are removed.
  for (qsizetype i = 0; i + 1 < options.size(); i += 2) {
    const std::string key = options[i].toStdString();
    const std::string value = options[i + 1].toStdString();
    if (!isOptionKey(key)) continue;
    const auto known = base.printSettings.find(key);
    if (known == base.printSettings.end() || optionText(known->second) != value) base.printSettings[key] = value;
  }
  return base;
}

}  // namespace platform
