/*
 * Keeps the paper sizes in one table, built on first use, and returns references into it.
 */
#include "main/charts/PageSize.hpp"

namespace tool {

const std::vector<PageSize>& PageSize::all() {
  static const std::vector<PageSize> sizes = {
      {"Tabloid", 279.4, 431.8}, {"Super B / A3+", 330.2, 482.6}, {"Letter", 215.9, 279.4},
      {"Legal", 215.9, 355.6},   {"A4", 210.0, 297.0},            {"A3", 297.0, 420.0},
  };
  return sizes;
}

// Indexes depend on the row order above.
const PageSize& PageSize::tabloid() { return all()[0]; }
const PageSize& PageSize::superB() { return all()[1]; }
const PageSize& PageSize::letter() { return all()[2]; }
const PageSize& PageSize::legal() { return all()[3]; }
const PageSize& PageSize::a4() { return all()[4]; }
const PageSize& PageSize::a3() { return all()[5]; }

const std::vector<PageSize>& PageSize::offered() {
  // Holds copies of the table entries: they compare equal to the originals but have other
  // addresses.
  static const std::vector<PageSize> sizes = {tabloid(), superB(), letter()};
  return sizes;
}

}  // namespace tool
