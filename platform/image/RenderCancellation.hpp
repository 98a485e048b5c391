#pragma once
#include <memory>
#include <mutex>

namespace platform {

// The token that stops a running render. The code that starts a render
// publishes the token on the rendering thread; every strip render on that
// thread checks it, so no cancellation argument travels through the calls.
// Another thread may cancel at any time; the render stops within the strip
// it is on.
class RenderCancellation {
 public:
  // The thread-dictionary key the token is published under.
  static constexpr const char* threadKey = "com.marlecourt.vln.renderCancellation";

  void cancel();
  bool isCancelled() const;

  // The token published for the calling thread, or null.
  static std::shared_ptr<RenderCancellation> current();
  // Publishes `token` for the calling thread and returns the one it replaces,
  // which the caller hands to restore() when its render is over.
  static std::shared_ptr<RenderCancellation> publish(std::shared_ptr<RenderCancellation> token);
  static void restore(std::shared_ptr<RenderCancellation> previous);

 private:
  mutable std::mutex lock_;
  bool cancelled_ = false;
};

}  // namespace platform
