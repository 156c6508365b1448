// The web view's own cost on a 320 x 568 phone window: laying out and drawing the bids page (as
// the pages double serves it, with the width the bids screen inserts), the markets page (at the
// width the markets screen asks for) and the first page of the
// 1 MB statement document (as the account double makes it), each beside a bare snapshot of the
// same window with an empty web view. Every figure carries `x_bare`: its time over that of a bare
// snapshot taken after each iteration, so both share the machine's load.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "AccountServiceDouble.h"
#include "PagesDouble.h"
#include "foundation/MainLoop.h"
#include "foundation/NSData.h"
#include "graphics/CGContext.h"
#include "pages/BidsController.h"
#include "ui/PdfPages.h"
#include "ui/UIViewController.h"
#include "ui/UIWebView.h"
#include "ui/UIWindow.h"

namespace {

// A 320 x 568 window whose root view holds a full-screen web view.
struct Window {
  Window() {
    window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
    auto controller = std::make_shared<UIViewController>();
    window->setRootViewController(controller);
    web = std::make_shared<UIWebView>(controller->view()->bounds());
    controller->view()->addSubview(web);
    web->scrollView();
  }
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UIWebView> web;
};

struct Scene {
  Scene() {
    // The bids page as the screen shows it: the double's page with the width text after <head>.
    PagesDouble pages;
    httplib::Client client("127.0.0.1", pages.Port());
    auto reply =
        client.Get("/bids?site=grainbelt-coop&layout=mobile&commodity=&location=North%20Fork");
    if (!reply || reply->status != 200) throw std::runtime_error("no bids page from the double");
    bidsPage = reply->body;
    const std::string width =
        std::string(BidsController::WidthPrefix) + "290" + BidsController::WidthSuffix;
    const auto head = bidsPage.find("<head>");
    bidsPage.insert(head == std::string::npos ? 0 : head + 6, width);
    auto markets = client.Get("/markets?site=grainbelt-coop&layout=mobile&width=290");
    if (!markets || markets->status != 200) throw std::runtime_error("no markets page");
    marketsPage = markets->body;

    auto document = AccountServiceDouble::StatementDocument(4);
    statement = NSData::dataWithBytes(document.data(), document.size());
  }

  Window measured;
  Window bare;  // its web view stays empty
  std::string bidsPage;
  std::string marketsPage;
  std::shared_ptr<NSData> statement;
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

double SecondsOf(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs `work` per iteration; after each, untimed, a bare snapshot of the empty window, so that
// x_bare compares the two under the same load.
void Measure(benchmark::State& state, const std::function<void()>& work) {
  auto& scene = TheScene();
  double workSeconds = 0, bareSeconds = 0;
  for (auto _ : state) {
    workSeconds += SecondsOf(work);
    state.PauseTiming();
    bareSeconds += SecondsOf([&] { benchmark::DoNotOptimize(scene.bare.window->renderBitmap()); });
    state.ResumeTiming();
  }
  if (bareSeconds > 0) state.counters["x_bare"] = workSeconds / bareSeconds;
}

// The bare snapshot against itself: how far x_bare strays by noise alone.
void BM_BareSnapshot(benchmark::State& state) {
  auto& scene = TheScene();
  Measure(state, [&] { benchmark::DoNotOptimize(scene.bare.window->renderBitmap()); });
}
BENCHMARK(BM_BareSnapshot)->Unit(benchmark::kMicrosecond);

// Loading parses and lays out; the snapshot draws what is in view.
void BM_BidsPageLayoutAndDraw(benchmark::State& state) {
  auto& scene = TheScene();
  Measure(state, [&] {
    scene.measured.web->loadHTMLString(scene.bidsPage, nullptr);
    benchmark::DoNotOptimize(scene.measured.window->renderBitmap());
  });
  if (!scene.measured.web->htmlDocument()) state.SkipWithError("the page was not laid out");
}
BENCHMARK(BM_BidsPageLayoutAndDraw)->Unit(benchmark::kMicrosecond);

void BM_MarketsPageLayoutAndDraw(benchmark::State& state) {
  auto& scene = TheScene();
  Measure(state, [&] {
    scene.measured.web->loadHTMLString(scene.marketsPage, nullptr);
    benchmark::DoNotOptimize(scene.measured.window->renderBitmap());
  });
  if (!scene.measured.web->htmlDocument()) state.SkipWithError("the page was not laid out");
}
BENCHMARK(BM_MarketsPageLayoutAndDraw)->Unit(benchmark::kMicrosecond);

void BM_BidsPageDrawOnly(benchmark::State& state) {
  auto& scene = TheScene();
  scene.measured.web->loadHTMLString(scene.bidsPage, nullptr);
  Measure(state, [&] { benchmark::DoNotOptimize(scene.measured.window->renderBitmap()); });
}
BENCHMARK(BM_BidsPageDrawOnly)->Unit(benchmark::kMicrosecond);

// Until the renderer process has read the document and rendered what the window shows.
void DrawSettled(Window& window) {
  benchmark::DoNotOptimize(window.window->renderBitmap());
  for (auto* pdf = window.web->pdfDocument(); pdf && (!pdf->IsRead() || pdf->IsRendering());) {
    fdn::MainLoop::Main().RunUntilIdle();
    benchmark::DoNotOptimize(window.window->renderBitmap());
  }
}

void BM_StatementFirstPageLayoutAndDraw(benchmark::State& state) {
  auto& scene = TheScene();
  Measure(state, [&] {
    scene.measured.web->loadData(scene.statement, "application/pdf", "utf-8", nullptr);
    DrawSettled(scene.measured);
  });
  if (!scene.measured.web->pdfDocument()) state.SkipWithError("the statement was not rendered");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * scene.statement->length()));
}
BENCHMARK(BM_StatementFirstPageLayoutAndDraw)->Unit(benchmark::kMicrosecond);

void BM_StatementFirstPageDrawOnly(benchmark::State& state) {
  auto& scene = TheScene();
  scene.measured.web->loadData(scene.statement, "application/pdf", "utf-8", nullptr);
  DrawSettled(scene.measured);
  Measure(state, [&] { benchmark::DoNotOptimize(scene.measured.window->renderBitmap()); });
}
BENCHMARK(BM_StatementFirstPageDrawOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
