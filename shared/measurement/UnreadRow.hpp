#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace shared {

// A data row a reader left out, so that its caller can tell the user which
// rows of the file it did not read and why.
struct UnreadRow {
  enum class Why { tooShort, notANumber };
  // In the file, counted from 1.
  std::size_t line = 0;
  // The patch as the file names it (SAMPLE_ID, else its name); empty when
  // the file names none.
  std::string patch;
  Why why = Why::tooShort;
  // notANumber: the column ("L*", "density") and its text as written.
  std::string column;
  std::string text;
  // tooShort: the columns the row has (0 for an empty line) and those the
  // reading needs.
  std::size_t columns = 0;
  std::size_t needed = 0;
  // No other reading keeps this row's step (or its step cannot be told), so
  // reading on without it would move every later step.
  bool stepLost = false;

  // "line 30 (patch 12): L* "nan" is not a finite number".
  std::string description() const;
  // The first `most` descriptions joined by `separator`, then how many more.
  static std::string describe(const std::vector<UnreadRow>& rows, std::size_t most, const std::string& separator);
};

}  // namespace shared
