#pragma once
// Named notifications with any object and user info. Observers run on the
// posting thread, or on a queue they name. Registering returns a token; when
// the token goes, the observer is never called again, even by a delivery that
// was already queued, and a call running on another thread is waited for.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class DispatchQueue;

struct Notification {
  std::string name;
  std::any object;
  std::map<std::string, std::any> userInfo;
};

class NotificationCenter {
 public:
  struct Registration;

  // Unregisters when destroyed or reset. Move-only.
  class ObserverToken {
   public:
    ObserverToken() = default;
    ~ObserverToken();
    ObserverToken(ObserverToken&& other) noexcept;
    ObserverToken& operator=(ObserverToken&& other) noexcept;
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;
    void reset();
    explicit operator bool() const { return registration_ != nullptr; }

   private:
    friend class NotificationCenter;
    ObserverToken(NotificationCenter* center, std::shared_ptr<Registration> registration);
    NotificationCenter* center_ = nullptr;
    std::shared_ptr<Registration> registration_;
  };

  NotificationCenter() = default;
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  static NotificationCenter& defaultCenter();

  // An empty name observes every notification. With a queue, the observer is
  // called asynchronously on it; the queue must outlive the token.
  [[nodiscard]] ObserverToken addObserver(std::string name, std::function<void(const Notification&)> observer,
                                          DispatchQueue* queue = nullptr);

  // Calls the observers of the name in the order they registered.
  void post(const Notification& notification);
  void post(std::string name, std::any object = {}, std::map<std::string, std::any> userInfo = {});

 private:
  void remove(const std::shared_ptr<Registration>& registration);
  std::mutex mutex_;
  std::vector<std::shared_ptr<Registration>> registrations_;
};

}  // namespace platform
