#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "service/AccountServiceClient.h"
#include "soap/Errors.h"
#include "system/Task.h"

// Collects the completions of one operation's event.
template <class Args>
class Completions {
 public:
  Completions()
      : handler(MakeCompletedHandler<Args>(
            [this](AccountServiceClient& sender, const std::shared_ptr<const Args>& args) {
              std::lock_guard lock(mutex_);
              senders_.push_back(&sender);
              args_.push_back(args);
              changed_.notify_all();
            })) {}

  // The first completion; fails the test (nullptr) when none arrives in time.
  std::shared_ptr<const Args> Wait(size_t count = 1,
                                   std::chrono::seconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, limit, [&] { return args_.size() >= count; })) return nullptr;
    return args_.front();
  }

  // Completion number i (from 0); fails the test (nullptr) when it does not arrive in time.
  std::shared_ptr<const Args> At(size_t i, std::chrono::seconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, limit, [&] { return args_.size() > i; })) return nullptr;
    return args_[i];
  }

  // How many completions arrived once every pool thread is idle again.
  size_t CountWhenSettled() {
    sys::ThreadPool::Instance().WaitIdleFor(std::chrono::seconds(20));
    std::lock_guard lock(mutex_);
    return args_.size();
  }

  AccountServiceClient* Sender(size_t i) {
    std::lock_guard lock(mutex_);
    return senders_.at(i);
  }

  CompletedEventHandler<Args> handler;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::shared_ptr<const Args>> args_;
  std::vector<AccountServiceClient*> senders_;
};

inline constexpr const char* kServiceNamespace = "http://schemas.fieldapp.example/2014/account";

// A reply envelope of an operation whose response element holds `inner`.
inline std::string ReplyEnvelope(const std::string& operation, const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope "
         "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"><s:Body><" +
         operation + "Response xmlns=\"" + kServiceNamespace + "\">" + inner + "</" + operation +
         "Response></s:Body></s:Envelope>";
}

inline std::string FaultEnvelope(const std::string& text) {
  return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
         "<faultcode>s:Server</faultcode><faultstring>" +
         text + "</faultstring></s:Fault></s:Body></s:Envelope>";
}

// The message of a completion's error.
inline std::string ErrorText(const soap::AsyncCompletedEventArgs& args) {
  return soap::MessageOf(args.Error());
}
