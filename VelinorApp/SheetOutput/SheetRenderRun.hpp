#pragma once
// The layout window's final renders: one at a time, each with its own
// cancellation token, and a progress value that never moves backwards.
#include "VelinorApp/Negatives/NegativeExporter.hpp"
#include "VelinorApp/SheetRendering/SheetRenderer.hpp"
#include "platform/image/RenderCancellation.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

class SheetRenderRun {
 public:
  enum class Ending { done, cancelled };

  // Starts a render with a fresh token; false (and nothing changes) while one
  // already runs.
  bool begin();
  bool isRendering() const { return rendering_; }
  const std::shared_ptr<platform::RenderCancellation>& token() const { return token_; }
  // The bar's value after a reported fraction (at most 1, never lower than
  // before), or none when no render runs.
  std::optional<double> progress(double fraction);
  double progressValue() const { return progress_; }
  // Cancels the running render's token; false when idle.
  bool cancel();
  bool isCancelling() const { return rendering_ && token_ && token_->isCancelled(); }
  // Ends the render. A result already in place counts as done even when a
  // cancel came too late to stop it.
  Ending finish(const std::shared_ptr<platform::RenderCancellation>& token, bool resultInPlace);

 private:
  bool rendering_ = false;
  double progress_ = 0;
  std::shared_ptr<platform::RenderCancellation> token_;
};

// Runs work with token published for the calling thread, then puts back what
// was published before.
template <class Work>
auto withPublishedToken(const std::shared_ptr<platform::RenderCancellation>& token, Work&& work) {
  struct Restore {
    std::shared_ptr<platform::RenderCancellation> previous;
    ~Restore() { platform::RenderCancellation::restore(std::move(previous)); }
  } restore{platform::RenderCancellation::publish(token)};
  return work();
}

// The save panel's formats, in the pop-up's order.
struct SheetSaveFormats {
  static constexpr int tiff16Index = 0, tiff8Index = 1, png8Index = 2;
  static NegativeFileFormat format(int index);
  static std::vector<std::string> allowedTypes(int index);
  static constexpr int count = 3;
  static std::string title(int index);  // the format pop-up's item
  static int initialIndex(bool use16BitOutput) { return use16BitOutput ? tiff16Index : tiff8Index; }
  static int bitsPerComponent(NegativeFileFormat format) { return format == NegativeFileFormat::tiff16 ? 16 : 8; }
};

enum class SheetSaveOutcome { written, failed, cancelled };

// Renders the sheet at 720 ppi and writes it to path, on the render thread.
// The published token is checked once more before the file goes into place,
// so a cancelled save leaves nothing behind.
SheetSaveOutcome saveSheetFile(SheetRenderer& renderer, SheetDocument document, NegativeFileFormat format,
                               const std::filesystem::path& path, const std::optional<std::string>& caption,
                               const SheetRenderer::Progress& progress);

}  // namespace app
