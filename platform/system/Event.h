#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace sys {

// An event: handlers added and removed from any thread without locks (compare-and-swap on an
// immutable list), called in the order they were added. A handler added twice runs twice; one
// Remove takes away one occurrence, the last added. Raise calls a snapshot of the list, so
// handlers may add or remove handlers while it runs; those changes apply from the next Raise.
// A handler's identity is its shared_ptr: keep the Handler you added to remove it again.
template <class... Args>
class Event {
public:
    using Function = std::function<void(Args...)>;
    using Handler = std::shared_ptr<const Function>;

    static Handler MakeHandler(Function fn) { return std::make_shared<const Function>(std::move(fn)); }

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Add(Handler handler)
    {
        if (!handler)
            return;
        auto current = m_handlers.load();
        for (;;) {
            auto next = std::make_shared<List>(current ? *current : List{});
            next->push_back(handler);
            if (m_handlers.compare_exchange_weak(current, std::shared_ptr<const List>(std::move(next))))
                return;
        }
    }

    // Returns whether the handler was found.
    bool Remove(const Handler& handler)
    {
        auto current = m_handlers.load();
        for (;;) {
            if (!current)
                return false;
            auto found = LastOccurrence(*current, handler);
            if (found == current->rend())
                return false;
            std::shared_ptr<const List> next;
            if (current->size() > 1) {
                auto copy = std::make_shared<List>(*current);
                copy->erase(copy->begin() + (std::distance(found, current->rend()) - 1));
                next = std::move(copy);
            }
            if (m_handlers.compare_exchange_weak(current, next))
                return true;
        }
    }

    void Raise(Args... args) const
    {
        auto snapshot = m_handlers.load();
        if (!snapshot)
            return;
        for (const auto& handler : *snapshot)
            (*handler)(args...);
    }

    bool HasHandlers() const { return m_handlers.load() != nullptr; }

private:
    using List = std::vector<Handler>;

    static typename List::const_reverse_iterator LastOccurrence(const List& list, const Handler& handler)
    {
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if (*it == handler)
                return it;
        }
        return list.rend();
    }

    // nullptr while there are no handlers.
    std::atomic<std::shared_ptr<const List>> m_handlers;
};

} // namespace sys
