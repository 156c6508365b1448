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
// and goes back to the list. Each appearance starts again from offset 0. A document that came
// whole but is empty or cannot be read as a PDF ends the same way, with DocumentUnreadableText.
// A new statement starts blank: the one shown before is dropped before the first chunk is asked
// for. While this screen or the statement list is on screen one renderer waits, started ahead,
// for the next document; as the last of them leaves, it is ended, and the document shown lets
// go of its renderer and memory once it has slid out of view.
//
// A service that does not keep to the offsets would keep the download going for ever, so it
// also fails (DocumentFailedText) when the document would grow past MaxDocumentSize, or when a
// chunk's bytes cannot be where the offset says: more bytes than asked for, bytes after a short
// chunk (which ended the document), or the document's first chunk over again at a later offset
// (a service that ignores the offset). Memory stays within MaxDocumentSize.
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
  // The largest document taken: far more than any statement's few pages, and small enough that
  // a service that keeps sending is stopped within seconds, with memory to spare.
  static constexpr int64_t MaxDocumentSize = 32 * 1024 * 1024;
  static constexpr const char* DocumentFailedText =
      "The statement could not be downloaded. Please try again later.";
  // What a document that came whole but cannot be shown (empty, or no readable PDF) shows.
  static constexpr const char* DocumentUnreadableText =
      "This statement could not be shown. Please try again later.";
  // For the log.
  static constexpr const char* DocumentEmptyCause = "the service sent an empty statement document";
  static constexpr const char* DocumentBrokenCause =
      "the service sent a statement document that does not fit together";

  static void Register();

  void Initialize(SplitViewController* shell);
  void viewWillAppear(bool animated) override;  // ViewWillAppear: starts the download
  void viewDidDisappear(bool animated) override;
  // A statement screen (this one or the list) has left the screen.
  void StatementScreenLeft();

  void OnReturn();
  void OnGetStatementDocumentChunkCompleted(
      const GetStatementDocumentChunkCompletedEventArgs& args);
  void ReleaseOutlets();
  void ForgetCustomer() override;

  // Whether a chunk of `received` bytes, asked for at `offset` with ChunkSize, can be the next
  // piece of the document: `shortBefore` says an earlier chunk was shorter than asked (the
  // document ended there), `repeatsFirst` that the bytes equal the first chunk's. A chunk that
  // cannot, or that would take the document past `maxSize`, ends the download.
  static bool ChunkFits(int64_t offset, size_t received, bool shortBefore, bool repeatsFirst,
                        int64_t maxSize = MaxDocumentSize);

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
  // Lets go of the document shown, if any.
  void DropDocument();
  void OnDocumentFailed(const std::string& cause);

  // Of the download under way: whether a chunk came shorter than asked, and how long the first
  // chunk was (its bytes are the start of Document).
  bool shortChunk_ = false;
  size_t firstChunkSize_ = 0;
};
