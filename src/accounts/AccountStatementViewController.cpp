/*
 * Downloads a PDF statement piece by piece and shows it in a web view. viewWillAppear resets the
 * download state and asks for the first chunk; each completion checks its chunk with ChunkFits,
 * appends it to Document and asks for the next, until a reply without bytes sends the whole to
 * WebView. StatementId has to be set before the screen appears, because the first request already
 * uses it. Failures end in AlertStep, which also goes back one screen.
 */
#include "accounts/AccountStatementViewController.h"

#include <algorithm>

#include "accounts/AccountStatementsListController.h"
#include "foundation/MainLoop.h"
#include "foundation/NSData.h"
#include "foundation/NSURL.h"
#include "graphics/PdfRenderer.h"
#include "service/ServiceClientFactory.h"
#include "shell/SplitViewController.h"
#include "ui/UIButton.h"
#include "ui/UINavigationController.h"
#include "ui/UIStoryboard.h"
#include "ui/UIWebView.h"

void AccountStatementViewController::Register() {
  using C = AccountStatementViewController;
  ui::RegisterViewController<C>(
      ClassName, {ui::Outlet("ReturnBtn", &C::ReturnBtn), ui::Outlet("WebView", &C::WebView)});
}

void AccountStatementViewController::Initialize(SplitViewController* shell) {
  Shell = shell;
  CreateClient();
  if (Client)
    Client->add_GetStatementDocumentChunkCompleted(CompletionHandler(
        &AccountStatementViewController::OnGetStatementDocumentChunkCompleted, AfterAlert::GoBack));
  if (ReturnBtn)
    ReturnBtn->addTarget(Action(&AccountStatementViewController::OnReturn),
                         UIControlEventTouchUpInside);
  if (WebView) {
    // The screen holds WebView, so a strong pointer in the view's own handler would keep both
    // alive in a cycle.
    std::weak_ptr<AccountStatementViewController> weak =
        std::static_pointer_cast<AccountStatementViewController>(shared_from_this());
    WebView->LoadFailed.Add(sys::Event<UIWebView&, const std::string&>::MakeHandler(
        [weak](UIWebView&, const std::string& cause) {
          if (auto self = weak.lock()) self->OnDocumentFailed(cause);
        }));
  }
}

void AccountStatementViewController::OnDocumentFailed(const std::string& cause) {
  LogFailure("the statement document could not be shown: " + cause);
  if (WebView) WebView->loadHTMLString("", nullptr);
  // AlertStep hides an overlay as well; if the last completion has already hidden it, the queue is
  // empty and the second call does nothing.
  AlertStep(DocumentUnreadableText, AfterAlert::GoBack);
}

void AccountStatementViewController::viewWillAppear(bool animated) {
  AccountScreen::viewWillAppear(animated);
  // These four values describe one download and are reset together. A shortChunk_ left true, for
  // example, would make ChunkFits refuse the first chunk of the next statement.
  Document = {};
  Offset = 0;
  shortChunk_ = false;
  firstChunkSize_ = 0;
  // Nothing of the statement shown before stays under the overlay while this one comes.
  DropDocument();
  ShowOverlay();
  // A PDF is on its way: its renderer starts meanwhile.
  gfx::PdfRenderer::StartAhead();
  RequestChunk();
}

void AccountStatementViewController::viewDidDisappear(bool animated) {
  AccountScreen::viewDidDisappear(animated);
  StatementScreenLeft();
}

void AccountStatementViewController::StatementScreenLeft() {
  auto onScreen = [](const UIViewController* screen) {
    return screen && (screen->appearance() == Appearance::Appearing ||
                      screen->appearance() == Appearance::Appeared);
  };
  auto list = Shell ? Shell->Screen<AccountStatementsListController>(
                          SplitViewController::ScreenIndex::StatementsList)
                    : nullptr;
  // Opening a statement makes the list disappear while this screen appears, so the check looks at
  // both before it ends the renderer.
  if (onScreen(this) || onScreen(list.get())) return;
  gfx::PdfRenderer::StopAhead();
  // Once it has slid out of view, unless a statement screen came back meanwhile.
  std::weak_ptr<AccountStatementViewController> weak =
      std::static_pointer_cast<AccountStatementViewController>(shared_from_this());
  fdn::MainLoop::Main().ScheduleAfter(UINavigationController::TransitionDuration, [weak] {
    auto self = weak.lock();
    // Checked again after the delay, since the screen may have reappeared with a new download in
    // the meantime.
    if (self && self->appearance() == Appearance::Disappeared) self->DropDocument();
  });
}

void AccountStatementViewController::DropDocument() {
  if (WebView && !WebView->content().empty()) WebView->loadHTMLString("", nullptr);
}

void AccountStatementViewController::OnReturn() {
  if (Shell) Shell->PopScreen(true);
}

void AccountStatementViewController::RequestChunk() {
  StartRequest(
      [this] {
        // Client is not null here: StartRequest fails a screen without one before it calls this.
        Client->GetStatementDocumentChunkAsync(StatementId, sys::Guid::Empty(), Offset, ChunkSize);
      },
      AfterAlert::GoBack);
}

void AccountStatementViewController::OnGetStatementDocumentChunkCompleted(
    const GetStatementDocumentChunkCompletedEventArgs& args) {
  auto chunks = TakeResult(args, AfterAlert::GoBack);
  // TakeResult has already run the alert step when there is no result, so nothing remains to be
  // done.
  if (!chunks) return;
  // Only the first chunk counts; a chunk without bytes (or without a byte array) ends the
  // download as an empty one does.
  size_t received = 0;
  if (!chunks->empty() && chunks->front() && chunks->front()->ChunkData) {
    const auto& bytes = *chunks->front()->ChunkData;
    received = bytes.size();
    // Document begins with the first chunk's bytes. The size is compared first, which also keeps
    // std::equal from reading past the end of Document.
    const bool repeatsFirst = Offset > 0 && received == firstChunkSize_ &&
                              std::equal(bytes.begin(), bytes.end(), Document.begin());
    if (!ChunkFits(Offset, received, shortChunk_, repeatsFirst)) {
      Document = {};
      LogFailure(DocumentBrokenCause);
      return AlertStep(DocumentFailedText, AfterAlert::GoBack);
    }
    if (Offset == 0) firstChunkSize_ = received;
    // A document of 50,000 bytes comes as 20,000, 20,000 and 10,000. The last sets this flag, and
    // the request at offset 50,000 must then bring no bytes, or ChunkFits refuses it.
    if (received > 0 && received < static_cast<size_t>(ChunkSize)) shortChunk_ = true;
    Document.insert(Document.end(), bytes.begin(), bytes.end());
    Offset += static_cast<int64_t>(received);
  }
  // A short chunk does not finish the download by itself; only a reply without bytes does. Nothing
  // may touch Document or Offset after RequestChunk, because the next completion can already be
  // writing them on another worker.
  if (received > 0) {
    RequestChunk();
    return;
  }
  if (Document.empty()) {
    LogFailure(DocumentEmptyCause);
    return AlertStep(DocumentUnreadableText, AfterAlert::GoBack);
  }
  auto data = NSData::dataWithBytes(Document.data(), Document.size());
  OnMainThread([this, data] {
    if (WebView)
      WebView->loadData(data, DocumentMimeType, DocumentTextEncoding, NSURL::initWithString(""));
    // The success path does not pass through AlertStep, so it has to hide the overlay itself.
    HideOverlay();
  });
}

// A whole document fits in one reply as well as in its chunks.
static_assert(AccountStatementViewController::MaxDocumentSize <=
              ServiceClientFactory::kMaxMessageSize);

bool AccountStatementViewController::ChunkFits(int64_t offset, size_t received, bool shortBefore,
                                               bool repeatsFirst, int64_t maxSize) {
  // Tested first, so that the empty reply following a short chunk is accepted.
  if (received == 0) return true;  // the end of the document
  if (received > static_cast<size_t>(ChunkSize) || shortBefore || repeatsFirst) return false;
  // Subtracting from maxSize avoids a sum that could overflow. With the default limit of
  // 33,554,432 and an offset of 33,540,000, a chunk of 14,432 bytes just fits and one of 20,000 is
  // refused.
  return offset <= maxSize - static_cast<int64_t>(received);
}

void AccountStatementViewController::ForgetCustomer() {
  StatementId = sys::Guid::Empty();
  Document = {};
  Offset = 0;
  if (WebView) WebView->loadHTMLString("", nullptr);
}

void AccountStatementViewController::ReleaseOutlets() {
  ReleaseAll(ReturnBtn, WebView);
}
