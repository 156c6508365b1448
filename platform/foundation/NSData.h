#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class NSURL;

// An immutable run of bytes. Any thread.
class NSData {
 public:
  NSData() = default;
  explicit NSData(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  static std::shared_ptr<NSData> dataWithBytes(const void* bytes, std::size_t length);
  // Downloads the URL's bytes synchronously (an http or https GET with the default options).
  // nullptr on any failure: no URL, transport failure, time-out, or an HTTP error status.
  static std::shared_ptr<NSData> dataWithContentsOfURL(const NSURL& url);
  static std::shared_ptr<NSData> dataWithContentsOfURL(const std::shared_ptr<NSURL>& url);

  std::size_t length() const { return bytes_.size(); }
  const std::uint8_t* bytes() const { return bytes_.data(); }
  const std::vector<std::uint8_t>& data() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};
