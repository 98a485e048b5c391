/*
 * Turns the selected images into display values and writes typed or chosen values back into the
 * sheet. Readings use pictureRect and the cached source entries, so they describe the fitted
 * picture and not the frame around it. Apart from applyPaper, which is handed the document itself,
 * the writers go through mutateDocument; where image changes can be undone, the image list is
 * copied first, then changed, and the copy is registered afterwards. Several writers change the
 * sheet's defaults when no image is selected. The model also holds the film settings while a
 * positive output mode is on, so that returning to film can restore them.
 */
#include "VelinorApp/SheetLayout/SheetLayoutModel.hpp"

#include "VelinorApp/CurveMath/CorrectionDomain.hpp"
#include "VelinorApp/Sheets/PlacementGeometry.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Text.hpp"

#include <cmath>
#include <set>

namespace app {

// Each value is compared with the first, not with its neighbour: 2.0 and 2.0003 count as equal,
// 2.0 and 2.0006 give "Multiple". The negated test sends NaN to "Multiple" as well. The format
// must take exactly one double.
CommonValueText commonValueText(const std::vector<double>& values, const std::string& format) {
  if (values.empty()) return {};
  for (double v : values)
    if (!(std::abs(v - values.front()) < 5e-4)) return {"", "Multiple"};
  return {platform::formatC(format, values.front()), std::nullopt};
}

CommonValueText commonValueText(const std::vector<double>& values, int decimals) {
  return commonValueText(values, "%." + std::to_string(decimals) + "f");
}

double pointsPerUnit(SheetUnits units) { return units == SheetUnits::metric ? 72 / 2.54 : 72; }

// Fits the source into the frame without changing its proportions and centres it. A 3000 x 2000
// source in a 300 x 300 frame has fit = min(0.1, 0.15) = 0.1, so the picture is 300 x 200 and
// starts 50 points above the frame's lower edge. Without a usable pixel size the frame itself
// stands in.
Rect pictureRect(const PlacedImage& image, const std::optional<SourceImageCache::Entry>& entry) {
  if (!entry || !(entry->pixelSize.width > 0) || !(entry->pixelSize.height > 0)) return image.frame;
  Size source = entry->pixelSize;
  // An odd number of quarter turns swaps the sides. The test is != 0 because the remainder of a
  // negative odd number is -1 in C++.
  if (image.rotationQuarterTurns % 2 != 0) std::swap(source.width, source.height);
  const double fit = std::min(image.frame.width / source.width, image.frame.height / source.height);
  const double w = source.width * fit, h = source.height * fit;
  return {image.frame.x + (image.frame.width - w) / 2, image.frame.y + (image.frame.height - h) / 2, w, h};
}

InspectorValues inspectorValues(const SheetViewModel& view, double assumedSourcePPI) {
  InspectorValues values;
  const double u = pointsPerUnit(view.units);
  const Size paper = view.document().layout.paperSize;
  bool skipped = false;
  for (auto i : view.selectedIndices()) {
    const PlacedImage& image = view.document().images[i];
    auto entry = view.cache() ? view.cache()->cachedEntry(image.sourceURL) : std::nullopt;
    // An entry without a positive pixel size is treated like a missing one, so the checks below
    // deal with a single case.
    if (entry && !(entry->pixelSize.width > 0 && entry->pixelSize.height > 0)) entry.reset();
    const Rect content = pictureRect(image, entry);
    values.width.push_back(content.width / u);
    values.height.push_back(content.height / u);
    values.left.push_back(content.minX() / u);
    values.right.push_back((paper.width - content.maxX()) / u);
    // y grows upwards from the paper's lower edge, so the top distance is taken from the paper
    // height while the bottom one is minY itself.
    values.top.push_back((paper.height - content.maxY()) / u);
    values.bottom.push_back(content.minY() / u);
    if (!entry) {
      skipped = true;
      continue;
    }
    const bool turned = image.rotationQuarterTurns % 2 != 0;
    const double count = turned ? entry->pixelSize.height : entry->pixelSize.width;
    if (!(count > 0) || !(content.width > 0)) {
      skipped = true;
      continue;
    }
    // 3600 pixels across 720 points are 3600 / 10 inches = 360 ppi. With a recorded 300 ppi the
    // scale is 300 * 100 / 360, about 83.3 percent.
    const double ppi = count / (content.width / 72);
    double recorded = assumedSourcePPI;
    if (entry->sourceDPI) {
      const double r = turned ? entry->sourceDPI->height : entry->sourceDPI->width;
      if (r > 0) recorded = r;
    }
    values.ppi.push_back(ppi);
    values.scale.push_back(recorded * 100 / ppi);
  }
  // One image without a resolution empties both lists; otherwise the fields would show a common
  // value that holds for only part of the selection.
  if (skipped) {
    values.ppi.clear();
    values.scale.clear();
  }
  return values;
}

// Reads the number at the start of the text and ignores what follows: "12.5 cm" gives 12.5. Text
// that does not start with a number gives 0, so callers have to catch blank input themselves.
double fieldDoubleValue(const std::string& text) {
  const std::string trimmed = platform::trimWhitespaceAndNewlines(text);
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t start = i;
    while (i < trimmed.size() && trimmed[i] >= '0' && trimmed[i] <= '9') ++i;
    return i > start;
  };
  if (i < trimmed.size() && (trimmed[i] == '+' || trimmed[i] == '-')) ++i;
  bool any = digits();
  if (i < trimmed.size() && trimmed[i] == '.') {
    ++i;
    any = digits() || any;
  }
  if (!any) return 0;
  // The end is fixed before the exponent is tried and moves only when digits follow the e, so "2e"
  // and "2e+" both read as 2.
  std::size_t end = i;
  if (i < trimmed.size() && (trimmed[i] == 'e' || trimmed[i] == 'E')) {
    ++i;
    if (i < trimmed.size() && (trimmed[i] == '+' || trimmed[i] == '-')) ++i;
    if (digits()) end = i;
  }
  std::string number = trimmed.substr(0, end);
  // Completes the short forms before parsing: "5." becomes "5.0", ".5" becomes "0.5" and "-.5"
  // becomes "-0.5". At least one digit was found above, so front() has a character to read.
  if (!number.empty() && number.back() == '.') number += '0';
  if (number.front() == '.' || ((number.front() == '-' || number.front() == '+') && number.size() > 1 && number[1] == '.'))
    number.insert(number.front() == '.' ? 0 : 1, "0");
  return platform::parseDouble(number).value_or(0);
}

// The fallback of 360 is fixed here, while inspectorValues receives its own as an argument. For
// sources without a recorded resolution, a typed scale reads back unchanged only when both are the
// same.
double sourcePPI(const PlacedImage& image, const std::optional<SourceImageCache::Entry>& entry) {
  if (!entry || !entry->sourceDPI) return 360;
  const double r = image.rotationQuarterTurns % 2 != 0 ? entry->sourceDPI->height : entry->sourceDPI->width;
  return r > 0 ? r : 360;
}

// The result is built from the fitted picture, so applying it also drops any empty band the old
// frame had around the picture. The four position fields return at once and leave actionName as
// the caller set it; the size fields settle a width first and share the code at the end.
std::optional<Rect> inspectorFrame(const PlacedImage& image, const std::optional<SourceImageCache::Entry>& entry,
                                   InspectorField field, double v, double unitScale, const Size& paper,
                                   std::string& actionName) {
  const Rect r = pictureRect(image, entry);
  const double aspect = r.height > 0 ? r.width / r.height : 1;
  double pw = 0;
  if (entry) pw = image.rotationQuarterTurns % 2 != 0 ? entry->pixelSize.height : entry->pixelSize.width;
  std::optional<double> width;
  switch (field) {
    case InspectorField::width: width = v * unitScale; break;
    case InspectorField::height: width = std::max(24.0, v * unitScale) * aspect; break;
    case InspectorField::scale:
      if (!entry || !(pw > 0) || !(v > 0)) return std::nullopt;
      // Scale is turned into a resolution first. With 3600 pixels recorded at 300 ppi, 50 percent
      // means 300 * 100 / 50 = 600 ppi, hence 3600 * 72 / 600 = 432 points. The resolution is held
      // at 1 ppi or more, which limits how far a huge percentage can enlarge the picture.
      width = pw * 72 / std::max(1.0, sourcePPI(image, entry) * 100 / v);
      break;
    case InspectorField::ppi:
      if (!entry || !(pw > 0) || !(v > 0)) return std::nullopt;
      width = pw * 72 / v;
      break;
    case InspectorField::left: return Rect{v * unitScale, r.y, r.width, r.height};
    case InspectorField::right: return Rect{paper.width - v * unitScale - r.width, r.y, r.width, r.height};
    case InspectorField::top: return Rect{r.x, paper.height - v * unitScale - r.height, r.width, r.height};
    case InspectorField::bottom: return Rect{r.x, v * unitScale, r.width, r.height};
  }
  actionName = "Resize Image";
  // A typed zero or negative width ends at 24 points. The height follows from the aspect and may
  // be smaller: at 3:1 a width of 24 gives a height of 8.
  const double w = std::max(*width, 24.0);
  const double h = w / std::max(aspect, 0.0001);
  // Lowering y by the new height from the old maxY keeps the upper left corner in place while the
  // picture grows or shrinks.
  return Rect{r.minX(), r.maxY() - h, w, h};
}

bool applyInspectorValue(SheetViewModel& view, InspectorField field, const std::string& text) {
  const auto indices = view.selectedIndices();
  // Blank text has to stop here, since fieldDoubleValue would read it as 0 and a position field
  // would move the images to the paper's edge.
  if (indices.empty() || platform::trimWhitespaceAndNewlines(text).empty()) return false;
  const double v = fieldDoubleValue(text);
  std::string name = "Move Image";
  const double unit = pointsPerUnit(view.units);
  // All frames are worked out before the first is written. Images that yield none, such as one
  // without a cached entry when a scale is typed, are left out while the others still change.
  std::vector<std::pair<std::size_t, Rect>> frames;
  for (auto i : indices) {
    const auto& image = view.document().images[i];
    const auto entry = view.cache() ? view.cache()->cachedEntry(image.sourceURL) : std::nullopt;
    auto frame = inspectorFrame(image, entry, field, v, unit, view.document().layout.paperSize, name);
    // A frame that is not finite would poison every later computation.
    if (frame && std::isfinite(frame->x) && std::isfinite(frame->y) && std::isfinite(frame->width) &&
        std::isfinite(frame->height))
      frames.emplace_back(i, *frame);
  }
  if (frames.empty()) return false;
  // The plural follows the selection, not the number of frames that changed.
  if (indices.size() > 1) name += "s";
  const auto snapshot = view.document().images;
  for (const auto& moved : frames)
    view.mutateDocument([&](SheetDocument& d) { d.images[moved.first].frame = moved.second; });
  view.registerSnapshotUndo(name, snapshot);
  return view.document().images != snapshot;
}

// Registers no undo step itself; applyMarginValue wraps it for that. Without a selection the
// sheet's default margins change instead.
void setMargin(SheetViewModel& view, MarginEdge edge, double points) {
  auto set = [&](MarginInsets& m) {
    if (edge == MarginEdge::top || edge == MarginEdge::all) m.top = points;
    if (edge == MarginEdge::left || edge == MarginEdge::all) m.left = points;
    if (edge == MarginEdge::bottom || edge == MarginEdge::all) m.bottom = points;
    if (edge == MarginEdge::right || edge == MarginEdge::all) m.right = points;
  };
  const auto indices = view.selectedIndices();
  if (indices.empty()) {
    view.mutateDocument([&](SheetDocument& d) { set(d.layout.defaultMargins); });
    return;
  }
  for (auto i : indices) view.mutateDocument([&](SheetDocument& d) { set(d.images[i].margins); });
}

bool applyMarginValue(SheetViewModel& view, MarginEdge edge, double points) {
  const auto snapshot = view.document().images;
  setMargin(view, edge, points);
  view.registerSnapshotUndo("Change Margins", snapshot);
  // Compares the images only, so a change to the default margins answers false.
  return view.document().images != snapshot;
}

void applyMarkStyle(SheetViewModel& view, TrimMarkStyle style) {
  const auto indices = view.selectedIndices();
  if (indices.empty()) {
    view.mutateDocument([&](SheetDocument& d) { d.layout.defaultMarkStyle = style; });
    return;
  }
  const auto snapshot = view.document().images;
  for (auto i : indices) view.mutateDocument([&](SheetDocument& d) { d.images[i].markStyle = style; });
  view.registerSnapshotUndo("Change Trim Marks", snapshot);
}

MarginInsets equalMarginSeed(const SheetViewModel& view) {
  if (const PlacedImage* anchor = view.anchorImage()) return anchor->margins;
  return view.document().layout.defaultMargins;
}

// Needs a profile for each selected image; if one lacks it, or nothing is selected, the default
// display is returned. A profile without a domain counts as negative. The last member is 1 for
// negative, 0 for positive and -1 for a mixture.
CorrectionDomainDisplay correctionDomainDisplay(const SheetViewModel& view) {
  const auto indices = view.selectedIndices();
  std::vector<CorrectionDomain> domains;
  for (auto i : indices)
    if (auto profile = view.document().effectiveProfile(view.document().images[i]))
      domains.push_back(profile->curveDomain.value_or(CorrectionDomain::negative));
  if (domains.empty() || domains.size() < indices.size()) return {};
  if (std::any_of(domains.begin(), domains.end(), [&](CorrectionDomain d) { return d != domains.front(); }))
    return {true, "Multiple", -1};
  return domains.front() == CorrectionDomain::negative ? CorrectionDomainDisplay{true, "Negative", 1}
                                                       : CorrectionDomainDisplay{true, "Positive", 0};
}

// The domain is also remembered under the profile's source file, when it has one. Selected images
// without a profile of their own are passed over and do not receive one.
void applyCorrectionDomain(SheetViewModel& view, CorrectionDomain domain) {
  const auto indices = view.selectedIndices();
  if (indices.empty()) {
    const auto& profile = view.document().defaultProfile;
    if (profile && profile->sourceURL) CorrectionDomainMemory::remember(domain, *profile->sourceURL);
    if (profile) view.mutateDocument([&](SheetDocument& d) { d.defaultProfile->curveDomain = domain; });
    return;
  }
  const auto snapshot = view.document().images;
  for (auto i : indices) {
    const auto& profile = view.document().images[i].profile;
    if (!profile) continue;
    if (profile->sourceURL) CorrectionDomainMemory::remember(domain, *profile->sourceURL);
    view.mutateDocument([&](SheetDocument& d) { d.images[i].profile->curveDomain = domain; });
  }
  view.registerSnapshotUndo("Change Correction Domain", snapshot);
}

void applyProcessKind(SheetViewModel& view, ProcessKind kind) {
  std::vector<std::size_t> targets;
  for (auto i : view.selectedIndices())
    if (view.document().images[i].profile) targets.push_back(i);
  // A selection in which no image has its own profile is treated like no selection: the sheet's
  // default kind changes, and the default profile's with it.
  if (targets.empty()) {
    view.mutateDocument([&](SheetDocument& d) {
      d.defaultProcessKind = kind;
      if (d.defaultProfile) d.defaultProfile->processKind = kind;
    });
    return;
  }
  const auto snapshot = view.document().images;
  for (auto i : targets) view.mutateDocument([&](SheetDocument& d) { d.images[i].profile->processKind = kind; });
  view.registerSnapshotUndo("Change Process", snapshot);
}

void applyPaper(SheetDocument& document, Size paperSize, Rect imageableBounds, PaperOrientation orientation) {
  // Frames are measured from the lower edge, so a taller sheet would leave the images further from
  // its top. Going from 792 to 1224 points gives a rise of 432, and an image at y 600 moves to
  // 1032 with its top distance unchanged. The old height has to be read before paperSize is
  // overwritten.
  const double rise = paperSize.height - document.layout.paperSize.height;
  if (rise != 0)
    for (auto& image : document.images) image.frame.y += rise;
  document.layout.paperSize = paperSize;
  document.layout.imageableBounds = imageableBounds;
  document.layout.orientation = orientation;
}

// Gives 1 for positive, 0 for any other kind and -1 for a mixture. Images without a profile are
// ignored, in line with the targets applyProcessKind picks.
int processKindSegment(const SheetViewModel& view) {
  std::optional<ProcessKind> shown;
  for (auto i : view.selectedIndices()) {
    const auto& profile = view.document().images[i].profile;
    if (!profile) continue;
    if (shown && *shown != profile->processKind) return -1;
    shown = profile->processKind;
  }
  return shown.value_or(view.document().defaultProcessKind) == ProcessKind::positive ? 1 : 0;
}

MirrorControlState mirrorControlState(const SheetLayout& layout) {
  // This test comes first because it overrides the output mode: mirroring is locked off for both
  // film and positives.
  if (layout.pixelColorMode == PixelColorMode::unmanagedDeviceRGB)
    return {false, false, "Calibration targets print exactly as authored, never mirrored."};
  if (layout.isPositiveOutput())
    return {true, layout.mirrorPositive,
            "Flips the positive left to right. Off: for a film positive used in a two-step process such as "
            "photogravure, which turns the image over when it is exposed. On: for direct-to-plate work, where the "
            "printed image itself must read backwards."};
  return {true, layout.mirrorDefault,
          "Flips the film image left to right. On: for contact printing with the emulsion against the paper. Off: for "
          "processes that turn the image over themselves, such as single-transfer carbon."};
}

// Builds a fresh default profile from the model's curve. Only the ramps carry over from the
// previous one; its other settings, such as the source file and the calibration context, are not
// copied.
bool SheetLayoutModel::adoptCorrectionCurve(SheetViewModel& view) const {
  if (!correctionCurve || correctionCurve->empty()) return false;
  view.mutateDocument([&](SheetDocument& document) {
    TileProfile profile;
    profile.curve = *correctionCurve;
    profile.name = curveName.value_or("Linearization curve");
    profile.processKind = ProcessKind::negative;
    if (document.defaultProfile) profile.ramps = document.defaultProfile->ramps;
    document.defaultProfile = profile;
  });
  return true;
}

bool SheetLayoutModel::applyOutputMode(SheetViewModel& view, SheetOutputMode mode) {
  if (view.document().layout.outputMode == mode) return false;
  view.mutateDocument([&](SheetDocument& d) { d.layout.outputMode = mode; });
  if (mode != SheetOutputMode::negativeFilm) {
    // Filled only while empty. On a switch from one positive mode to another the border is already
    // 0 and the marks are off, and saving those would lose the film's values.
    if (!filmExtrasBeforePositive)
      filmExtrasBeforePositive = {view.document().layout.borderInches, view.document().layout.showRegistrationMarks};
    view.mutateDocument([](SheetDocument& d) {
      d.layout.borderInches = 0;
      d.layout.showRegistrationMarks = false;
    });
    // The two negative previews are left for the original on a positive, and the mode is noted so
    // that the return to film can bring it back.
    if (view.previewMode == SheetPreviewMode::negative || view.previewMode == SheetPreviewMode::correctedNegative) {
      previewModeBeforePositive = view.previewMode;
      view.previewMode = SheetPreviewMode::original;
      view.resetPreviews();
    }
  } else {
    adoptCorrectionCurve(view);
    if (filmExtrasBeforePositive) {
      // Copied out before reset(), which destroys the stored pair. Clearing it lets the next
      // switch to a positive save the values current then.
      const auto extras = *filmExtrasBeforePositive;
      filmExtrasBeforePositive.reset();
      view.mutateDocument([&](SheetDocument& d) {
        d.layout.borderInches = extras.first;
        d.layout.showRegistrationMarks = extras.second;
      });
    }
    if (previewModeBeforePositive) {
      view.previewMode = *previewModeBeforePositive;
      previewModeBeforePositive.reset();
      view.resetPreviews();
    }
  }
  view.resetPreviews();
  return true;
}

// Looks only at entries already in the cache, so an image not loaded yet adds no note.
std::vector<std::string> SheetLayoutModel::embeddedProfileNotes(const SheetViewModel& view) {
  std::vector<std::string> notes;
  if (!view.cache()) return notes;
  for (const auto& image : view.document().images) {
    auto entry = view.cache()->cachedEntry(image.sourceURL);
    if (entry && entry->embeddedProfileName)
      notes.push_back(image.sourceURL.filename().string() + " (" + *entry->embeddedProfileName + ")");
  }
  return notes;
}

bool SheetLayoutModel::sheetHasGrayscaleImage(const SheetViewModel& view) {
  if (!view.cache()) return false;
  for (const auto& image : view.document().images) {
    auto entry = view.cache()->cachedEntry(image.sourceURL);
    // Either sign is enough: a gray colour model, compared without regard to case, or pixels
    // marked neutral in another model.
    if (entry && ((entry->colorModel && platform::lowercased(*entry->colorModel) == "gray") || entry->isNeutral))
      return true;
  }
  return false;
}

std::string SheetLayoutModel::statusText(const SheetViewModel& view, bool hasIntegration,
                                         const std::optional<std::string>& integrationSuffix) {
  const SheetDocument& doc = view.document();
  std::string text = platform::formatC("%d", static_cast<int>(doc.images.size())) + " image(s)";
  // A suffix from the integration takes the place of the default profile's name; the two are not
  // shown together.
  if (integrationSuffix && !integrationSuffix->empty()) text += *integrationSuffix;
  // A positive's profile without a curve stands for the RIP's quad: on any
  // other queue it applies nothing, so it is not named.
  else if (doc.defaultProfile && !(doc.layout.isPositiveOutput() && doc.defaultProfile->curve.empty()))
    text += " · default profile: " + doc.defaultProfile->name;
  std::set<std::string> contexts;
  for (const auto& image : doc.images) {
    // A positive output uses the default profile for each tile, so it can give one context at
    // most. On film an image's own profile comes first, and the warning appears once two different
    // contexts meet.
    const auto& profile =
        doc.layout.isPositiveOutput() || !image.profile ? doc.defaultProfile : image.profile;
    if (profile && profile->calibrationContext) contexts.insert(*profile->calibrationContext);
  }
  if (contexts.size() > 1) text += " · \u26A0\uFE0E tiles mix calibration contexts";
  if (doc.layout.ripCalibration) {
    if (!hasIntegration) text += " · Calibration Mode (RIP calibration, no curve)";
    const auto notes = embeddedProfileNotes(view);
    if (!notes.empty()) {
      text += " · \u26A0\uFE0E embedded profile on ";
      for (std::size_t i = 0; i < notes.size(); ++i) text += (i ? ", " : "") + notes[i];
    }
  }
  return text;
}

std::optional<std::string> SheetLayoutModel::reloadMessage(const std::vector<std::string>& names) {
  if (names.empty()) return std::nullopt;
  if (names.size() == 1) return "Reloaded changed image: " + names[0];
  std::string joined;
  for (std::size_t i = 0; i < names.size(); ++i) joined += (i ? ", " : "") + names[i];
  return "Reloaded " + platform::formatC("%d", static_cast<int>(names.size())) + " changed images: " + joined;
}

bool SheetLayoutModel::assignProfile(SheetViewModel& view, const std::optional<TileProfile>& profile,
                                     const std::optional<UUID>& imageID) {
  if (!imageID) return false;
  const auto& images = view.document().images;
  if (std::none_of(images.begin(), images.end(), [&](const PlacedImage& i) { return i.id() == *imageID; }))
    return false;
  // When the image belongs to the selection the whole selection gets the profile; otherwise that
  // image alone does and the selection is left out. An empty profile removes the one assigned
  // before.
  std::set<UUID> targets;
  if (view.selectedIDs().contains(*imageID)) targets = view.selectedIDs();
  else targets = {*imageID};
  const std::string name = targets.size() < 2 ? "Assign Profile" : "Assign Profiles";
  // images refers to the live document, so a real copy is needed to compare with and to undo to
  // once the change is made.
  const auto snapshot = images;
  view.mutateDocument([&](SheetDocument& d) {
    for (auto& image : d.images)
      if (targets.contains(image.id())) image.profile = profile;
  });
  const bool changed = view.document().images != snapshot;
  view.registerSnapshotUndo(name, snapshot);
  return changed;
}

}  // namespace app
