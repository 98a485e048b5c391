#pragma once
#include "main/CommandLine.hpp"

#include <sstream>
#include <string>
#include <vector>

namespace tool::testing {

// One in-process run of the tool: what it printed and how it ended.
struct CommandRun {
  int status = 0;
  std::string out;
  std::string err;
};

inline CommandRun runTool(const std::vector<std::string>& words) {
  std::ostringstream out, err;
  CommandRun run;
  run.status = CommandLine::run(words, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

}  // namespace tool::testing
