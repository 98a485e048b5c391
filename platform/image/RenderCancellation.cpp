/*
 * Keeps a mutex-guarded flag and hands the token that holds it around through the calling thread's
 * dictionary, where publish() swaps one in and restore() puts the earlier one back.
 */
#include "platform/image/RenderCancellation.hpp"

#include "platform/core/ThreadDictionary.hpp"

namespace platform {

void RenderCancellation::cancel() {
  std::lock_guard<std::mutex> guard(lock_);
  cancelled_ = true;
}

bool RenderCancellation::isCancelled() const {
  std::lock_guard<std::mutex> guard(lock_);
  return cancelled_;
}

std::shared_ptr<RenderCancellation> RenderCancellation::current() {
  const std::any value = ThreadDictionary::get(threadKey);
  if (const auto* token = std::any_cast<std::shared_ptr<RenderCancellation>>(&value)) return *token;
  return nullptr;
}

std::shared_ptr<RenderCancellation> RenderCancellation::publish(std::shared_ptr<RenderCancellation> token) {
  std::shared_ptr<RenderCancellation> previous = current();
  restore(std::move(token));
  return previous;
}

// A null `previous` removes the key, so the thread returns to having no token instead of storing
// an empty pointer.
void RenderCancellation::restore(std::shared_ptr<RenderCancellation> previous) {
  if (previous) {
    ThreadDictionary::set(threadKey, std::move(previous));
  } else {
    ThreadDictionary::remove(threadKey);
  }
}

}  // namespace platform
