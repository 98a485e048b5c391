/*
 * Collects black strokes and lines of text as items with padded bounds, and later paints them into
 * the strips of a raster. Adding an item checks its numbers and works out its bounds; drawing uses
 * those bounds to pick the items that cross a strip, rasterises them with Cairo into an 8-bit
 * coverage mask and darkens the strip's pixels by it. Text is laid out with Pango twice, once to
 * measure it and once to draw it, through the same helper so that both agree. Font names are
 * resolved through fontconfig and cached for the whole process, under a lock.
 */
#include "platform/image/Overlay.hpp"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <variant>

namespace platform {

namespace {

struct ResolvedFont {
  std::string family;
  int weight = PANGO_WEIGHT_NORMAL;
  PangoStyle style = PANGO_STYLE_NORMAL;
};

// Lists the fonts whose given property equals the name and takes the first. Returns nothing when
// no font matches or the match carries no family.
std::optional<ResolvedFont> listedFont(const char* property, const std::string& name) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, property, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, FC_SLANT, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  std::optional<ResolvedFont> result;
  if (set && set->nfont > 0) {
    FcChar8* family = nullptr;
    // These defaults stand when the matched font has no weight or slant entry.
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetString(set->fonts[0], FC_FAMILY, 0, &family);
    FcPatternGetInteger(set->fonts[0], FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(set->fonts[0], FC_SLANT, 0, &slant);
    if (family) {
      // A family name asks for its regular face, not whichever was listed first.
      const bool byFamily = std::strcmp(property, FC_FAMILY) == 0;
      // Fontconfig and Pango count weights on different scales: fontconfig's bold is 200,
      // OpenType's and Pango's is 700. An oblique slant is asked for as italic. The family is
      // copied into a std::string here because the pointer belongs to the font set destroyed
      // below.
      result = ResolvedFont{reinterpret_cast<const char*>(family),
                            byFamily ? PANGO_WEIGHT_NORMAL : FcWeightToOpenType(weight),
                            !byFamily && slant != FC_SLANT_ROMAN ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL};
    }
  }
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return result;
}

// Looked up once per name; fontconfig's lists do not change while we run.
ResolvedFont resolve(const Font& font) {
  // Shared by all threads. The lock is held through the lookup as well, so two threads cannot both
  // list the same new name.
  static std::mutex mutex;
  static std::map<std::pair<std::string, Font::Weight>, ResolvedFont> known;
  const auto key = std::make_pair(font.name, font.fallbackWeight);
  std::lock_guard lock(mutex);
  if (const auto it = known.find(key); it != known.end()) return it->second;
  std::optional<ResolvedFont> found;
  if (!font.name.empty()) {
    // A PostScript name picks out a single face, so it is tried before the name is read as a
    // family.
    found = listedFont(FC_POSTSCRIPT_NAME, font.name);
    if (!found) found = listedFont(FC_FAMILY, font.name);
  }
  if (!found)
    found = ResolvedFont{"Sans", font.name.empty() || font.fallbackWeight == Font::Weight::regular ? PANGO_WEIGHT_NORMAL
                                                                                                    : PANGO_WEIGHT_THIN};
  // The fallback is cached like a real match, so an unknown name costs the two fontconfig queries
  // once.
  return known.emplace(key, *found).first->second;
}

// Owns one reference to each Pango object and drops it on destruction. A copy would drop the same
// references twice, so it is handed around by unique_ptr. The logical box is in Pango units,
// PANGO_SCALE to a pixel.
struct PangoObjects {
  PangoContext* context = nullptr;
  PangoLayout* layout = nullptr;
  PangoRectangle logical{};
  ~PangoObjects() {
    if (layout) g_object_unref(layout);
    if (context) g_object_unref(context);
  }
};

// A layout on this thread's font map, unhinted so that its size is the same
// at every position and angle.
std::unique_ptr<PangoObjects> layoutText(const std::string& text, const Font& font) {
  auto objects = std::make_unique<PangoObjects>();
  objects->context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(objects->context, options);
  cairo_font_options_destroy(options);
  // Without this, Pango rounds glyph positions to whole pixels and the text's width drifts from
  // its unhinted advance.
  pango_context_set_round_glyph_positions(objects->context, FALSE);

  objects->layout = pango_layout_new(objects->context);
  const ResolvedFont resolved = resolve(font);
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, resolved.family.c_str());
  pango_font_description_set_weight(description, static_cast<PangoWeight>(resolved.weight));
  pango_font_description_set_style(description, resolved.style);
  // A size that is not finite becomes 0, and a huge one is capped at 10000 pixels.
  const double size = std::isfinite(font.pixelSize) ? std::clamp(font.pixelSize, 0.0, 10000.0) : 0.0;
  // An absolute size is in device units rather than points, so no screen resolution enters: 12
  // pixels become 12 × 1024 = 12288.
  pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
  pango_layout_set_font_description(objects->layout, description);
  pango_font_description_free(description);

  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  // Line breaks in the text do not start a new paragraph, which keeps it on one line.
  pango_layout_set_single_paragraph_mode(objects->layout, TRUE);
  pango_layout_set_text(objects->layout, valid, -1);
  g_free(valid);
  pango_layout_get_extents(objects->layout, nullptr, &objects->logical);
  return objects;
}

// The box around the points, widened by pad on each side: (10, 20) and (30, 20) with pad 2 give x
// 8, y 18, width 24, height 4. The pad is what keeps a level or upright line from having an empty
// box. No points at all leave the limits inverted and give an empty rectangle.
Rect boundsOf(const std::vector<Point>& points, double pad) {
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const Point& p : points) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  if (!(x1 >= x0) || !(y1 >= y0) || !std::isfinite(pad)) return {0, 0, 0, 0};
  return {x0 - pad, y0 - pad, x1 - x0 + 2 * pad, y1 - y0 + 2 * pad};
}

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Paints black over one pixel at the given coverage, 0 to 255. Colours shrink towards 0 and alpha
// grows towards the maximum by the same factor, which is right for premultiplied colour. With
// coverage 51 the factor is 0.8, so an 8-bit colour of 200 becomes 160 and an alpha of 100 becomes
// 255 − 155 × 0.8 = 131.
template <typename T>
void darken(T* p, int channels, bool alpha, unsigned coverage, double maximum) {
  const double keep = (255.0 - coverage) / 255.0;
  const int colours = alpha ? channels - 1 : channels;
  for (int c = 0; c < colours; ++c) p[c] = static_cast<T>(std::lround(p[c] * keep));
  if (alpha) p[colours] = static_cast<T>(std::lround(maximum - (maximum - p[colours]) * keep));
}

}  // namespace

// One recorded mark. Its bounds are in raster coordinates, y up, and decide whether it is drawn at
// all, so they must cover all its ink, antialiased edges included.
struct Overlay::Item {
  // Holds either a rectangle or a list of segments, depending on which method added it.
  struct Stroke {
    std::vector<std::pair<Point, Point>> segments;
    std::optional<Rect> rect;
    double lineWidth = 1;
  };
  struct Text {
    std::string text;
    Font font;
    Point at;
    AffineTransform placement;
    // The line height measured when the text was added; drawing needs it to find the top edge of
    // the box.
    double height = 0;
  };
  std::variant<Stroke, Text> what;
  Rect bounds;
};

Overlay::Overlay(int width, int height) : width_(std::max(0, width)), height_(std::max(0, height)) {}
// The destructor and the moves are defined here because the vector of items needs the complete
// Item type, which the header only declares.
Overlay::~Overlay() = default;
Overlay::Overlay(Overlay&&) noexcept = default;
Overlay& Overlay::operator=(Overlay&&) noexcept = default;

// Ignores infinite or non-finite rectangles and line widths that are not positive. Ink reaches
// half a line width beyond the edges, so a pad of the full width plus 1 also covers antialiasing.
void Overlay::strokeRect(const Rect& rect, double lineWidth) {
  const Rect r = rect.standardized();
  if (r.isInfinite() || !(lineWidth > 0) || !std::isfinite(lineWidth) || !finite({r.x, r.y}) ||
      !finite({r.width, r.height}))
    return;
  items_.push_back({Item::Stroke{{}, r, lineWidth}, boundsOf({{r.minX(), r.minY()}, {r.maxX(), r.maxY()}}, lineWidth + 1)});
}

void Overlay::strokeSegments(const std::vector<std::pair<Point, Point>>& segments, double lineWidth) {
  if (!(lineWidth > 0) || !std::isfinite(lineWidth)) return;
  std::vector<Point> points;
  std::vector<std::pair<Point, Point>> kept;
  for (const auto& [a, b] : segments) {
    // A pair with a bad coordinate is dropped alone; the other pairs are still drawn.
    if (!finite(a) || !finite(b)) continue;
    kept.emplace_back(a, b);
    points.push_back(a);
    points.push_back(b);
  }
  if (kept.empty()) return;
  items_.push_back({Item::Stroke{std::move(kept), std::nullopt, lineWidth}, boundsOf(points, lineWidth + 1)});
}

void Overlay::drawText(const std::string& text, const Font& font, Point at, const AffineTransform& placement) {
  if (text.empty() || !(font.pixelSize > 0) || !finite(at)) return;
  // Measured now because the bounds need the size. All four corners are mapped, since a turned or
  // mirrored placement can make any of them the extreme one.
  const TextExtent extent = measureText(text, font);
  const Point corners[] = {at, {at.x + extent.width, at.y}, {at.x, at.y + extent.height},
                           {at.x + extent.width, at.y + extent.height}};
  std::vector<Point> mapped;
  for (const Point& p : corners) mapped.push_back(placement.apply(p));
  // Ink may reach past the logical box (accents, descenders of thin faces).
  const Rect bounds = boundsOf(mapped, extent.height / 2 + 2);
  if (bounds.isEmpty()) return;
  items_.push_back({Item::Text{text, font, at, placement, extent.height}, bounds});
}

bool Overlay::isEmpty() const { return items_.empty(); }

// The union of the items' bounds, cut to the raster; empty when there are no items or they all lie
// outside.
Rect Overlay::bounds() const {
  Rect all{0, 0, 0, 0};
  for (const Item& item : items_) all = all.united(item.bounds);
  return all.intersection({0, 0, double(width_), double(height_)});
}

// Finds the items that cross the strip and the whole-pixel area they touch in it. Rows count
// downwards while item coordinates go up: in a raster 100 high, a strip of 10 rows from row 20
// covers y 70 to 80.
void Overlay::drawInto(Bitmap& strip, int firstRow) const {
  if (items_.empty() || strip.width <= 0 || strip.height <= 0) return;
  // The strip in raster coordinates, y up.
  const Rect stripRect{0, double(height_ - firstRow - strip.height), double(std::min(width_, strip.width)),
                       double(strip.height)};
  std::vector<const Item*> crossing;
  Rect area{0, 0, 0, 0};
  for (const Item& item : items_) {
    const Rect hit = item.bounds.intersection(stripRect);
    if (hit.isEmpty()) continue;
    crossing.push_back(&item);
    area = area.united(hit);
  }
  if (crossing.empty()) return;
  // Rounding outwards gives the surface whole pixels; the second intersection keeps that area
  // inside the strip's columns and rows.
  area = area.integral().intersection(stripRect);
  if (area.isEmpty()) return;
  // Cairo's surfaces end at 32767 pixels; wide rolls are drawn in pieces.
  constexpr int piece = 16384;
  // An area 40000 pixels wide is drawn as pieces of 16384, 16384 and 7232.
  for (double x = area.minX(); x < area.maxX(); x += piece) {
    const Rect part{x, area.y, std::min<double>(piece, area.maxX() - x), area.height};
    std::vector<const Item*> inPart;
    for (const Item* item : crossing)
      if (!item->bounds.intersection(part).isEmpty()) inPart.push_back(item);
    if (!inPart.empty()) drawArea(strip, firstRow, part, inPart);
  }
}

// Draws the given items into a mask the size of the area, then applies the mask to the strip. The
// area must have whole-number edges and lie within the strip's width, because columns are not
// checked again when pixels are written.
void Overlay::drawArea(Bitmap& strip, int firstRow, const Rect& area, const std::vector<const Item*>& crossing) const {
  const int x0 = static_cast<int>(area.minX()), w = static_cast<int>(area.width), h = static_cast<int>(area.height);
  const int top = height_ - static_cast<int>(area.maxY());  // raster row of the surface's first row

  // Every mark is opaque black, so coverage alone is enough and one byte per pixel holds it.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return;
  }
  cairo_t* cr = cairo_create(surface);
  cairo_matrix_t toSurface;
  // Maps raster coordinates, y up, to surface pixels, y down: x loses x0, and y becomes height_ −
  // top − y. With height 100 and top 20, y 80 falls on surface row 0 and y 70 on 10.
  cairo_matrix_init(&toSurface, 1, 0, 0, -1, -x0, height_ - top);
  cairo_set_matrix(cr, &toSurface);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  for (const Item* item : crossing) {
    if (const auto* stroke = std::get_if<Item::Stroke>(&item->what)) {
      cairo_new_path(cr);
      if (stroke->rect) cairo_rectangle(cr, stroke->rect->x, stroke->rect->y, stroke->rect->width, stroke->rect->height);
      for (const auto& [a, b] : stroke->segments) {
        cairo_move_to(cr, a.x, a.y);
        cairo_line_to(cr, b.x, b.y);
      }
      cairo_set_line_width(cr, stroke->lineWidth);
      cairo_stroke(cr);
    } else {
      const auto& text = std::get<Item::Text>(item->what);
      // Laid out again on the drawing thread, since Pango's default font map belongs to a thread.
      const auto laid = layoutText(text.text, text.font);
      cairo_save(cr);
      const AffineTransform& m = text.placement;
      cairo_matrix_t placement;
      cairo_matrix_init(&placement, m.a, m.b, m.c, m.d, m.tx, m.ty);
      cairo_transform(cr, &placement);
      // Upright text in a y-up frame: the logical box's top edge at at.y + height.
      cairo_translate(cr, text.at.x, text.at.y + text.height);
      // Pango draws with y down, so the axis is flipped back here; otherwise the glyphs would
      // stand on their heads.
      cairo_scale(cr, 1, -1);
      cairo_translate(cr, -double(laid->logical.x) / PANGO_SCALE, -double(laid->logical.y) / PANGO_SCALE);
      // The transformation has changed since the layout was made, and Pango must be told before it
      // draws.
      pango_cairo_update_layout(cr, laid->layout);
      pango_cairo_show_layout(cr, laid->layout);
      cairo_restore(cr);
    }
  }
  cairo_destroy(cr);
  // Cairo may still hold pending drawing; the flush must come before the bytes are read directly.
  cairo_surface_flush(surface);

  const unsigned char* coverage = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const int channels = channelCount(strip.format);
  const bool alpha = hasAlpha(strip.format);
  const std::size_t pixelBytes = bytesPerPixel(strip.format);
  for (int y = 0; y < h; ++y) {
    const int row = top + y - firstRow;
    if (row < 0 || row >= strip.height) continue;
    // Mask rows are padded to Cairo's stride, so a row starts at y × stride and not y × w.
    const unsigned char* c = coverage + static_cast<std::ptrdiff_t>(y) * stride;
    std::uint8_t* out = strip.row(row) + pixelBytes * static_cast<std::size_t>(x0);
    for (int x = 0; x < w; ++x, out += pixelBytes) {
      if (!c[x]) continue;
      switch (bytesPerComponent(strip.format)) {
        case 1: darken(out, channels, alpha, c[x], 255.0); break;
        case 2: {
          std::uint16_t v[4];
          // Copied through an aligned local array, as the strip is addressed as plain bytes. Four
          // components are the most a format has.
          std::memcpy(v, out, pixelBytes);
          darken(v, channels, alpha, c[x], 65535.0);
          std::memcpy(out, v, pixelBytes);
          break;
        }
        default: {
          float v[4];
          std::memcpy(v, out, pixelBytes);
          // Floating-point pixels always have four components with alpha last and 1 as full.
          // Nothing is rounded or clamped, so colours above 1 keep their excess in proportion.
          const float keep = (255.0f - c[x]) / 255.0f;
          for (int k = 0; k < channels - 1; ++k) v[k] *= keep;
          v[channels - 1] = 1.0f - (1.0f - v[channels - 1]) * keep;
          std::memcpy(out, v, pixelBytes);
        }
      }
    }
  }
  cairo_surface_destroy(surface);
}

TextExtent measureText(const std::string& text, const Font& font) {
  const auto laid = layoutText(text, font);
  return {double(laid->logical.width) / PANGO_SCALE, double(laid->logical.height) / PANGO_SCALE};
}

}  // namespace platform
