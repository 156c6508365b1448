#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <tuple>

#include "service/AccountServiceContract.h"
#include "soap/Channel.h"

// What one reply of the account service may hold, by operation and request: the bytes it may
// take on the wire and the records any one of its arrays may carry. The channel sets them on
// every call, so a reply past them fails the call as too large before it is held or parsed whole.
struct AccountReplyLimits {
  // Any reply but a statement chunk. The largest the service sends (an invoice of 200 lines, a
  // page of 100 invoices) take well under 100 KB.
  static constexpr std::size_t kMaxReplyBytes = 4u * 1024u * 1024u;
  // Records in any one array of a reply (an invoice's lines, the statements, the accounts of a
  // login): real replies carry a few hundred at most. A page of invoices carries at most the page
  // size asked.
  static constexpr std::size_t kMaxRecords = 2000;
  // A chunk reply carries the chunk in base64 inside the envelope: room for the base64 twice over
  // (line breaks, spaces) and this much besides for the envelope and the other members.
  static constexpr std::size_t kChunkEnvelopeBytes = 64u * 1024u;

  template <class Op>
  static soap::ReplyLimits For(const typename Op::Request&) {
    return {kMaxReplyBytes, kMaxRecords};
  }

  // The reply's bytes for a chunk of `chunkSize` bytes.
  static std::size_t ChunkReplyBytes(std::int64_t chunkSize) {
    constexpr std::int64_t kLargestChunk = std::numeric_limits<std::int32_t>::max();
    const auto size =
        static_cast<std::size_t>(std::clamp<std::int64_t>(chunkSize, 0, kLargestChunk));
    const std::size_t base64 = (size + 2) / 3 * 4;
    return 2 * base64 + kChunkEnvelopeBytes;
  }
};

template <>
inline soap::ReplyLimits AccountReplyLimits::For<service_ops::SearchInvoicesOperation>(
    const service_ops::SearchInvoicesOperation::Request& request) {
  using Op = service_ops::SearchInvoicesOperation;
  static_assert(Op::params[11].name == "pageSize");
  const std::int32_t pageSize = std::get<11>(request);
  return {kMaxReplyBytes, static_cast<std::size_t>(std::max<std::int32_t>(pageSize, 0))};
}

template <>
inline soap::ReplyLimits AccountReplyLimits::For<service_ops::GetStatementDocumentChunkOperation>(
    const service_ops::GetStatementDocumentChunkOperation::Request& request) {
  using Op = service_ops::GetStatementDocumentChunkOperation;
  static_assert(Op::params[3].name == "chunkSize");
  return {ChunkReplyBytes(std::get<3>(request)), kMaxRecords};
}
