#pragma once

#include "service/AccountServiceClient.h"
#include "soap/Errors.h"
#include "system/Task.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

// Collects the completions of one operation's event.
template <class Args>
class Completions {
public:
    Completions()
        : handler(MakeCompletedHandler<Args>([this](AccountServiceClient& sender, const std::shared_ptr<const Args>& args) {
              std::lock_guard lock(m_mutex);
              m_senders.push_back(&sender);
              m_args.push_back(args);
              m_changed.notify_all();
          }))
    {
    }

    // The first completion; fails the test (nullptr) when none arrives in time.
    std::shared_ptr<const Args> Wait(size_t count = 1, std::chrono::seconds limit = std::chrono::seconds(20))
    {
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait_for(lock, limit, [&] { return m_args.size() >= count; }))
            return nullptr;
        return m_args.front();
    }

    // Completion number i (from 0); fails the test (nullptr) when it does not arrive in time.
    std::shared_ptr<const Args> At(size_t i, std::chrono::seconds limit = std::chrono::seconds(20))
    {
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait_for(lock, limit, [&] { return m_args.size() > i; }))
            return nullptr;
        return m_args[i];
    }

    // How many completions arrived once every pool thread is idle again.
    size_t CountWhenSettled()
    {
        sys::ThreadPool::Instance().WaitIdleFor(std::chrono::seconds(20));
        std::lock_guard lock(m_mutex);
        return m_args.size();
    }

    AccountServiceClient* Sender(size_t i)
    {
        std::lock_guard lock(m_mutex);
        return m_senders.at(i);
    }

    CompletedEventHandler<Args> handler;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::shared_ptr<const Args>> m_args;
    std::vector<AccountServiceClient*> m_senders;
};

inline constexpr const char* kServiceNamespace = "http://schemas.fieldapp.example/2014/account";

// A reply envelope of an operation whose response element holds `inner`.
inline std::string ReplyEnvelope(const std::string& operation, const std::string& inner)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"><s:Body><" +
           operation + "Response xmlns=\"" + kServiceNamespace + "\">" + inner + "</" + operation +
           "Response></s:Body></s:Envelope>";
}

inline std::string FaultEnvelope(const std::string& text)
{
    return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
           "<faultcode>s:Server</faultcode><faultstring>" + text + "</faultstring></s:Fault></s:Body></s:Envelope>";
}

// The message of a completion's error.
inline std::string ErrorText(const soap::AsyncCompletedEventArgs& args)
{
    return soap::MessageOf(args.Error());
}
