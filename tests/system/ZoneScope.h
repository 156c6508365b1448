#pragma once

#include <unicode/timezone.h>

#include <memory>

// Pins the process time zone for the test and puts the previous one back.
class ZoneScope {
 public:
  explicit ZoneScope(const char* id) : previous_(icu::TimeZone::createDefault()) {
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(id));
  }
  ~ZoneScope() { icu::TimeZone::adoptDefault(previous_.release()); }

 private:
  std::unique_ptr<icu::TimeZone> previous_;
};
