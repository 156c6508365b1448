/*
 * Keeps a mutex-guarded list of observers and delivers each post to a snapshot of those that
 * match. Posting copies the shared pointers under the lock and calls the handlers after releasing
 * it, so the list may change during delivery. The atomic flag on an observer lets a removal reach
 * snapshots already taken.
 */
#include "foundation/NSNotificationCenter.h"

#include <atomic>

struct NSNotificationCenter::Observer {
  ObserverToken token;
  std::string name;
  const void* sender;
  Handler handler;
  std::atomic<bool> removed{false};

  bool Matches(std::string_view postedName, const void* postedSender) const {
    return (name.empty() || name == postedName) && (sender == nullptr || sender == postedSender);
  }
};

NSNotificationCenter& NSNotificationCenter::defaultCenter() {
  // Not deleted at exit, so code that runs during static destruction still finds a live center.
  static NSNotificationCenter* center = new NSNotificationCenter();
  return *center;
}

NSNotificationCenter::ObserverToken NSNotificationCenter::addObserver(std::string name,
                                                                      const void* sender,
                                                                      Handler handler) {
  auto observer = std::make_shared<Observer>();
  observer->name = std::move(name);
  observer->sender = sender;
  observer->handler = std::move(handler);
  std::lock_guard lock(mutex_);
  observer->token = nextToken_++;
  observers_.push_back(observer);
  return observer->token;
}

void NSNotificationCenter::removeObserver(ObserverToken token) {
  std::lock_guard lock(mutex_);
  for (auto it = observers_.begin(); it != observers_.end(); ++it) {
    if ((*it)->token == token) {
      (*it)->removed = true;
      // A post under way may share this observer, which then lives until that post drops its
      // snapshot.
      observers_.erase(it);
      return;
    }
  }
}

void NSNotificationCenter::postNotificationName(std::string_view name, const void* sender) {
  std::vector<std::shared_ptr<Observer>> matching;
  {
    std::lock_guard lock(mutex_);
    for (const auto& observer : observers_) {
      if (observer->Matches(name, sender)) matching.push_back(observer);
    }
  }
  // Handlers run unlocked, so they may add and remove observers or post again.
  NSNotification notification{std::string(name), sender};
  for (const auto& observer : matching) {
    if (!observer->removed) observer->handler(notification);
  }
}
