#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace app {

// What the placed images show on the canvas.
enum class SheetPreviewMode { original = 0, negative = 1, correctedNegative = 2, finalSoftProof = 3 };
std::optional<SheetPreviewMode> sheetPreviewModeFromRaw(std::int64_t raw);

enum class SheetZoomMode { fit, printSize, actualPixels };

enum class SheetUnits { imperial = 0, metric = 1 };
std::optional<SheetUnits> sheetUnitsFromRaw(std::int64_t raw);

// Reports from the canvas to its controller, all on the main thread.
class SheetViewDelegate {
 public:
  virtual ~SheetViewDelegate() = default;
  virtual void reloadImageQueue() = 0;
  virtual void refreshInspector() = 0;
  virtual void updateStatusLine() = 0;
  virtual void syncTableSelection() = 0;
  virtual void appendStatusNote(const std::string& note) = 0;
};

}  // namespace app
