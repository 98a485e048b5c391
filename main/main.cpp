/*
 * Hands the arguments, without the program name, to the command runner as strings and returns its
 * status, once the invocation path and image command source are set.
 */
#include <iostream>
#include <string>
#include <vector>

#include "main/CommandLine.hpp"
#include "main/commands/ImageCommands.hpp"
#include "main/commands/ImageModule.hpp"

int main(int argc, char** argv) {
  tool::CommandLine::setInvocationPath(argc > 0 && argv[0] ? argv[0] : "sorvane-lr");
  tool::setImageCommandSource(tool::loadImageCommand);
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  int status = tool::CommandLine::run(words, std::cout, std::cerr);
  std::cout.flush();
  return status;
}
