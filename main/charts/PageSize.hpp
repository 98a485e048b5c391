#pragma once
#include <string>
#include <vector>

namespace tool {

// A paper size chart sheets can be planned on, portrait, in millimetres.
struct PageSize {
  std::string name;
  double widthMM;
  double heightMM;

  bool operator==(const PageSize&) const = default;

  PageSize rotated() const { return {name + " landscape", heightMM, widthMM}; }

  static const PageSize& tabloid();
  static const PageSize& superB();
  static const PageSize& letter();
  static const PageSize& legal();
  static const PageSize& a4();
  static const PageSize& a3();
  // Offered for instrument sheets: tabloid, Super B, letter.
  static const std::vector<PageSize>& offered();
  static const std::vector<PageSize>& all();
};

}  // namespace tool
