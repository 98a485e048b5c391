#pragma once
// Paper geometry in points (1/72 inch), origin at the paper's lower-left
// corner, y up.

namespace platform {

struct PrintSize {
  double width = 0;
  double height = 0;
  bool operator==(const PrintSize&) const = default;
};

struct PrintRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
  bool isEmpty() const { return !(width > 0) || !(height > 0); }
  PrintRect intersection(const PrintRect& other) const;
  bool operator==(const PrintRect&) const = default;
};

}  // namespace platform
