#pragma once
#include "VelinorApp/SheetLayout/SheetViewModel.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace app {

// What the layout window shows in one inspector field: a number, or an empty
// field with a "Multiple" placeholder, or nothing.
struct CommonValueText {
  std::string text;
  std::optional<std::string> placeholder;
  friend bool operator==(const CommonValueText&, const CommonValueText&) = default;
};
CommonValueText commonValueText(const std::vector<double>& values, const std::string& format);
CommonValueText commonValueText(const std::vector<double>& values, int decimals);

// The inspector's numbers for the selected images, in the sheet's order.
struct InspectorValues {
  std::vector<double> width, height, left, right, top, bottom;
  // Empty when some selected image has no decoded source.
  std::vector<double> ppi, scale;
};
// Where the pixels of each image land inside its frame: the source aspect
// fitted and centred, or the frame without a decoded source.
Rect pictureRect(const PlacedImage& image, const std::optional<SourceImageCache::Entry>& entry);
InspectorValues inspectorValues(const SheetViewModel& view, double assumedSourcePPI = 360);
double pointsPerUnit(SheetUnits units);

// A field's number as a text field reads it: the leading number after white
// space, 0 when the text does not start with one.
double fieldDoubleValue(const std::string& text);

// The inspector's editable fields.
enum class InspectorField { width, height, scale, ppi, left, right, top, bottom };
enum class MarginEdge { top, left, bottom, right, all };

// The source's recorded resolution along the printed width, else 360.
double sourcePPI(const PlacedImage& image, const std::optional<SourceImageCache::Entry>& entry);
// The new frame for a typed value, or none; `actionName` becomes
// "Resize Image" for the size fields.
std::optional<Rect> inspectorFrame(const PlacedImage& image, const std::optional<SourceImageCache::Entry>& entry,
                                   InspectorField field, double value, double unitScale, const Size& paper,
                                   std::string& actionName);
// One undo step over the selection; false when nothing changed.
bool applyInspectorValue(SheetViewModel& view, InspectorField field, const std::string& text);
// Sets the edge on the selection, or on the sheet's defaults without one.
void setMargin(SheetViewModel& view, MarginEdge edge, double points);
// The "Change Margins" step for a typed margin.
bool applyMarginValue(SheetViewModel& view, MarginEdge edge, double points);
// The style of the selection ("Change Trim Marks"), or the sheet's default.
void applyMarkStyle(SheetViewModel& view, TrimMarkStyle style);
MarginInsets equalMarginSeed(const SheetViewModel& view);

// Correction domain, process kind and mirroring of the selection.
struct CorrectionDomainDisplay {
  bool enabled = false;
  std::string label;  // "Negative", "Positive", "Multiple" or empty
  int segment = -1;   // 0 positive, 1 negative
  friend bool operator==(const CorrectionDomainDisplay&, const CorrectionDomainDisplay&) = default;
};
CorrectionDomainDisplay correctionDomainDisplay(const SheetViewModel& view);
// The selected images' own profiles ("Change Correction Domain"), or the
// sheet's default profile without a selection; domains are remembered per file.
void applyCorrectionDomain(SheetViewModel& view, CorrectionDomain domain);
// The selected images' own profiles ("Change Process"), else the sheet's default.
void applyProcessKind(SheetViewModel& view, ProcessKind kind);
// The paper, its printable area and orientation of a new print setup. The
// images keep their distance from the paper's top left edges, as placement
// measures from there.
void applyPaper(SheetDocument& document, Size paperSize, Rect imageableBounds, PaperOrientation orientation);
// The process segment (0 negative, 1 positive) of what applyProcessKind
// would change: the selected images' own profiles, -1 when they differ; the
// sheet's default process when none of them has one.
int processKindSegment(const SheetViewModel& view);
struct MirrorControlState {
  bool enabled = true;
  bool checked = false;
  std::string toolTip;
};
MirrorControlState mirrorControlState(const SheetLayout& layout);

// The layout window's state that outlives its controls, and the rules over
// it: the handed-over correction curve, the output mode with the negative
// film settings it puts aside, and the status line.
class SheetLayoutModel {
 public:
  std::optional<std::vector<double>> correctionCurve;
  std::optional<std::string> curveName;
  std::optional<SheetOutputMode> initialOutputMode;
  std::optional<SheetPreviewMode> previewModeBeforePositive;
  std::optional<std::pair<double, bool>> filmExtrasBeforePositive;
  std::optional<double> lastEditedMarginPoints;
  bool rowProfileControlsHidden = false;
  bool isRendering = false;

  // The curve becomes the sheet's default profile; false when there is none.
  bool adoptCorrectionCurve(SheetViewModel& view) const;
  // False when the layout already had the mode.
  bool applyOutputMode(SheetViewModel& view, SheetOutputMode mode);

  // The status text; `integrationSuffix` is the driver integration's own
  // part (none without an integration object).
  static std::string statusText(const SheetViewModel& view, bool hasIntegration,
                                const std::optional<std::string>& integrationSuffix);
  // Images whose source carries an embedded ICC profile, "name (profile)".
  static std::vector<std::string> embeddedProfileNotes(const SheetViewModel& view);
  static bool sheetHasGrayscaleImage(const SheetViewModel& view);
  // "Reloaded changed image: a.tif" and its plural; none for no names.
  static std::optional<std::string> reloadMessage(const std::vector<std::string>& names);

  // Gives the profile to the image, or to the whole selection when it is
  // selected; one undo step. False when nothing changed.
  static bool assignProfile(SheetViewModel& view, const std::optional<TileProfile>& profile,
                            const std::optional<UUID>& imageID);
};

}  // namespace app
