// The account screens against the account service double on loopback, in the real app:
// from the login tap to the summary on screen, and a 1 MB statement document from its first
// chunk request to the web view showing it (20000-byte chunks), beside the bare client's
// download of the same document from the same double; and that document's first page from the
// web view's load to its pixels on screen (read and rendered in a renderer process started ahead,
// as the statement screen starts them when its download starts), beside
// poppler reading and drawing it in this process, as the web view once did.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>

#include "AccountServiceDouble.h"
#include "BenchApp.h"
#include "StatementDownload.h"
#include "TimesReporter.h"
#include "accounts/AccountHomePageController.h"
#include "accounts/AccountLoginController.h"
#include "accounts/AccountStatementViewController.h"
#include "accounts/AccountStatementsListController.h"
#include "foundation/MainLoop.h"
#include "foundation/NSData.h"
#include "graphics/CGContext.h"
#include "graphics/PdfDocument.h"
#include "graphics/PdfRenderer.h"
#include "service/Records.h"
#include "settings/Settings.h"
#include "shell/SplitViewController.h"
#include "system/Culture.h"
#include "ui/PdfPages.h"
#include "ui/UIApplication.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UINavigationController.h"
#include "ui/UITextField.h"
#include "ui/UIViewController.h"
#include "ui/UIWebView.h"
#include "ui/UIWindow.h"

namespace {

// A person's pause between two statements, not timed: the renderers the app starts ahead (when
// the list shows, when a download starts, after each request) are ready by the next, as they
// are for a person, rather than still starting when the next iteration comes at once.
void PauseAsAPersonWould() {
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
}

// One app and one double for the whole run.
struct App {
  App() {
    ::setenv(Settings::kAccountServiceUrlVariables[1], service.Url().c_str(), 1);
    sys::Culture::SetCurrent("en_US");
    fdn::MainLoop::Main().UseVirtualClock(true);
    auto window = LaunchApp();
    fdn::MainLoop::Main().RunUntilIdle();
    shell = ShellOf(window);
    if (!shell || !shell->Screen<AccountLoginController>(SplitViewController::ScreenIndex::Login))
      throw std::runtime_error("no shell with a login screen");
  }

  BenchScratch scratch{"account-bench"};
  AccountServiceDouble service;
  std::shared_ptr<SplitViewController> shell;
};

App& TheApp() {
  static App app;
  return app;
}

void BM_LoginTapToSummaryShown(benchmark::State& state) {
  auto& app = TheApp();
  auto& login = *app.shell->Screen<AccountLoginController>(SplitViewController::ScreenIndex::Login);
  auto& home =
      *app.shell->Screen<AccountHomePageController>(SplitViewController::ScreenIndex::AccountHome);
  for (auto _ : state) {
    state.PauseTiming();
    app.shell->SetScreen(
        app.shell->Screen<AccountLoginController>(SplitViewController::ScreenIndex::Login));
    fdn::MainLoop::Main().RunUntilIdle();
    home.AccountBalTxt->setText("");
    login.UserNameText->typeText("demo");
    login.UserPasswordText->typeText("harvest");
    state.ResumeTiming();
    login.LoginButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    fdn::MainLoop::Main().RunUntilIdle();
    state.PauseTiming();
    if (home.AccountBalTxt->text() != "$170.00") state.SkipWithError("the summary did not show");
    home.LogoutButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    fdn::MainLoop::Main().RunUntilIdle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoginTapToSummaryShown)->Unit(benchmark::kMillisecond)->UseRealTime();
// The same with the CPU time of every thread of the process: the login's work runs on the main
// thread and on a worker, and the double answers on its own threads in this process too.
BENCHMARK(BM_LoginTapToSummaryShown)
    ->Name("BM_LoginTapToSummaryShown/process_cpu")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_OneMegabyteStatementDocument(benchmark::State& state) {
  auto& app = TheApp();
  auto& shell = *app.shell;
  // Logged in, on the statement list, whose fifth statement has the 1 MB document.
  shell.SetScreen(shell.Screen<AccountLoginController>(SplitViewController::ScreenIndex::Login));
  fdn::MainLoop::Main().RunUntilIdle();
  shell.Screen<AccountLoginController>(SplitViewController::ScreenIndex::Login)
      ->UserNameText->typeText("demo");
  shell.Screen<AccountLoginController>(SplitViewController::ScreenIndex::Login)
      ->UserPasswordText->typeText("harvest");
  shell.Screen<AccountLoginController>(SplitViewController::ScreenIndex::Login)
      ->LoginButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
  fdn::MainLoop::Main().RunUntilIdle();
  shell.SetScreen(shell.Screen<AccountStatementsListController>(
      SplitViewController::ScreenIndex::StatementsList));
  fdn::MainLoop::Main().RunUntilIdle();
  if (shell
          .Screen<AccountStatementsListController>(SplitViewController::ScreenIndex::StatementsList)
          ->Statements.size() < 5) {
    state.SkipWithError("the statement list is short");
    return;
  }
  const sys::Guid document =
      shell
          .Screen<AccountStatementsListController>(SplitViewController::ScreenIndex::StatementsList)
          ->Statements[4]
          ->StatementId;
  const size_t size = AccountServiceDouble::StatementDocument(4).size();
  auto& viewer = *shell.Screen<AccountStatementViewController>(
      SplitViewController::ScreenIndex::StatementView);
  for (auto _ : state) {
    state.PauseTiming();
    viewer.StatementId = document;
    state.ResumeTiming();
    shell.PushScreen(shell.Screen<AccountStatementViewController>(
                         SplitViewController::ScreenIndex::StatementView),
                     false);
    fdn::MainLoop::Main().RunUntilIdle();
    state.PauseTiming();
    if (viewer.WebView->content().size() != size) state.SkipWithError("the document did not show");
    shell.PopScreen(false);
    fdn::MainLoop::Main().RunUntilIdle();
    PauseAsAPersonWould();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  state.counters["chunk_requests"] = static_cast<double>((size + 19999) / 20000 + 1);
  // Every request of the run, login and lists included: one connection kept throughout.
  state.counters["run_tcp_connections"] = static_cast<double>(app.service.ConnectionCount());
}
BENCHMARK(BM_OneMegabyteStatementDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bare client's download, after the same pause as the statement through the screens: on this
// virtual machine, processors left idle for a quarter of a second wake slowly, and a download
// that starts after one took half as long again as one right after another. Both are measured
// from the same start. (Arg 0: right after another, for reference.)
void BM_BareClientStatementDocument(benchmark::State& state) {
  auto& app = TheApp();
  StatementDownload download(app.service.Url());
  const sys::Guid document = sys::Guid::Parse("5a7e0000-0000-4000-8000-000000000004");
  const size_t size = AccountServiceDouble::StatementDocument(4).size();
  const bool pause = state.range(0) != 0;
  for (auto _ : state) {
    if (pause) {
      state.PauseTiming();
      PauseAsAPersonWould();
      state.ResumeTiming();
    }
    if (download.Run(document) != size) state.SkipWithError("incomplete document");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_BareClientStatementDocument)
    ->ArgName("after_pause")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The 1 MB statement's first page in a 320 x 568 web view at one pixel a point: loaded, read
// and rendered by the renderer process, the window drawn with its pixels.
void BM_StatementFirstPageShown(benchmark::State& state) {
  TheApp();
  auto bytes = AccountServiceDouble::StatementDocument(4);
  auto data = NSData::dataWithBytes(bytes.data(), bytes.size());
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
  auto controller = std::make_shared<UIViewController>();
  window->setRootViewController(controller);
  auto web = std::make_shared<UIWebView>(controller->view()->bounds());
  controller->view()->addSubview(web);
  for (auto _ : state) {
    // As the statement screen does when a download starts.
    state.PauseTiming();
    gfx::PdfRenderer::StartAhead();
    PauseAsAPersonWould();
    state.ResumeTiming();
    web->loadData(data, "application/pdf", "utf-8", nullptr);
    auto* pdf = web->pdfDocument();
    for (int i = 0; i < 10 && pdf && (!pdf->IsRead() || pdf->IsRendering()); ++i) {
      fdn::MainLoop::Main().RunUntilIdle();
      benchmark::DoNotOptimize(window->renderBitmap());
    }
    if (!pdf || pdf->ShownPixelsPerPoint(0) != 1) state.SkipWithError("the page was not shown");
  }
}
BENCHMARK(BM_StatementFirstPageShown)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same page as the web view drew it before the renderer process: poppler in this process
// reading the document (every page's size, the first page's text) and drawing the first page.
void BM_StatementFirstPageInProcess(benchmark::State& state) {
  const auto& document = AccountServiceDouble::StatementDocument(4);
  const std::vector<std::uint8_t> bytes(document.begin(), document.end());
  for (auto _ : state) {
    auto pdf = gfx::PdfDocument::Open(bytes);
    if (!pdf) {
      state.SkipWithError("poppler cannot read the statement");
      return;
    }
    for (int i = 0; i < pdf->PageCount(); ++i) benchmark::DoNotOptimize(pdf->PageSize(i));
    benchmark::DoNotOptimize(pdf->FirstPageText());
    const gfx::PdfSize size = pdf->PageSize(0);
    benchmark::DoNotOptimize(pdf->Render(0, {0, 0, size.width, size.height}, 320,
                                         static_cast<int>(320 * size.height / size.width)));
  }
}
BENCHMARK(BM_StatementFirstPageInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

void PrintRatios(const TimesReporter& reporter) {
  auto ratio = [](std::optional<double> a, std::optional<double> b) {
    return a && b && *b > 0 ? *a / *b : 0.0;
  };
  auto screens = reporter.Time("BM_OneMegabyteStatementDocument");
  auto bare = reporter.Time("BM_BareClientStatementDocument", "after_pause:1");
  auto backToBack = reporter.Time("BM_BareClientStatementDocument", "after_pause:0");
  if (screens && bare)
    std::printf(
        "1 MB statement through the screens: %.1f MB/s, %.2f x the bare client's download after "
        "the same pause (%.2f x one right after another)\n",
        AccountServiceDouble::StatementDocument(4).size() / 1e6 / (*screens / 1e3),
        ratio(screens, bare), ratio(screens, backToBack));
  auto shown = reporter.Time("BM_StatementFirstPageShown");
  auto inProcess = reporter.Time("BM_StatementFirstPageInProcess");
  if (shown && inProcess)
    std::printf(
        "statement's first page on screen through the renderer process: %.2f x poppler "
        "in the app's own process\n",
        ratio(shown, inProcess));
  const std::string login = "BM_LoginTapToSummaryShown";
  const std::string loginProcess = "BM_LoginTapToSummaryShown/process_cpu";
  if (reporter.Time(login))
    std::printf("login tap to summary: wall %.2f x the main thread's CPU, %.2f x the process's\n",
                ratio(reporter.Time(login), reporter.CpuTime(login)),
                ratio(reporter.Time(loginProcess), reporter.CpuTime(loginProcess)));
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksThenRatios(argc, argv, PrintRatios);
}
