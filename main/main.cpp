#include <iostream>
#include <string>

// Placeholder until the command line lands: prints the usage.
int main(int argc, char** argv) {
  const std::string usage =
      "usage: sorvane-lr <command> [arguments] [--options]\n";
  if (argc < 2) {
    std::cout << usage;
    return 2;
  }
  const std::string command = argv[1];
  if (command == "help" || command == "-h" || command == "--help") {
    std::cout << usage;
    return 0;
  }
  std::cout << usage;
  return 2;
}
