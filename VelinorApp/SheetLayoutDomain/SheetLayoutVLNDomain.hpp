#pragma once
// The layout window's driver integration: the RIP curve a sheet prints
// through (QuadToneRIP or SorvaneRIP), the RIP's calibration mode, the
// guidance values and the RIP behind a queue. Plain C++: it reaches its
// window only through SheetLayoutDomainHost, on the main thread.
#include <any>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "VelinorApp/CurveMath/CorrectionDomain.hpp"
#include "VelinorApp/SheetLayout/SheetLayoutDomainIntegrating.hpp"
#include "VelinorApp/SheetLayout/SheetViewTypes.hpp"
#include "VelinorApp/SheetOutput/ProfileMenu.hpp"
#include "VelinorApp/SheetRendering/PrintGuidance.hpp"
#include "VelinorApp/Sheets/SheetDocument.hpp"
#include "VelinorApp/SorvaneRIP/SorvaneRIPQueue.hpp"
#include "platform/core/NotificationCenter.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/image/Image.hpp"
#include "platform/print/CupsTools.hpp"
#include "platform/print/PrintInfo.hpp"
#include "shared/formats/SorvaneChromeProfile.hpp"

namespace app {

// A sheet's border width (inches), registration marks and profile labels.
struct PrintExtras {
  double borderInches = 0;
  bool registrationMarks = false;
  bool profileLabels = false;
  friend bool operator==(const PrintExtras&, const PrintExtras&) = default;
};

// What the domain reads and changes of its window.
class SheetLayoutDomainHost {
 public:
  virtual ~SheetLayoutDomainHost() = default;
  virtual bool isViewLoaded() const = 0;
  virtual const SheetDocument& document() const = 0;
  // One document change, through the sheet view's change path.
  virtual void mutateDocument(const std::function<void(SheetDocument&)>& change) = 0;
  virtual SheetPreviewMode previewMode() const = 0;
  // The original preview, the edited-preview cache emptied, redrawn.
  virtual void showOriginalPreview() = 0;
  // The curve becomes the window's correction curve and the sheet's profile.
  virtual void adoptCorrectionCurve(const std::vector<double>& curve, const std::string& name) = 0;
  virtual void applyOutputMode(SheetOutputMode mode) = 0;
  virtual std::string printerName() const = 0;
  // Controls; a window without one skips it.
  virtual void showCalibrationCheckbox(bool on) = 0;
  virtual void setPreviewSegmentsLimitedToOriginal(bool limited) = 0;
  // The three extras' check boxes: shown values (none: left as they are) and enabled.
  virtual void showPrintExtrasControls(const std::optional<PrintExtras>& values, bool enabled) = 0;
  virtual void setRowProfileControlsHidden(bool hidden) = 0;
  virtual void syncOutputModeControls() = 0;
  virtual void updateColorOptionControls() = 0;
  virtual void updateCalibrationModeControl() = 0;
  virtual void updatePrintButtonTitle() = 0;
  virtual void updateStatusLine() = 0;
  virtual void setStatusText(const std::string& text) = 0;
  virtual void redrawSheet() = 0;
  // A warning alert with one "OK" button.
  virtual void presentWarning(const std::string& message, const std::string& informative) = 0;

  // Profile menu and profile files.
  // The window's profile assignment: the selection too when the image is in it; one undo step.
  virtual void assignProfile(const std::optional<TileProfile>& profile, const std::optional<UUID>& imageID) = 0;
  virtual void reloadImageQueue() = 0;
  virtual void appendStatusNote(const std::string& note) = 0;
  // A modal alert; the index of the button that closed it.
  virtual std::size_t runAlert(const platform::AlertRequest& request) = 0;
  virtual platform::FilePanelResponse runFilePanel(const platform::FilePanelRequest& request) = 0;
  // The image alone selected, and the anchor.
  virtual void selectOnly(const UUID& imageID) = 0;
  virtual void noteRecentDocument(const std::filesystem::path& file) = 0;
  virtual void showProfileLibrary() = 0;
  // Under the anchor (the window's QWidget*) or, without one, at the pointer.
  virtual void popUpProfileMenu(const ProfileMenu& menu, const std::any& anchor) = 0;
  // RIP curve installation and calibration prints.
  virtual platform::PrintInfo& printInfo() = 0;
  // The sheet view's edited previews and colour samplers emptied, the sheet redrawn.
  virtual void emptySheetPreviewCaches() = 0;
  virtual bool hasWindow() const = 0;
  // Device values at the paper's size from its origin, through the print
  // panel (paper size, orientation, preview), modal for the window.
  virtual void printUnmanaged(platform::Bitmap image) = 0;
};

class SheetLayoutVLNDomain : public SheetLayoutDomainIntegrating {
 public:
  // The RIP behind a print queue.
  struct QuadToneRIPTarget {
    std::filesystem::path curveFolder;
  };
  using RIPTarget = std::variant<QuadToneRIPTarget, SorvaneRIPQueue>;

  // The host outlives the domain (the window owns both).
  explicit SheetLayoutVLNDomain(SheetLayoutDomainHost& host,
                                platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter());

  // SheetLayoutDomainIntegrating
  void startObserving() override;
  std::string statusSuffix() const override;
  void outputModeDidChange(SheetOutputMode mode) override;
  void updateCalibrationStatus(const std::vector<std::filesystem::path>& addedFiles) override;
  void setCalibrationMode(bool on) override;

  void fillGuidance(PrintGuidance& guidance) const override;
  // The queue of a printer as the ticket names it (its description), or the
  // name itself when the print server lists no such printer.
  static std::string queueOfPrinter(const std::string& printer);
  // By queue name (a SorvaneRIP queue also by its description).
  std::optional<RIPTarget> ripTarget(const std::string& queue) const;
  // The queue's folder under the QuadToneRIP root's quadtone folder, when it
  // is a directory; none for a name that is not one path component.
  static std::optional<std::filesystem::path> quadToneFolder(const std::string& queue);
  static bool isQueuePathComponent(const std::string& queue);
  // Whether a chart name is an ink-separation target (the shell's test charts).
  static std::function<bool(const std::string&)> isInkSeparationChart;

  // The placeholder of the RIP curve: an empty curve, positive, named.
  static TileProfile qtrDefaultProfile(const std::string& name, const std::vector<CIELab>& target);
  static bool isQTRPlaceholder(const std::optional<TileProfile>& profile);
  // Whether the queue prints through a quad curve (QuadToneRIP, SorvaneRIP,
  // Piezography); true for a name the print server does not list.
  static bool isRIPQueue(const std::string& printer);
  static std::int64_t targetHash(const std::vector<CIELab>& target);

  void refreshQTRDefaultProfile();
  void leaveQTRCurvePath();

  // A curve opened for the layout goes into the current printer's RIP queue,
  // which is then preset to it; the outcome shows as an alert or status text.
  void installAndPresetCurve(const std::string& name,
                             const std::optional<std::vector<std::vector<double>>>& quadCurves,
                             const std::optional<std::vector<std::string>>& inkList,
                             const std::vector<CIELab>& target, const std::optional<std::vector<CIELab>>& measured,
                             const std::optional<shared::SorvaneChromeProfile>& chromeProfile);
  // The RIP keys of one print in the QTR positive path.
  void applyCurvePresets(platform::PrintInfo& info) const override;
  // Prints a rendered calibration sheet through the RIP's calibration mode;
  // none means the render failed.
  void printCalibrationSheet(const std::optional<platform::Image>& image) override;
  void renderedSheetReturned() override;

  // RIP curve installation: the queue's defaults set to the curve by
  // lpoptions; none when they were set, otherwise why not.
  std::optional<std::string> presetQuadToneRIPQueue(const std::string& queue, const std::string& curve);
  // The lpoptions the presets run; tests point it at a stand-in.
  static platform::CupsToolPaths presetTools;

  // Notification handlers; objects of another type or empty are ignored.
  void curveUpdated(const std::any& object);
  void colorRampsUpdated(const std::any& object);
  void quadCurveInstalled(const std::any& object);

  // State.
  std::vector<CIELab> latestPredictorTarget;
  std::string qtrProfileName = "QTR quad";
  std::optional<std::string> sorvaneProfileResolution;
  std::optional<std::int64_t> installedTargetHash;
  std::optional<std::string> installedCurveName;
  bool qtrCurveWasPreset = false;
  bool lastRenderCurvePreset = false;
  std::optional<PrintExtras> stashedPrintExtras;
  std::optional<PixelColorMode> pixelColorModeBeforeCalibration;
  std::optional<UUID> profileMenuTargetID;

  // Profile menu and profile files.
  // Sets profileMenuTargetID; always true.
  bool showProfileMenu(const UUID& imageID, const std::any& anchor = {}) override;
  // Runs the item's action.
  void performProfileMenuItem(const ProfileMenuItem& sender);
  void profileMenuLibraryPreset(const ProfileMenuItem& sender);
  void profileMenuLibraryPresetForTile(const ProfileMenuItem& sender);
  void profileMenuLibraryPresetForSheet(const ProfileMenuItem& sender);
  void profileMenuChoose(const ProfileMenuItem& sender);
  void profileMenuManageLibrary(const ProfileMenuItem& sender);
  void profileMenuNone(const ProfileMenuItem& sender);
  void profileMenuUseDefault(const ProfileMenuItem& sender);
  void chooseProfileFile(const UUID& imageID);
  // False when nothing took the file: unreadable, cancelled, or a correction
  // with no image to go to.
  bool openProfileFile(const std::filesystem::path& file, const std::optional<UUID>& imageID) override;
  // Without an image the profile becomes the sheet default. False when it has no correction curve.
  bool applyCorrectionProfile(const shared::SorvaneChromeProfile& profile, const std::filesystem::path& file,
                              const std::optional<UUID>& imageID);
  std::optional<TileProfile> tileProfile(const std::filesystem::path& curveFile);
  // The file's marker, else the remembered answer, else the user's, remembered.
  std::optional<CorrectionDomain> resolveCurveDomain(const std::filesystem::path& file, std::optional<CorrectionDomain> marker);

 private:
  void syncCalibrationControls();
  void stashPrintExtras();
  void restorePrintExtras();

  // RIP curve installation.
  struct InstallOutcome;
  InstallOutcome installIntoQuadToneRIP(const std::string& printer, const std::string& queue, const std::string& curve,
                                        const std::optional<std::vector<std::vector<double>>>& quadCurves,
                                        const std::optional<std::vector<std::string>>& inkList,
                                        const std::vector<CIELab>& target);
  InstallOutcome installIntoSorvaneRIP(const SorvaneRIPQueue& queue, const std::string& curve,
                                       const std::optional<std::vector<std::vector<double>>>& quadCurves,
                                       const std::optional<std::vector<std::string>>& inkList,
                                       const std::vector<CIELab>& target,
                                       const std::optional<std::vector<CIELab>>& measured,
                                       const std::optional<shared::SorvaneChromeProfile>& chromeProfile);
  void curveWasInstalled(const std::string& curve, const std::vector<CIELab>& target, bool preset);

  SheetLayoutDomainHost& host_;
  platform::NotificationCenter& center_;
  // Die with the domain: a closed window is never called.
  std::vector<platform::NotificationCenter::ObserverToken> tokens_;
};

}  // namespace app
