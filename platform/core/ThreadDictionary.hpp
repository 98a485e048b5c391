#pragma once
// Values that belong to the calling thread, such as the cancellation token of
// the render running on it. Worker threads are reused between work items, so
// code that publishes a value puts the previous one back when it is done.

#include <any>
#include <string>

namespace platform {

class ThreadDictionary {
 public:
  // An empty value removes the key.
  static void set(const std::string& key, std::any value);
  // The value stored under the key on this thread; empty when there is none.
  static std::any get(const std::string& key);
  static void remove(const std::string& key);
};

}  // namespace platform
