#include "accounts/AccountStatementViewController.h"

#include "foundation/NSData.h"
#include "foundation/NSURL.h"
#include "service/ServiceClientFactory.h"
#include "shell/SplitViewController.h"
#include "ui/UIButton.h"
#include "ui/UIStoryboard.h"
#include "ui/UIWebView.h"

void AccountStatementViewController::Register() {
  using C = AccountStatementViewController;
  ui::RegisterViewController<C>(
      ClassName, {ui::Outlet("ReturnBtn", &C::ReturnBtn), ui::Outlet("WebView", &C::WebView)});
}

void AccountStatementViewController::Initialize(SplitViewController* shell) {
  Shell = shell;
  Client = ServiceClientFactory::CreateClient();
  Client->add_GetStatementDocumentChunkCompleted(
      CompletionHandler(&AccountStatementViewController::OnGetStatementDocumentChunkCompleted));
  if (ReturnBtn)
    ReturnBtn->addTarget(Action(&AccountStatementViewController::OnReturn),
                         UIControlEventTouchUpInside);
}

void AccountStatementViewController::viewWillAppear(bool animated) {
  AccountScreen::viewWillAppear(animated);
  Document = {};
  Offset = 0;
  if (!Client) return;
  ShowOverlay();
  RequestChunk();
}

void AccountStatementViewController::OnReturn() {
  if (Shell) Shell->PopScreen(true);
}

void AccountStatementViewController::RequestChunk() {
  StartRequest(
      [this] {
        Client->GetStatementDocumentChunkAsync(StatementId, sys::Guid::Empty(), Offset, ChunkSize);
      },
      AfterAlert::GoBack);
}

void AccountStatementViewController::OnGetStatementDocumentChunkCompleted(
    const GetStatementDocumentChunkCompletedEventArgs& args) {
  auto chunks = TakeResult(args, AfterAlert::GoBack);
  if (!chunks) return;
  // Only the first chunk counts; a chunk without bytes (or without a byte array) ends the
  // download as an empty one does.
  size_t received = 0;
  if (!chunks->empty() && chunks->front() && chunks->front()->ChunkData) {
    const auto& bytes = *chunks->front()->ChunkData;
    Document.insert(Document.end(), bytes.begin(), bytes.end());
    received = bytes.size();
    Offset += static_cast<int64_t>(received);
  }
  if (received > 0) {
    RequestChunk();
    return;
  }
  auto data = NSData::dataWithBytes(Document.data(), Document.size());
  OnMainThread([this, data] {
    if (WebView)
      WebView->loadData(data, DocumentMimeType, DocumentTextEncoding, NSURL::initWithString(""));
    HideOverlay();
  });
}

void AccountStatementViewController::ReleaseOutlets() {
  ReleaseAll(ReturnBtn, WebView);
}
