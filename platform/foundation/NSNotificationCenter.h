#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct NSNotification {
  std::string name;
  // The sender that posted it; only compared, never dereferenced here.
  const void* object = nullptr;
};

// Observers by notification name and sender. Handlers run synchronously on the posting thread, in
// the order they were added. Any thread may add, remove and post; a post that starts after
// removeObserver has returned does not call the removed observer, and neither does a post already
// under way that has not reached it yet.
class NSNotificationCenter {
 public:
  using Handler = std::function<void(const NSNotification&)>;
  using ObserverToken = std::uint64_t;

  static NSNotificationCenter& defaultCenter();

  // An empty name matches every name; a null sender matches every sender.
  ObserverToken addObserver(std::string name, const void* sender, Handler handler);
  // Unknown or already removed tokens are ignored.
  void removeObserver(ObserverToken token);
  void postNotificationName(std::string_view name, const void* sender);

 private:
  struct Observer;

  std::mutex mutex_;
  std::vector<std::shared_ptr<Observer>> observers_;
  ObserverToken nextToken_ = 1;
};
