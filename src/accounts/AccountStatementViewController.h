#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "accounts/AccountScreen.h"
#include "system/Guid.h"

class UIButton;
class UIWebView;

// One statement's document, downloaded in chunks of ChunkSize bytes: each completion asks for
// the next chunk at the new offset until the service answers with no bytes, then the whole
// document is shown. One overlay covers the whole download; any failed chunk drops what came
// and goes back to the list. Each appearance starts again from offset 0.
//
// Threads: the overrides and the button run on the main thread; the chunk completions on the
// worker threads that complete them, one at a time (each request is started by the completion
// of the one before), so Document and Offset have one writer at a time.
class AccountStatementViewController : public AccountScreen {
 public:
  static constexpr const char* ClassName = "AccountStatementViewController";
  static constexpr int64_t ChunkSize = 20000;
  static constexpr const char* DocumentMimeType = "application/pdf";
  static constexpr const char* DocumentTextEncoding = "UTF-8";

  static void Register();

  void Initialize(SplitViewController* shell);
  void viewWillAppear(bool animated) override;  // ViewWillAppear: starts the download

  void OnReturn();
  void OnGetStatementDocumentChunkCompleted(
      const GetStatementDocumentChunkCompletedEventArgs& args);
  void ReleaseOutlets();

  // Outlets, in name order.
  std::shared_ptr<UIButton> ReturnBtn;
  std::shared_ptr<UIWebView> WebView;

  std::vector<std::uint8_t> Document;
  // Written by the statement list before it pushes this screen.
  sys::Guid StatementId;
  // Bytes received so far, which is also the offset of the next chunk.
  int64_t Offset = 0;

 private:
  void RequestChunk();
};
