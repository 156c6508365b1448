/*
 * Run sends the first request and blocks on a future, while the completion handler registered in
 * the constructor counts the bytes and sends each further request itself, until a reply without
 * bytes releases the caller with the total.
 */
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <string>

#include "service/AccountServiceClient.h"
#include "soap/Binding.h"

// The bare client's download of a statement document, as the statement screen asks for it: each
// 20000-byte chunk from the completion of the one before, with no screen in between.
class StatementDownload {
 public:
  explicit StatementDownload(const std::string& url) {
    auto binding = std::make_shared<soap::BasicHttpBinding>();
    binding->SetMaxReceivedMessageSize(2147483647);
    binding->SetMaxBufferSize(2147483647);
    client_ = std::make_shared<AccountServiceClient>(binding,
                                                     std::make_shared<soap::EndpointAddress>(url));
    client_->add_GetStatementDocumentChunkCompleted(
        MakeCompletedHandler<GetStatementDocumentChunkCompletedEventArgs>(
            [this](AccountServiceClient& sender,
                   const std::shared_ptr<const GetStatementDocumentChunkCompletedEventArgs>& args) {
              // Stays 0 for an error, a missing result or an empty chunk alike, so a failed
              // download shows only as a short total.
              size_t n = 0;
              if (!args->Error()) {
                auto chunks = args->Result();
                if (chunks && !chunks->empty() && (*chunks)[0]->ChunkData)
                  n = (*chunks)[0]->ChunkData->size();
              }
              received_ += n;
              if (n > 0) {
                // The total doubles as the next offset: 45000 bytes take requests at 0, 20000,
                // 40000 and 45000, the last bringing nothing.
                sender.GetStatementDocumentChunkAsync(statement_, sys::Guid(),
                                                      static_cast<int64_t>(received_), kChunk);
                return;
              }
              finished_->set_value(received_);
            }));
  }

  // The document's size as received.
  size_t Run(const sys::Guid& statement) {
    std::promise<size_t> done;
    // Set before the request, since its completion reads all three fields; the pointer is good
    // only until this Run returns, so runs must not overlap.
    finished_ = &done;
    statement_ = statement;
    received_ = 0;
    client_->GetStatementDocumentChunkAsync(statement, sys::Guid(), int64_t(0), kChunk);
    return done.get_future().get();
  }

 private:
  static constexpr int64_t kChunk = 20000;
  std::shared_ptr<AccountServiceClient> client_;
  std::promise<size_t>* finished_ = nullptr;
  sys::Guid statement_;
  size_t received_ = 0;
};
