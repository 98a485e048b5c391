/*
 * Keeps a list of registrations and hands a posted notification to the matching ones, directly or
 * through a queue. The list and a move-only token share ownership of a registration, while queued
 * work holds only a weak reference. mutex_ guards the list and is released before an observer's
 * own lock is taken; that second lock guards the running call and the active flag. A token keeps a
 * raw pointer to its center, so the center must outlive it.
 */
#include "platform/core/NotificationCenter.hpp"

#include <algorithm>

#include "platform/core/DispatchQueue.hpp"

namespace platform {

struct NotificationCenter::Registration {
  std::string name;
  std::function<void(const Notification&)> observer;
  DispatchQueue* queue = nullptr;
  // Held while the observer runs; recursive so an observer may post again or
  // drop its own token.
  std::recursive_mutex calling;
  bool active = true;

  void deliver(const Notification& notification) {
    std::lock_guard lock(calling);
    if (active) observer(notification);
  }
};

NotificationCenter& NotificationCenter::defaultCenter() {
  // Never deleted, so a token destroyed during program exit still finds a live center.
  static NotificationCenter* center = new NotificationCenter;
  return *center;
}

NotificationCenter::ObserverToken NotificationCenter::addObserver(std::string name,
                                                                  std::function<void(const Notification&)> observer,
                                                                  DispatchQueue* queue) {
  auto registration = std::make_shared<Registration>();
  registration->name = std::move(name);
  registration->observer = std::move(observer);
  registration->queue = queue;
  {
    std::lock_guard lock(mutex_);
    registrations_.push_back(registration);
  }
  return ObserverToken(this, std::move(registration));
}

void NotificationCenter::post(const Notification& notification) {
  // A snapshot taken under mutex_ and called after its release, so an observer can register, post
  // or drop tokens without deadlocking on this non-recursive mutex. Observers added meanwhile miss
  // this notification.
  std::vector<std::shared_ptr<Registration>> matching;
  {
    std::lock_guard lock(mutex_);
    for (const auto& registration : registrations_)
      if (registration->name.empty() || registration->name == notification.name) matching.push_back(registration);
  }
  for (const auto& registration : matching) {
    if (registration->queue) {
      registration->queue->async([weak = std::weak_ptr<Registration>(registration), notification] {
        if (auto alive = weak.lock()) alive->deliver(notification);
      });
    } else {
      registration->deliver(notification);
    }
  }
}

void NotificationCenter::post(std::string name, std::any object, std::map<std::string, std::any> userInfo) {
  post(Notification{std::move(name), std::move(object), std::move(userInfo)});
}

void NotificationCenter::remove(const std::shared_ptr<Registration>& registration) {
  {
    // Waits for a call in progress on another thread; the same thread may
    // drop the token from inside its own observer.
    std::lock_guard lock(registration->calling);
    // Cleared before the erase, because a post that already copied the registration, or a queued
    // block, can still reach deliver and must find it inactive.
    registration->active = false;
  }
  std::lock_guard lock(mutex_);
  registrations_.erase(std::remove(registrations_.begin(), registrations_.end(), registration), registrations_.end());
}

NotificationCenter::ObserverToken::ObserverToken(NotificationCenter* center, std::shared_ptr<Registration> registration)
    : center_(center), registration_(std::move(registration)) {}

NotificationCenter::ObserverToken::~ObserverToken() { reset(); }

NotificationCenter::ObserverToken::ObserverToken(ObserverToken&& other) noexcept
    : center_(other.center_), registration_(std::move(other.registration_)) {
  other.center_ = nullptr;
}

NotificationCenter::ObserverToken& NotificationCenter::ObserverToken::operator=(ObserverToken&& other) noexcept {
  if (this != &other) {
    // The old observer is unregistered first; without the self-check above, this would drop the
    // very registration being moved.
    reset();
    center_ = other.center_;
    registration_ = std::move(other.registration_);
    other.center_ = nullptr;
  }
  return *this;
}

void NotificationCenter::ObserverToken::reset() {
  if (registration_ && center_) center_->remove(registration_);
  registration_.reset();
  center_ = nullptr;
}

}  // namespace platform
