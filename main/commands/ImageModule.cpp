#include "main/commands/ImageModule.hpp"

#include "main/commands/ImageCommands.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace tool {
namespace {

using Entry = Command* (*)(const char* name);

// Where the module is looked for, in order: beside the executable, then in
// the library folder of an installed layout.
std::vector<std::filesystem::path> imageModuleCandidates(const std::filesystem::path& executable) {
  const auto folder = executable.parent_path();
  return {folder / "sorvane-lr-images.so", (folder / ".." / "lib" / "velinor" / "sorvane-lr-images.so").lexically_normal()};
}

struct Loaded {
  Entry entry = nullptr;
  std::string problem;
};

Loaded openModule() {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {nullptr, "could not find the image reader: " + error.message()};
  std::string problem;
  for (const auto& candidate : imageModuleCandidates(executable)) {
    std::error_code missing;
    if (!std::filesystem::exists(candidate, missing)) {
      if (problem.empty()) problem = "the image reader " + candidate.string() + " is missing";
      continue;
    }
    // Local binding: the module keeps its own copies of the libraries it was
    // linked with, and nothing it defines can stand in for the tool's.
    void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* reason = ::dlerror();
      return {nullptr, "could not load the image reader " + candidate.string() + ": " + (reason ? reason : "")};
    }
    if (void* symbol = ::dlsym(handle, imageModuleEntry)) return {reinterpret_cast<Entry>(symbol), {}};
    return {nullptr, "the image reader " + candidate.string() + " does not offer " + imageModuleEntry};
  }
  return {nullptr, problem};
}

}  // namespace

std::unique_ptr<Command> loadImageCommand(const std::string& name) {
  static const Loaded loaded = openModule();
  if (!loaded.entry) return makeFailingCommand(loaded.problem);
  return std::unique_ptr<Command>(loaded.entry(name.c_str()));
}

}  // namespace tool
