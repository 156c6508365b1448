#pragma once

#include <algorithm>
#include <memory>

#include "foundation/MainLoop.h"

// Whether anything holds the main loop: a timer due every 0.1 s notes the longest time between
// two of its runs on the loop's clock (a real one, for this to mean anything). Its state outlives
// the watch, so a tick still queued when the watch ends finds it and stops.
class LoopGapWatch {
 public:
  static constexpr double kInterval = 0.1;

  LoopGapWatch() : state_(std::make_shared<State>()) {
    state_->last = fdn::MainLoop::Main().Now();
    Schedule(state_);
  }
  ~LoopGapWatch() { Stop(); }
  LoopGapWatch(const LoopGapWatch&) = delete;
  LoopGapWatch& operator=(const LoopGapWatch&) = delete;

  void Stop() { state_->ticking = false; }
  double LongestGap() const { return state_->longest; }

 private:
  struct State {
    double last = 0;
    double longest = 0;
    bool ticking = true;
  };
  static void Schedule(const std::shared_ptr<State>& state) {
    fdn::MainLoop::Main().ScheduleAfter(kInterval, [state] {
      if (!state->ticking) return;
      const double now = fdn::MainLoop::Main().Now();
      state->longest = std::max(state->longest, now - state->last);
      state->last = now;
      Schedule(state);
    });
  }

  std::shared_ptr<State> state_;
};
