#pragma once
#include <utility>

namespace tool {

// Discards everything written to standard output (descriptor 1, C stdio and
// std::cout alike) while it lives; the measurement readers print diagnostics
// there that must not mix with the tool's own output. Standard error stays.
// When /dev/null cannot be opened or descriptor 1 cannot be duplicated,
// nothing is silenced and the command goes on.
class StandardOutputSilencer {
 public:
  StandardOutputSilencer();
  ~StandardOutputSilencer();
  StandardOutputSilencer(const StandardOutputSilencer&) = delete;
  StandardOutputSilencer& operator=(const StandardOutputSilencer&) = delete;

  bool isSilencing() const { return savedDescriptor_ >= 0; }

 private:
  int savedDescriptor_ = -1;
  int nullDescriptor_ = -1;
};

// Runs body with standard output silenced and hands back its result or error;
// standard output is restored in both cases.
template <typename Body>
auto withQuietStandardOutput(Body&& body) -> decltype(body()) {
  StandardOutputSilencer silencer;
  return std::forward<Body>(body)();
}

}  // namespace tool
