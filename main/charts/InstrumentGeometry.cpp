/*
 * Holds the table of supported instruments and hands out references into it. The table is built on
 * the first call and lives until the program ends, so the references stay valid.
 */
#include "main/charts/InstrumentGeometry.hpp"

namespace tool {

const std::vector<InstrumentGeometry>& InstrumentGeometry::all() {
  // Columns follow the field order of the struct: name, longest strip, smallest and largest patch,
  // strip end margin, lead-in, lead-out. DTP70's 30.48 lead-in, for one, overrides the planner's
  // default top margin of 12.7.
  static const std::vector<InstrumentGeometry> instruments = {
      {"i1Pro", 279.4, 8, 8, 25.4, 25.4, 9.525, 6.35, 6.35},
      {"i1Pro 2", 279.4, 8, 8, 25.4, 25.4, 9.525, 6.35, 6.35},
      {"i1Pro 3", 431.8, 8, 8, 25.4, 25.4, 12.7, 6.35, 6.35},
      {"i1Pro 3 Plus", 431.8, 16, 16, 25.4, 25.4, 12.7, 6.35, 6.35},
      {"i1Pro 3 Plus (M3)", 431.8, 20, 16, 25.4, 25.4, 12.7, 6.35, 6.35},
      {"ColorMunki", 431.8, 11.1, 25.4, 31.75, 38.1, 25.4, 6.35, 6.35},
      {"DTP70", 190.5, 7.3, 7.3, 12.7, 12.7, 12.7, 30.48, 25.4},
  };
  return instruments;
}

// These accessors go by position, so reordering the table or inserting a row means changing the
// indexes.
const InstrumentGeometry& InstrumentGeometry::i1Pro() { return all()[0]; }
const InstrumentGeometry& InstrumentGeometry::i1Pro2() { return all()[1]; }
const InstrumentGeometry& InstrumentGeometry::i1Pro3() { return all()[2]; }
const InstrumentGeometry& InstrumentGeometry::i1Pro3Plus() { return all()[3]; }
const InstrumentGeometry& InstrumentGeometry::i1Pro3PlusM3() { return all()[4]; }
const InstrumentGeometry& InstrumentGeometry::colorMunki() { return all()[5]; }
const InstrumentGeometry& InstrumentGeometry::dtp70() { return all()[6]; }

}  // namespace tool
