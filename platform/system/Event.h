#pragma once

#include <atomic>
#include <cassert>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace sys {

namespace detail {

// A slot holding an immutable, reference-counted value that any thread may read or replace
// without locks. The slot's word packs the node's address (low 48 bits) with the number of
// readers that have pinned the node through the slot but not yet settled (high 16 bits). A
// reader pins with one fetch_add, which keeps the node alive, takes a reference of its own and
// then gives the pin back; a writer that replaces the node turns outstanding pins into node
// references, which their readers drop instead. (Split reference counting; libstdc++ 12's
// atomic<shared_ptr> is avoided because its load() releases its internal lock without ordering.)
// Called by a writer right after it has published a new node; tests pass one that sleeps, to
// hold writers where a preemption would hurt.
struct NoPause {
  static void AfterPublish() {}
};

template <class T, class Pause = NoPause>
class SharedSlot {
 public:
  struct Node {
    explicit Node(T v) : value(std::move(v)) {}
    std::atomic<int64_t> refs{1};  // the slot's own reference
    const T value;
  };

  // A strong reference to a node (or to nothing).
  class Ref {
   public:
    Ref() = default;
    explicit Ref(Node* node) : node_(node) {}
    Ref(Ref&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
    Ref& operator=(Ref&& other) noexcept {
      std::swap(node_, other.node_);
      return *this;
    }
    ~Ref() { Release(node_); }
    Node* node() const { return node_; }
    const T* operator->() const { return &node_->value; }
    const T& operator*() const { return node_->value; }
    explicit operator bool() const { return node_ != nullptr; }

   private:
    Node* node_ = nullptr;
  };

  SharedSlot() = default;
  SharedSlot(const SharedSlot&) = delete;
  SharedSlot& operator=(const SharedSlot&) = delete;
  ~SharedSlot() { Release(AddressOf(word_.load())); }

  Ref Acquire() const {
    uint64_t pinned = word_.fetch_add(OnePin);
    Node* node = AddressOf(pinned);
    if (node) node->refs.fetch_add(1);
    Unpin(node);
    return Ref(node);
  }

  bool IsEmpty() const { return AddressOf(word_.load()) == nullptr; }

  // Installs `desired` (nullptr empties the slot) when the slot still holds `expected`, which
  // the caller keeps a Ref to. On success the slot owns `desired`; on failure the caller does.
  bool CompareExchange(Node* expected, Node* desired) {
    assert((reinterpret_cast<uintptr_t>(desired) & ~AddressMask) == 0);
    uint64_t current = word_.load();
    for (;;) {
      if (AddressOf(current) != expected) return false;
      // Pins taken through the slot become node references. They are counted before the
      // exchange is published: a pinned reader that sees the new word drops its pin's
      // reference at once, and two of them doing so before a late conversion would free
      // the node while we still hold it.
      const auto pins = static_cast<int64_t>(current >> PinShift);
      if (expected && pins > 0) expected->refs.fetch_add(pins);
      if (word_.compare_exchange_weak(current, reinterpret_cast<uintptr_t>(desired))) {
        Pause::AfterPublish();
        // The slot's own reference goes; ours keeps the node alive meanwhile.
        if (expected) expected->refs.fetch_sub(1);
        return true;
      }
      // Not published (another pin, a spurious failure or a new node): take them back.
      if (expected && pins > 0) expected->refs.fetch_sub(pins);
    }
  }

 private:
  static constexpr int PinShift = 48;
  static constexpr uint64_t OnePin = uint64_t{1} << PinShift;
  static constexpr uint64_t AddressMask = OnePin - 1;
  static_assert(sizeof(void*) == 8, "the slot packs a 48-bit address with a pin count");

  static Node* AddressOf(uint64_t word) { return reinterpret_cast<Node*>(word & AddressMask); }

  static void Release(Node* node) {
    if (node && node->refs.fetch_sub(1) == 1) delete node;
  }

  void Unpin(Node* node) const {
    uint64_t current = word_.load();
    for (;;) {
      // A writer replaced the node and turned our pin into a reference: drop that one.
      // (The node cannot come back into the slot while we hold it; writers install new nodes.)
      if (AddressOf(current) != node || (current >> PinShift) == 0) {
        if (node) node->refs.fetch_sub(1);
        return;
      }
      if (word_.compare_exchange_weak(current, current - OnePin)) return;
    }
  }

  mutable std::atomic<uint64_t> word_{0};
};

}  // namespace detail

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

  static Handler MakeHandler(Function fn) {
    return std::make_shared<const Function>(std::move(fn));
  }

  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Add(Handler handler) {
    if (!handler) return;
    for (;;) {
      auto current = handlers_.Acquire();
      List next = current ? *current : List{};
      next.push_back(handler);
      auto node = std::make_unique<Node>(std::move(next));
      if (handlers_.CompareExchange(current.node(), node.get())) {
        node.release();
        return;
      }
    }
  }

  // Returns whether the handler was found.
  bool Remove(const Handler& handler) {
    for (;;) {
      auto current = handlers_.Acquire();
      if (!current) return false;
      auto found = LastOccurrence(*current, handler);
      if (found < 0) return false;
      std::unique_ptr<Node> node;
      if (current->size() > 1) {
        List next = *current;
        next.erase(next.begin() + found);
        node = std::make_unique<Node>(std::move(next));
      }
      if (handlers_.CompareExchange(current.node(), node.get())) {
        node.release();
        return true;
      }
    }
  }

  void Raise(Args... args) const {
    auto snapshot = handlers_.Acquire();
    if (!snapshot) return;
    for (const auto& handler : *snapshot) (*handler)(args...);
  }

  bool HasHandlers() const { return !handlers_.IsEmpty(); }

 private:
  using List = std::vector<Handler>;
  using Node = typename detail::SharedSlot<List>::Node;

  static std::ptrdiff_t LastOccurrence(const List& list, const Handler& handler) {
    for (auto i = static_cast<std::ptrdiff_t>(list.size()) - 1; i >= 0; --i) {
      if (list[static_cast<size_t>(i)] == handler) return i;
    }
    return -1;
  }

  // Empty while there are no handlers.
  detail::SharedSlot<List> handlers_;
};

}  // namespace sys
