/*
 * Drives the statement list and the statement viewer through the app's shell against a fake
 * account service, and checks requests, screens, alerts and renderer processes. The fixture signs
 * a customer in, installs Answer as the service and shows the list; Open then selects a row and
 * lets the download settle. Answer cuts out the chunk asked for and Document rebuilds the same
 * bytes, so what the web view holds can be compared exactly. Tests swap in other behaviour with
 * Respond, and the service's record of requests is read as starting at the latest Respond. The
 * last test calls the chunk rule directly, without a screen.
 */
#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <thread>

#include "AccountTestSupport.h"
#include "LoopGapWatch.h"
#include "PeakMemory.h"
#include "accounts/AccountHomePageController.h"
#include "accounts/AccountLoginController.h"
#include "accounts/AccountStatementViewController.h"
#include "accounts/AccountStatementsListController.h"
#include "soap/Envelope.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UIScrollView.h"
#include "ui/UITableView.h"
#include "ui/UIWebView.h"

namespace {

// Compared as text with the accountId the service receives, so it has to be spelled as the app
// writes a GUID: lower case, with dashes and no braces.
const char* const kAccount = "6f1c2a9e-4b7d-4c1e-9a55-3d2e1f0a7b10";

// Statement n has GUID ...n and a document of kSizes[n] bytes: a PDF of one blank page at its
// start, then a comment of varied bytes to the size (a chunk out of place shows).
const size_t kSizes[] = {0, 12345, 20000, 45000};

// The format string picks its arguments by position, so the order in the XML differs from that of
// the parameters. {0:012} pads n to the twelve digits of the GUID's last group: 3 becomes
// 000000000003. Answer reads n back from the last digit alone, so n has to be a single digit that
// indexes kSizes.
std::string Statement(int n, const char* date, const char* amount) {
  return fmt::format(
      "<StatementRecord><Amount>{2}</Amount><StatementDate>{1}</StatementDate>"
      "<StatementId>00000000-0000-0000-0000-{0:012}</StatementId></StatementRecord>",
      n, date, amount);
}

// Gives the same bytes for the same size on every call, which lets a test compare the web view
// with a fresh copy. A size other than 0 has to be at least the length of the page text, since
// that text is not cut.
std::vector<uint8_t> Document(size_t size) {
  if (size == 0) return {};
  const std::string page =
      "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
      "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
      "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >> endobj\n"
      "trailer << /Root 1 0 R >>\n%%EOF\n%";
  std::vector<uint8_t> bytes(page.begin(), page.end());
  // The bytes run from 32 to 122 and so hold no line break: the lone % that ends the page text
  // makes the whole filling one PDF comment. The cycle of 91 does not divide 20000, so chunks
  // begin at different points of it: offset 20000 gives 20000 % 91 = 71, byte 103, and offset
  // 40000 gives 51, byte 83.
  for (size_t i = bytes.size(); i < size; ++i) bytes.push_back(static_cast<uint8_t>(32 + i % 91));
  return bytes;
}

// The list reply holds statements 0 to 3 in row order, so a row number in the tests is also the
// statement number. An operation other than the two handled here gets a fault.
FakeAccountService::Reply Answer(const FakeAccountService::Request& request) {
  if (request.operation == "GetStatements")
    return {200, Reply("GetStatements", Statement(0, "2024-02-28T00:00:00", "120.00") +
                                            Statement(1, "2023-01-31T00:00:00", "-5.5") +
                                            Statement(2, "2022-12-31T00:00:00", "0") +
                                            Statement(3, "2021-06-30T00:00:00", "99.99"))};
  if (request.operation != "GetStatementDocumentChunk") return Fault("Unexpected");
  const std::string id = Value(request.body, "statementId");
  const size_t size = kSizes[std::stoi(id.substr(id.size() - 1))];
  const size_t offset = std::stoul(Value(request.body, "byteOffset"));
  const size_t length = std::stoul(Value(request.body, "chunkSize"));
  auto bytes = Document(size);
  // An offset past the end is pulled back to the size, so both iterators stay inside the document
  // and the reply is an empty chunk. Of 45000 bytes, a request at 40000 for 20000 gets 40000 up to
  // min(45000, 60000), which is 5000 bytes; a request at 45000 gets none.
  const size_t from = std::min(offset, size);
  std::vector<uint8_t> chunk(bytes.begin() + from, bytes.begin() + std::min(size, from + length));
  return {200, Reply("GetStatementDocumentChunk", "<StatementDocumentChunk><ChunkData>" +
                                                      soap::Base64Encode(chunk) +
                                                      "</ChunkData></StatementDocumentChunk>")};
}

// Each test starts with the list on screen and its first GetStatements already answered. The
// controllers belong to the shell and are looked up there on each use.
class StatementsTest : public AccountScreensTest {
 protected:
  void SetUp() override {
    AccountScreensTest::SetUp();
    // The list screen takes the account and its name from the login screen's record, so the record
    // has to be filled before the list is shown.
    auto customer = std::make_shared<LoginAccount>();
    customer->AccountId = sys::Guid::Parse(kAccount);
    customer->AccountName = "Demo Farms";
    shell->Screen<AccountLoginController>(SplitViewController::ScreenIndex::Login)->Customer =
        customer;
    shell->Screen<AccountLoginController>(SplitViewController::ScreenIndex::Login)->AccountId =
        customer->AccountId;
    // Installed before SetScreen, because showing the list sends GetStatements.
    FakeAccountService::Instance().Respond(Answer);
    // The start date of the list request follows from this clock: in 2026 it is 1 January 2021.
    sys::Clock::SetFixedNow(sys::DateTime(2026, 12, 15, 10, 30, 0, sys::DateTimeKind::Local));
    shell->SetScreen(shell->Screen<AccountStatementsListController>(
        SplitViewController::ScreenIndex::StatementsList));
    Settle();
  }

  // Selects through the table, as a tap would, and comes back once the download has settled. A
  // test that has to look at a download under way selects the row itself.
  void Open(long row) {
    list().StatementListTableView->userSelectRow(NSIndexPath::indexPathForRow(row, 0));
    Settle();
  }
  // In the order of the requests, so one comparison shows both how many chunks were asked for and
  // where each began.
  std::vector<std::string> ChunkOffsets() {
    return RequestValues("GetStatementDocumentChunk", "byteOffset");
  }

  AccountStatementsListController& list() {
    return *shell->Screen<AccountStatementsListController>(
        SplitViewController::ScreenIndex::StatementsList);
  }
  AccountStatementViewController& document() {
    return *shell->Screen<AccountStatementViewController>(
        SplitViewController::ScreenIndex::StatementView);
  }
};

TEST_F(StatementsTest, TheListAsksForFiveYearsAndShowsDatesAndAmounts) {
  // SetUp has shown the list, so its one request is already on record.
  auto requests = FakeAccountService::Instance().Requests("GetStatements");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(Value(requests[0].body, "accountId"), kAccount);
  EXPECT_EQ(Value(requests[0].body, "value2"), "500");
  EXPECT_EQ(Value(requests[0].body, "value3"), "0");
  EXPECT_EQ(Value(requests[0].body, "startDate"), "2021-01-01T00:00:00");

  EXPECT_EQ(list().AccountName->text(), "Demo Farms");
  auto& table = *list().StatementListTableView;
  ASSERT_EQ(table.numberOfRowsInSection(0), 4);
  // The cell's subviews are taken by position, date first and amount second, and the casts to
  // UILabel are unchecked. A change to the cell's layout has to be followed here.
  auto labels =
      table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0))->contentView()->subviews();
  EXPECT_EQ(std::static_pointer_cast<UILabel>(labels[0])->text(), "2/28/2024");
  EXPECT_EQ(std::static_pointer_cast<UILabel>(labels[1])->text(), "$120.00");
  EXPECT_FALSE(OverlayOnScreen());

  // The account asked for is the kept login record's, whatever the session flag holds.
  shell->Screen<AccountLoginController>(SplitViewController::ScreenIndex::Login)->AccountId =
      sys::Guid::Parse("11111111-2222-3333-4444-555555555555");
  FakeAccountService::Instance().Respond(Answer);
  // The list is on screen already, so its appearing is called directly to make it load again. The
  // one request expected below is the one made since Respond.
  list().viewWillAppear(false);
  Settle();
  requests = FakeAccountService::Instance().Requests("GetStatements");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(Value(requests[0].body, "accountId"), kAccount);
}

TEST_F(StatementsTest, AFailedListKeepsItsRowsAndName) {
  // A text other than the record's "Demo Farms" shows whether a failed load writes the label.
  list().AccountName->setText("kept");
  FakeAccountService::Instance().Respond([](const FakeAccountService::Request&) {
    // HTTP 200 with a nil result: the call itself succeeds, and it is the absent data that has to
    // fail the load.
    return FakeAccountService::Reply{200, NilReply("GetStatements")};
  });
  shell->SetScreen(shell->Screen<AccountStatementsListController>(
      SplitViewController::ScreenIndex::StatementsList));
  list().viewWillAppear(false);
  Settle();
  // Exactly one alert, although the list is both set as the screen and told to appear.
  EXPECT_EQ(AlertTexts(), std::vector<std::string>{AccountScreen::NoDataText});
  EXPECT_EQ(list().Statements.size(), 4u);
  EXPECT_EQ(list().AccountName->text(), "kept");
  EXPECT_EQ(Top(), shell->Screen<AccountStatementsListController>(
                       SplitViewController::ScreenIndex::StatementsList));
  EXPECT_FALSE(OverlayOnScreen());
}

TEST_F(StatementsTest, DocumentsComeInChunksUntilAnEmptyOne) {
  struct Case {
    long row;
    std::vector<std::string> offsets;
  };
  // Each next offset is the sum of the bytes received, and only an empty chunk ends a download,
  // not a short one. Row 1 gets 12345 bytes and still asks at 12345. Row 2 fills one chunk
  // exactly, so the empty reply at 20000 is the only sign of the end. Row 3 gets 20000, 20000 and
  // 5000 bytes, then nothing at 45000.
  const Case cases[] = {
      {1, {"0", "12345"}},
      {2, {"0", "20000"}},
      {3, {"0", "20000", "40000", "45000"}},
  };
  for (const auto& c : cases) {
    // Installed anew for each row so that ChunkOffsets below holds this row's requests alone.
    FakeAccountService::Instance().Respond(Answer);
    Open(c.row);
    EXPECT_EQ(Top(), shell->Screen<AccountStatementViewController>(
                         SplitViewController::ScreenIndex::StatementView))
        << c.row;
    EXPECT_EQ(ChunkOffsets(), c.offsets) << c.row;
    for (const auto& r : FakeAccountService::Instance().Requests("GetStatementDocumentChunk")) {
      EXPECT_EQ(Value(r.body, "chunkSize"), "20000");
      EXPECT_EQ(Value(r.body, "value2"), sys::Guid::Empty().ToString());
    }
    const auto& web = *document().WebView;
    EXPECT_EQ(web.content(), Document(kSizes[c.row])) << c.row;
    EXPECT_EQ(web.mimeType(), AccountStatementViewController::DocumentMimeType);
    EXPECT_FALSE(OverlayOnScreen());
    // Each document starts at its top, wherever the one before was left.
    auto scroll = document().WebView->scrollView();
    EXPECT_EQ(scroll->contentOffset().y, 0) << c.row;
    // Leaves this document scrolled down, which gives the offset check above its meaning on the
    // next pass.
    scroll->setContentOffset({0, 300});
    document().ReturnBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    Settle();
    EXPECT_EQ(Top(), shell->Screen<AccountStatementsListController>(
                         SplitViewController::ScreenIndex::StatementsList));
  }
}

// A document that came whole but is empty, or is no PDF, is no page: the alert says the
// statement could not be shown, and the list is back.
TEST_F(StatementsTest, AnEmptyOrUnreadableDocumentSaysSoAndGoesBack) {
  // The empty case opens row 0, whose size is 0, so its first chunk already ends the download. The
  // other opens row 1 and gets 12345 bytes of 'x', then an empty chunk: a complete download
  // without a PDF in it.
  for (const bool empty : {true, false}) {
    SCOPED_TRACE(empty ? "empty" : "no PDF");
    FakeAccountService::Instance().Respond([empty](const FakeAccountService::Request& r) {
      if (empty || r.operation != "GetStatementDocumentChunk") return Answer(r);
      const std::vector<uint8_t> bytes(12345, 'x');
      const bool first = Value(r.body, "byteOffset") == "0";
      return FakeAccountService::Reply{
          200, Reply("GetStatementDocumentChunk",
                     "<StatementDocumentChunk><ChunkData>" +
                         soap::Base64Encode(first ? bytes : std::vector<uint8_t>{}) +
                         "</ChunkData></StatementDocumentChunk>")};
    });
    Open(empty ? 0 : 1);
    Settle();
    EXPECT_EQ(AlertTexts(),
              std::vector<std::string>{AccountStatementViewController::DocumentUnreadableText});
    EXPECT_EQ(Top(), shell->Screen<AccountStatementsListController>(
                         SplitViewController::ScreenIndex::StatementsList));
    EXPECT_FALSE(OverlayOnScreen());
    // Each pass expects exactly one alert, so those of the pass before must not carry over.
    UIApplication::sharedApplication().resetForTesting();
  }
}

// This process's renderers (fieldapp-pdf children), running or not yet reaped.
int Renderers() {
  // Looks at the status file of each entry in /proc. An entry that is no process, or whose process
  // has gone meanwhile, gives a stream without lines and counts for nothing. /proc/self is this
  // process, which is not its own child.
  int count = 0;
  const std::string parent = "PPid:\t" + std::to_string(getpid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream status(entry.path() / "status");
    std::string line, name;
    bool child = false;
    while (std::getline(status, line)) {
      if (line.rfind("Name:\t", 0) == 0) name = line.substr(6);
      // The whole line is compared, so parent 12 is not taken for 123.
      child = child || line == parent;
    }
    // The kernel cuts the name in this file to 15 characters; fieldapp-pdf has 12 and can be
    // compared whole.
    count += child && name == "fieldapp-pdf";
  }
  return count;
}

// Waits up to `seconds` (real time) for the renderers to number `count`.
bool RenderersBecome(int count, double seconds) {
  // The steady clock is independent of the fixed date set in SetUp and of changes to the system
  // time.
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // One reading a round: a renderer that answered is reaped as the next starts, so two readings
  // in a row can differ.
  int renderers = Renderers();
  // A count that already matches returns without a wait. The loop only sleeps and does not run the
  // main loop, so a renderer seen to start or end here needed no work from it.
  while (renderers != count && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    renderers = Renderers();
  }
  return renderers == count;
}

// A statement opened after another starts blank: while the next one comes from a slow service
// the web view holds nothing of the one before.
TEST_F(StatementsTest, ANewStatementStartsBlankWhileItComes) {
  // Statement 3 is shown first so that the web view has a document to let go of.
  Open(3);
  auto& web = *document().WebView;
  ASSERT_TRUE(web.pdfDocument());
  document().ReturnBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
  Settle();

  // The handler below holds these three by reference, so it has to be released before they go out
  // of scope; Answer replaces it in the last line.
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  FakeAccountService::Instance().Respond([&](const FakeAccountService::Request& r) {
    std::unique_lock lock(mutex);
    // The predicate keeps the reply held through a spurious wake-up and lets it pass if release
    // was set before the wait began. The request is on record before this wait, so the test can
    // see it while no byte has come back.
    released.wait(lock, [&] { return release; });
    return Answer(r);
  });
  const size_t asked = ChunkOffsets().size();
  // Selected without Open, whose Settle would come before the reply is released.
  list().StatementListTableView->userSelectRow(NSIndexPath::indexPathForRow(1, 0));
  ASSERT_TRUE(fdn::MainLoop::Main().RunUntil([&] { return ChunkOffsets().size() > asked; }, 10));
  EXPECT_TRUE(web.content().empty());
  EXPECT_FALSE(web.pdfDocument());
  {
    // Set under the handler's mutex, so the change cannot fall between the handler's check of
    // release and its going to sleep.
    std::lock_guard lock(mutex);
    release = true;
  }
  released.notify_all();
  Settle();
  EXPECT_EQ(web.content(), Document(kSizes[1]));
  FakeAccountService::Instance().Respond(Answer);
}

// One renderer at most waits ahead while the statements are on screen; leaving them for another
// screen, or logging out, ends it (and any under way) within a second, and the statement shown
// lets go of its document.
TEST_F(StatementsTest, LeavingTheStatementsEndsTheirRenderers) {
  const std::pair<const char*, std::function<void()>> leaves[] = {
      {"another screen",
       [&] { shell->SetScreen(shell->ScreenController(SplitViewController::ScreenIndex::Login)); }},
      {"logout",
       [&] {
         shell->Screen<AccountHomePageController>(SplitViewController::ScreenIndex::AccountHome)
             ->OnLogout();
       }},
  };
  for (const auto& [what, leave] : leaves) {
    SCOPED_TRACE(what);
    // The pass before left the statements, so each pass first goes back to the list.
    shell->SetScreen(shell->ScreenController(SplitViewController::ScreenIndex::StatementsList));
    Settle();
    Open(3);
    ASSERT_TRUE(document().WebView->pdfDocument());
    EXPECT_TRUE(RenderersBecome(1, 5)) << Renderers();
    // The count may pass through one on its way up; the pause gives a second renderer time to
    // appear before it is taken again.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(Renderers(), 1) << "one started ahead, no more";
    leave();
    // Checked before Settle: the renderers have to end through the leaving itself, not through
    // work the main loop does later.
    EXPECT_TRUE(RenderersBecome(0, 1)) << Renderers();
    Settle();
    EXPECT_TRUE(document().WebView->content().empty());
    EXPECT_FALSE(document().WebView->pdfDocument());
    UIApplication::sharedApplication().resetForTesting();
  }
}

TEST_F(StatementsTest, AFailedChunkGoesBackAndReopeningStartsOver) {
  FakeAccountService::Instance().Respond([](const FakeAccountService::Request& r) {
    // Two full chunks have arrived when the third request fails, so 40000 bytes are on hand and
    // have to be dropped, not shown.
    if (r.operation == "GetStatementDocumentChunk" && Value(r.body, "byteOffset") == "40000")
      return Fault("Chunk failed.");
    return Answer(r);
  });
  Open(3);
  EXPECT_EQ(AlertTexts(), std::vector<std::string>{AccountScreen::RequestFailedText});
  EXPECT_EQ(Top(), shell->Screen<AccountStatementsListController>(
                       SplitViewController::ScreenIndex::StatementsList));
  // Nothing has been loaded in this test so far: the part that came did not reach the web view.
  EXPECT_EQ(document().WebView->loadCount(), 0);
  EXPECT_FALSE(OverlayOnScreen());
  // Back on the list, which asked for its statements again.
  EXPECT_EQ(FakeAccountService::Instance().Requests("GetStatements").size(), 1u);

  FakeAccountService::Instance().Respond(Answer);
  Open(3);
  // The second download begins at 0, not at 40000 where the first one failed.
  EXPECT_EQ(ChunkOffsets(), (std::vector<std::string>{"0", "20000", "40000", "45000"}));
  EXPECT_EQ(document().WebView->content(), Document(45000));
}

TEST_F(StatementsTest, AChunkWithoutBytesEndsTheDocument) {
  FakeAccountService::Instance().Respond([](const FakeAccountService::Request& r) {
    if (r.operation != "GetStatementDocumentChunk") return Answer(r);
    if (Value(r.body, "byteOffset") == "0") return Answer(r);
    return FakeAccountService::Reply{
        200, Reply("GetStatementDocumentChunk",
                   "<StatementDocumentChunk><ChunkData i:nil=\"true\"/></StatementDocumentChunk>")};
  });
  Open(3);
  EXPECT_EQ(ChunkOffsets(), (std::vector<std::string>{"0", "20000"}));
  // Only the first 20000 bytes are expected. They still open as a PDF, because the page and its
  // trailer stand at the very start and the rest is a comment.
  auto first = Document(45000);
  first.resize(20000);
  EXPECT_EQ(document().WebView->content(), first);
  EXPECT_TRUE(AlertTexts().empty());
}

TEST_F(StatementsTest, AServiceThatDoesNotKeepToTheOffsetsEndsTheDownload) {
  // The requests field is the number of chunks asked for up to the refusal, which tells at which
  // reply the download stopped.
  struct Case {
    const char* what;
    long row;
    std::function<FakeAccountService::Reply(const FakeAccountService::Request&)> chunk;
    size_t requests;
  };
  auto chunkOf = [](std::vector<uint8_t> bytes) {
    return FakeAccountService::Reply{
        200, Reply("GetStatementDocumentChunk", "<StatementDocumentChunk><ChunkData>" +
                                                    soap::Base64Encode(bytes) +
                                                    "</ChunkData></StatementDocumentChunk>")};
  };
  // Answers as if every request asked for offset 0.
  auto ignoringOffset = [](const FakeAccountService::Request& r) {
    // Changes the request and not the reply, so Answer still cuts the chunk. The search text
    // begins with the element's own name, so a namespace prefix before it makes no difference.
    std::string body = r.body;
    const std::string offset = "byteOffset>" + Value(body, "byteOffset") + "<";
    body.replace(body.find(offset), offset.size(), "byteOffset>0<");
    return Answer({r.operation, body});
  };
  // Row 1 gets 12345 bytes and the same 12345 again, where only an empty chunk could follow. Row 3
  // gets 20000 bytes and then an equal 20000. In the last case the first reply holds one byte more
  // than the 20000 asked for, so no second request is made.
  const Case cases[] = {
      // The short first chunk ended the document; the same bytes again cannot follow it.
      {"short document, offset ignored", 1, ignoringOffset, 2},
      // Full chunks: the document's start again at offset 20000.
      {"long document, offset ignored", 3, ignoringOffset, 2},
      {"more bytes than asked for", 3,
       [&](const FakeAccountService::Request&) { return chunkOf(Document(20001)); }, 1},
  };
  for (const auto& c : cases) {
    UIApplication::sharedApplication().resetForTesting();
    FakeAccountService::Instance().Respond([&c](const FakeAccountService::Request& r) {
      return r.operation == "GetStatementDocumentChunk" ? c.chunk(r) : Answer(r);
    });
    // The web view's count runs on across the passes, so only its change is compared.
    const int loadsBefore = document().WebView->loadCount();
    Open(c.row);
    EXPECT_EQ(ChunkOffsets().size(), c.requests) << c.what;
    EXPECT_EQ(AlertTexts(),
              std::vector<std::string>{AccountStatementViewController::DocumentFailedText})
        << c.what;
    EXPECT_EQ(Top(), shell->Screen<AccountStatementsListController>(
                         SplitViewController::ScreenIndex::StatementsList))
        << c.what;
    EXPECT_EQ(document().WebView->loadCount(), loadsBefore) << c.what;
    EXPECT_TRUE(document().Document.empty()) << c.what;
    EXPECT_FALSE(OverlayOnScreen()) << c.what;
  }
}

TEST_F(StatementsTest, AServiceThatNeverEndsTheDocumentIsStoppedAtTheSizeLimit) {
  // Made before the download starts, so the growth is measured from the state without it.
  const PeakMemory peak;
  // Every chunk full and unlike the one before, as if the document had no end.
  FakeAccountService::Instance().Respond([](const FakeAccountService::Request& r) {
    if (r.operation != "GetStatementDocumentChunk") return Answer(r);
    std::vector<uint8_t> chunk(AccountStatementViewController::ChunkSize);
    const size_t offset = std::stoul(Value(r.body, "byteOffset"));
    // This filling is the same in every chunk; the offset written over its first bytes tells them
    // apart. At 20000, which is 0x4E20, a chunk starts 0x20, 0x4E, while the first chunk starts
    // with zeros.
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<uint8_t>(i % 251);
    // Each chunk starts with its offset: never the first chunk over again.
    for (size_t i = 0; i < sizeof offset; ++i) chunk[i] = static_cast<uint8_t>(offset >> (8 * i));
    return FakeAccountService::Reply{
        200, Reply("GetStatementDocumentChunk", "<StatementDocumentChunk><ChunkData>" +
                                                    soap::Base64Encode(chunk) +
                                                    "</ChunkData></StatementDocumentChunk>")};
  });
  // The main loop stays free meanwhile: a timer due every 0.1 s keeps running.
  auto& loop = fdn::MainLoop::Main();
  // The gaps are judged in real seconds, so the virtual clock is switched off before the watch
  // starts.
  loop.UseVirtualClock(false);
  LoopGapWatch gaps;
  list().StatementListTableView->userSelectRow(NSIndexPath::indexPathForRow(3, 0));
  ASSERT_TRUE(loop.RunUntil([] { return !AlertTexts().empty(); }, 120));
  // Stopped before Settle, so that only the time of the download counts.
  gaps.Stop();
  Settle();

  EXPECT_EQ(AlertTexts(),
            std::vector<std::string>{AccountStatementViewController::DocumentFailedText});
  // 33554432 / 20000 gives 1677 whole chunks, or 33540000 bytes. The 1678th would bring the total
  // to 33560000, so it is requested and then refused.
  const auto limit = static_cast<size_t>(AccountStatementViewController::MaxDocumentSize /
                                         AccountStatementViewController::ChunkSize);
  EXPECT_EQ(ChunkOffsets().size(), limit + 1) << "stopped at the first chunk past the limit";
  EXPECT_TRUE(document().Document.empty());
  // The sanitizer's own bookkeeping adds to the memory used, so the bound is checked only without
  // it.
  if (!kUnderAddressSanitizer) {
    EXPECT_LT(peak.GrowthMegabytes(), 400);
  }
  EXPECT_LT(gaps.LongestGap(), 1.0);
}

TEST(StatementChunks, WhichChunksCanBeTheNextPieceOfTheDocument) {
  using C = AccountStatementViewController;
  constexpr int64_t kMax = C::MaxDocumentSize;
  EXPECT_EQ(kMax, 32 * 1024 * 1024);
  // The offset doubles as the number of bytes already held. shortBefore says that an earlier chunk
  // was smaller than asked for, repeatsFirst that this one equals the first.
  const struct {
    int64_t offset;
    size_t received;
    bool shortBefore, repeatsFirst;
    bool fits;
  } cases[] = {
      {0, 20000, false, false, true},
      {20000, 12345, false, false, true},
      {20000, 0, true, false, true},               // the empty chunk that ends it
      {12345, 1, true, false, false},              // bytes after the end
      {20000, 20000, false, true, false},          // the start over again
      {0, 20001, false, false, false},             // more than asked for
      {kMax - 20000, 20000, false, false, true},   // exactly the largest document
      {kMax - 19999, 20000, false, false, false},  // one byte past it
  };
  for (const auto& c : cases)
    EXPECT_EQ(C::ChunkFits(c.offset, c.received, c.shortBefore, c.repeatsFirst), c.fits)
        << c.offset << " " << c.received;
  // The bound holds whatever it is set to.
  EXPECT_TRUE(C::ChunkFits(40000, 5000, false, false, 45000));
  // The limit can be passed as the last argument: 40000 + 5001 is 45001, one byte over.
  EXPECT_FALSE(C::ChunkFits(40000, 5001, false, false, 45000));
}

}  // namespace
