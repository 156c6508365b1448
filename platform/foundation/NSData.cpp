/*
 * Builds immutable byte buffers from a copy of the caller's memory or from a blocking HTTP
 * download, where a thrown std::exception becomes a null pointer.
 */
#include "foundation/NSData.h"

#include <cstring>

#include "foundation/HttpClient.h"
#include "foundation/NSURL.h"

std::shared_ptr<NSData> NSData::dataWithBytes(const void* bytes, std::size_t length) {
  std::vector<std::uint8_t> copy(length);
  // An empty input skips memcpy, which may not be given a null pointer even for zero bytes.
  if (length > 0) std::memcpy(copy.data(), bytes, length);
  return std::make_shared<NSData>(std::move(copy));
}

std::shared_ptr<NSData> NSData::dataWithContentsOfURL(const NSURL& url) {
  try {
    return std::make_shared<NSData>(fdn::HttpClient::GetBytes(url.absoluteString()));
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::shared_ptr<NSData> NSData::dataWithContentsOfURL(const std::shared_ptr<NSURL>& url) {
  if (!url) return nullptr;
  return dataWithContentsOfURL(*url);
}
