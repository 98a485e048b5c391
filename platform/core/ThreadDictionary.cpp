/*
 * Gives each thread its own map of values under string keys, so calls need no lock and a value set
 * on one thread cannot be read from another.
 */
#include "platform/core/ThreadDictionary.hpp"

#include <unordered_map>

namespace platform {
namespace {

std::unordered_map<std::string, std::any>& entries() {
  thread_local std::unordered_map<std::string, std::any> values;
  return values;
}

}  // namespace

void ThreadDictionary::set(const std::string& key, std::any value) {
  if (!value.has_value()) {
    entries().erase(key);
    return;
  }
  entries()[key] = std::move(value);
}

std::any ThreadDictionary::get(const std::string& key) {
  auto& values = entries();
  auto found = values.find(key);
  // Copies the std::any, so later changes to the map leave it alone.
  return found == values.end() ? std::any() : found->second;
}

void ThreadDictionary::remove(const std::string& key) { entries().erase(key); }

}  // namespace platform
