#include <chrono>
#include <functional>
#include <regex>
#include <string>

#include "AccountServiceDouble.h"
#include "LoopGapWatch.h"
#include "PeakMemory.h"
#include "UiTestSupport.h"
#include "foundation/MainLoop.h"
#include "foundation/NSData.h"
#include "graphics/CGContext.h"
#include "graphics/HtmlDocument.h"
#include "graphics/PdfDocument.h"
#include "graphics/PdfRenderer.h"
#include "graphics/testsupport/PdfFixtures.h"
#include "graphics/testsupport/PngFixtures.h"
#include "ui/PdfPages.h"
#include "ui/UIScreen.h"
#include "ui/UIScrollView.h"
#include "ui/UIViewController.h"
#include "ui/UIWebView.h"

namespace {

using WebViewTest = UiTest;

// A white page with a red band 50 points high, 100 points from the top, and a long tail.
const char* kBandPage =
    "<body style='margin:0'><div style='height:100px'></div>"
    "<div style='height:50px;background-color:#ff0000'></div><div style='height:2000px'></div>"
    "</body>";

std::unique_ptr<gfx::Bitmap> Render(UIView& view) {
  auto bitmap = std::make_unique<gfx::Bitmap>(static_cast<int>(view.frame().Width()),
                                              static_cast<int>(view.frame().Height()));
  bitmap->Fill({1, 1, 1, 1});
  view.render(bitmap->Context());
  return bitmap;
}

bool IsBlack(const CGColor& c) {
  return c.red < 0.05 && c.green < 0.05 && c.blue < 0.05 && c.alpha > 0.95;
}

std::shared_ptr<NSData> Data(const std::vector<std::uint8_t>& bytes) {
  return NSData::dataWithBytes(bytes.data(), bytes.size());
}

// Waits for the renderer process's answers under way (each handed back through the main loop).
void Settle() {
  fdn::MainLoop::Main().RunUntilIdle();
}

// Renders the view as often as it takes the PDF renderer to answer what each drawing asked for.
std::unique_ptr<gfx::Bitmap> RenderSettled(UIWebView& web) {
  auto bitmap = Render(web);
  for (int i = 0; i < 20 && web.pdfDocument() && web.pdfDocument()->IsRendering(); ++i) {
    Settle();
    bitmap = Render(web);
  }
  return bitmap;
}

TEST_F(WebViewTest, PageScrollsByTheScrollViewsOffsetIncludingThePullDown) {
  auto web = std::make_shared<UIWebView>(CGRectMake(0, 0, 320, 568));
  auto scroll = web->scrollView();
  web->loadHTMLString(kBandPage, nullptr);
  ASSERT_TRUE(web->htmlDocument());
  EXPECT_DOUBLE_EQ(web->contentHeight(), 2150);
  EXPECT_EQ(scroll->contentSize(), (CGSize{320, 2150}));
  EXPECT_EQ(web->dumpDetails(),
            "text/html " + std::to_string(std::string(kBandPage).size()) + " height 2150");

  struct Case {
    double offset;
    int redAt;  // a row in the band
    int whiteAt;
  };
  // Scrolled down the band moves up; pulled down past the top (the pull-to-refresh offset) it
  // moves down.
  const Case cases[] = {{0, 125, 90}, {100, 25, 90}, {-49, 174, 125}, {-60, 185, 130}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    scroll->setContentOffset({0, c.offset});
    EXPECT_TRUE(scroll->needsDisplay());
    auto bitmap = Render(*web);
    EXPECT_TRUE(IsRed(bitmap->PixelAt(10, c.redAt)));
    EXPECT_FALSE(IsRed(bitmap->PixelAt(10, c.whiteAt)));
  }
}

TEST_F(WebViewTest, ANewDocumentStartsAtItsTopAndAPullAboveTheTopStays) {
  auto web = std::make_shared<UIWebView>(CGRectMake(0, 0, 320, 568));
  auto scroll = web->scrollView();
  struct Case {
    const char* name;
    double before;
    std::function<void()> load;
    double after;
  };
  const std::string longText(4000, 'x');
  const Case cases[] = {
      {"a page", 900, [&] { web->loadHTMLString(kBandPage, nullptr); }, 0},
      {"a PDF", 300,
       [&] { web->loadData(Data(gfx::testing::MakePdf(3)), "application/pdf", "utf-8", nullptr); },
       0},
      {"a text", 120,
       [&] {
         web->loadData(Data({longText.begin(), longText.end()}), "text/plain", "utf-8", nullptr);
       },
       0},
      {"nothing", 60, [&] { web->loadHTMLString("", nullptr); }, 0},
      {"a page pulled down past its top", -49, [&] { web->loadHTMLString(kBandPage, nullptr); },
       -49},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    web->loadHTMLString(kBandPage, nullptr);
    scroll->setContentOffset({0, c.before});
    c.load();
    Settle();
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, c.after}));
  }
}

TEST_F(WebViewTest, EveryDocumentShownScrollsWithoutAnyoneAskingForTheScrollView) {
  auto controller = std::make_shared<UIViewController>();
  auto web = std::make_shared<UIWebView>(CGRectMake(0, 0, 320, 568));
  controller->view()->addSubview(web);
  auto window = ShowWindow(controller);
  web->loadData(Data(gfx::testing::MakePdf(3)), "application/pdf", "utf-8", nullptr);
  Settle();
  // What a person's drag and wheel reach: the view under the pointer takes them.
  auto hit = window->hitTest({160, 300}, nullptr);
  ASSERT_TRUE(hit);
  EXPECT_TRUE(hit->takesDrag());
  EXPECT_TRUE(hit->takesScroll());
  hit->scrollBy({160, 300}, {0, 3});
  EXPECT_EQ(web->scrollView()->contentOffset().y, 3 * UIScrollView::WheelLine);
}

TEST_F(WebViewTest, PdfPagesFillTheViewsWidthAndFollowItsSize) {
  auto web = std::make_shared<UIWebView>(CGRectMake(0, 0, 320, 568));
  web->loadData(Data(gfx::testing::MakePdf(2)), "application/pdf", "utf-8", nullptr);
  auto* pdf = web->pdfDocument();
  ASSERT_TRUE(pdf);
  // Read in the renderer process: empty until it answers.
  EXPECT_EQ(web->contentHeight(), 0);
  Settle();
  ASSERT_TRUE(pdf->IsRead());
  EXPECT_EQ(pdf->PageFrame(0), CGRectMake(0, 0, 320, 320 * 792.0 / 612));
  EXPECT_DOUBLE_EQ(web->contentHeight(), pdf->ContentHeight());
  EXPECT_EQ(web->shownText(), "Page 1");
  EXPECT_TRUE(std::regex_match(web->dumpDetails(),
                               std::regex("application/pdf \\d+ \"Page 1\" height \\d+")))
      << web->dumpDetails();
  // The renderer that read it rendered the top of the first page as well: the first drawing
  // shows it.
  auto bitmap = Render(*web);
  EXPECT_TRUE(IsBlack(bitmap->PixelAt(0, 10)));
  bitmap = RenderSettled(*web);
  EXPECT_TRUE(IsBlack(bitmap->PixelAt(0, 10)));
  EXPECT_TRUE(IsBlack(bitmap->PixelAt(319, 10)));
  EXPECT_EQ(pdf->ShownPixelsPerPoint(0), 1);

  // On a screen of two pixels a point the pages are rendered again at that scale.
  UIScreen::mainScreen().setScale(2);
  web->scrollView()->setNeedsDisplay();
  RenderSettled(*web);
  UIScreen::mainScreen().setScale(1);
  EXPECT_EQ(pdf->ShownPixelsPerPoint(0), 2);

  web->setFrame(CGRectMake(0, 0, 640, 568));
  EXPECT_EQ(pdf->PageFrame(0).Width(), 640);
  EXPECT_EQ(web->scrollView()->contentSize(), (CGSize{640, pdf->ContentHeight()}));
}

// Each line of text on a statement's pages, as the web view shows it at 1x, 2x and 3x and
// scrolled by whole, half and odd points, is exactly the line poppler draws of the page in one
// piece at that scale: the parts a page is drawn in (the first view's, and those rendered as the
// view scrolls) meet row for row, none lost or doubled.
TEST_F(WebViewTest, EveryTextLineOfAStatementIsDrawnAsPopplerDrawsTheWholePage) {
  const std::string& statement = AccountServiceDouble::StatementDocument(0);
  const std::vector<std::uint8_t> bytes(statement.begin(), statement.end());
  auto whole = gfx::PdfDocument::Open(bytes);
  ASSERT_TRUE(whole);
  ASSERT_GE(whole->PageCount(), 2);
  const double width = 320, height = 568;
  for (int scale : {1, 2, 3}) {
    SCOPED_TRACE("at " + std::to_string(scale) + "x");
    UIScreen::mainScreen().setScale(scale);
    auto web = std::make_shared<UIWebView>(CGRectMake(0, 0, width, height));
    web->loadData(Data(bytes), "application/pdf", "utf-8", nullptr);
    const auto* pdf = web->pdfDocument();
    for (int i = 0; i < 50 && !(pdf->IsRead() && !pdf->IsRendering()); ++i) Settle();
    ASSERT_TRUE(pdf->IsRead());
    // Each page drawn in one piece at the view's scale, whole pixels across.
    const int columns = static_cast<int>(width) * scale;
    std::vector<std::vector<std::uint32_t>> pages;
    for (int page = 0; page < whole->PageCount(); ++page) {
      const auto size = whole->PageSize(page);
      const double pixelsPerPoint = columns / size.width;
      const int rows = static_cast<int>(std::ceil(size.height * pixelsPerPoint));
      pages.push_back(
          whole->Render(page, {0, 0, size.width, rows / pixelsPerPoint}, columns, rows));
    }
    // The first view as the renderer that read the document drew it, then scrolled.
    int compared = 0;
    bool first = true;
    for (double offset : {0.0, 0.0, 376.5, 413.25, 651.0, 797.7}) {
      SCOPED_TRACE("scrolled by " + std::to_string(offset) + (first ? " (first view)" : ""));
      web->scrollView()->setContentOffset({0, offset});
      gfx::Bitmap shown(columns, static_cast<int>(height) * scale);
      auto draw = [&] {
        shown.Fill({1, 1, 1, 1});
        shown.Context().SaveState();
        shown.Context().ScaleCTM(scale, scale);
        web->render(shown.Context());
        shown.Context().RestoreState();
      };
      draw();
      for (int i = 0; i < 20 && !first && pdf->IsRendering(); ++i) {
        Settle();
        draw();
      }
      first = false;
      auto shownRow = [&](int y) {
        return reinterpret_cast<const std::uint32_t*>(shown.Data() + y * shown.Stride());
      };
      for (int page = 0; page < whole->PageCount(); ++page) {
        const auto& pixels = pages[static_cast<size_t>(page)];
        const int rows = static_cast<int>(pixels.size()) / columns;
        auto row = [&](int y) { return pixels.data() + static_cast<size_t>(y) * columns; };
        auto inked = [&](int y) {
          return std::any_of(row(y), row(y) + columns,
                             [](std::uint32_t p) { return p != 0xffffffff; });
        };
        // Where the page lies in the picture, give or take the rounding of its place.
        const int top = static_cast<int>(std::lround((pdf->PageFrame(page).Y() - offset) * scale));
        for (int y = 0; y < rows;) {
          if (!inked(y)) {
            ++y;
            continue;
          }
          int end = y;
          while (end < rows && inked(end)) ++end;
          // A line wholly in the picture is found whole, row for row, near its place.
          if (top + y - 2 >= 0 && top + end + 2 <= shown.Height()) {
            bool found = false;
            for (int shift = -2; shift <= 2 && !found; ++shift) {
              found = true;
              for (int r = y; r < end && found; ++r)
                found = std::equal(row(r), row(r) + columns, shownRow(top + shift + r));
            }
            EXPECT_TRUE(found) << "page " << page << ", the line of rows " << y << " to " << end;
            ++compared;
          }
          y = end;
        }
      }
    }
    EXPECT_GT(compared, 100) << "lines compared";
  }
  UIScreen::mainScreen().setScale(1);
}

TEST_F(WebViewTest, DocumentsThatCannotBeShownKeepTheirLineAndEmptyOnesShowNothing) {
  auto web = std::make_shared<UIWebView>(CGRectMake(0, 0, 320, 200));
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* mimeType;
    std::string shown;
  };
  const std::string header = "%PDF-1.7\n1 0 obj <<";
  const Case cases[] = {
      {"a PDF poppler cannot read",
       {header.begin(), header.end()},
       "application/pdf",
       "PDF document, 19 bytes"},
      {"a picture", {0x89, 'P', 'N', 'G'}, "image/png", "image/png document, 4 bytes"},
      {"nothing", {}, "application/pdf", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    web->loadData(Data(c.bytes), c.mimeType, "utf-8", nullptr);
    Settle();
    EXPECT_FALSE(web->pdfDocument());
    EXPECT_EQ(web->shownText(), c.shown);
    auto bitmap = Render(*web);
    bool drawn = false;
    for (int y = 0; y < 40 && !drawn; ++y)
      for (int x = 0; x < 320 && !drawn; ++x) drawn = bitmap->PixelAt(x, y).red < 0.5;
    EXPECT_EQ(drawn, !c.shown.empty());
    EXPECT_EQ(web->contentHeight() > 0, !c.shown.empty());
  }
  // A damaged cross-reference table is mended by poppler, and the page is shown.
  web->loadData(Data(gfx::testing::BreakCrossReferences(gfx::testing::MakePdf(1))),
                "application/pdf", "utf-8", nullptr);
  Settle();
  ASSERT_TRUE(web->pdfDocument());
  EXPECT_TRUE(web->pdfDocument()->IsRead());
}

TEST_F(WebViewTest, APdfZoomsAboutThePointerFromTheViewsWidthToFourTimesIt) {
  auto controller = std::make_shared<UIViewController>();
  auto web = std::make_shared<UIWebView>(CGRectMake(0, 0, 320, 568));
  controller->view()->addSubview(web);
  auto window = ShowWindow(controller);
  auto scroll = web->scrollView();
  EXPECT_FALSE(web->takesZoom()) << "nothing to zoom yet";
  web->loadData(Data(gfx::testing::MakePdf(3)), "application/pdf", "utf-8", nullptr);
  Settle();
  ASSERT_TRUE(web->takesZoom());
  const double fitted = web->contentHeight();

  // Twice as large about (100, 200): that point of the page stays under the pointer.
  scroll->setContentOffset({0, 300});
  web->zoomAt({100, 200}, 2);
  EXPECT_EQ(web->zoomScale(), 2);
  EXPECT_EQ(scroll->contentSize().width, 640);
  EXPECT_NEAR(web->contentHeight(), 2 * fitted, 3 * ui::PdfPages::kPageGap);
  EXPECT_NEAR(scroll->contentOffset().x, 100, 1e-9);
  EXPECT_NEAR(scroll->contentOffset().y, 2 * 500 - 200, 1e-9);
  EXPECT_TRUE(scroll->scrollsHorizontally());
  // Rendered again at the scale shown, not the old pixels scaled.
  RenderSettled(*web);
  auto* pdf = web->pdfDocument();
  EXPECT_EQ(pdf->ShownPixelsPerPoint(pdf->LastDrawnPages().front()), 1);
  EXPECT_EQ(pdf->PageFrame(0).Width(), 640);

  // Never past four times, never below the view's width.
  web->zoomAt({0, 0}, 100);
  EXPECT_EQ(web->zoomScale(), UIWebView::kMaxZoom);
  web->zoomAt({0, 0}, 0.001);
  EXPECT_EQ(web->zoomScale(), 1);
  EXPECT_EQ(scroll->contentSize().width, 320);
  EXPECT_FALSE(scroll->scrollsHorizontally());

  // A new document opens fitted, at its top.
  web->zoomAt({0, 0}, 3);
  scroll->setContentOffset({200, 900});
  web->loadData(Data(gfx::testing::MakePdf(2)), "application/pdf", "utf-8", nullptr);
  Settle();
  EXPECT_EQ(web->zoomScale(), 1);
  EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, 0}));
  EXPECT_EQ(scroll->contentSize().width, 320);

  // Only a PDF zooms.
  web->loadHTMLString(kBandPage, nullptr);
  EXPECT_FALSE(web->takesZoom());
}

TEST_F(WebViewTest, APageThatCannotBeRenderedSaysSoAndTheOthersAreShown) {
  // Each try of the page that draws for ever ends at a CPU second.
  struct QuickLimits {
    QuickLimits() {
      gfx::PdfRenderer::Limits limits;
      limits.cpuSeconds = 1;
      gfx::PdfRenderer::SetDefaultLimits(limits);
    }
    ~QuickLimits() { gfx::PdfRenderer::SetDefaultLimits({}); }
  } quick;
  const PeakMemory peak;
  auto web = std::make_shared<UIWebView>(CGRectMake(0, 0, 320, 568));
  auto& loop = fdn::MainLoop::Main();
  loop.UseVirtualClock(false);
  web->loadData(Data(gfx::testing::MakeDrawingBombPdf(3, 1)), "application/pdf", "utf-8", nullptr);
  // The main loop is never held: a timer due every 0.1 s keeps running meanwhile.
  LoopGapWatch gaps;
  auto* pdf = web->pdfDocument();
  ASSERT_TRUE(loop.RunUntil([&] { return pdf->IsRead() && !pdf->IsRendering(); }, 30));
  EXPECT_EQ(web->shownText(), "Page 1");
  // The first view ran into the limit on the middle page.
  EXPECT_TRUE(pdf->PageFailed(1));
  // The middle page in view with the ends of the others.
  auto scroll = web->scrollView();
  scroll->setContentOffset({0, pdf->PageFrame(1).Y() - 100});
  for (int i = 0; i < 4; ++i) {
    Render(*web);
    ASSERT_TRUE(
        loop.RunUntil([&] { return !pdf->IsRendering(); }, 2 * gfx::PdfRenderer::kTimeoutSeconds));
  }
  // A page that ran into the renderer's limits would again at the same scale: it is not asked
  // for again however often it is drawn, and the last page alone was rendered.
  EXPECT_EQ(pdf->RendersAsked(), 1);
  auto bitmap = Render(*web);
  gaps.Stop();
  EXPECT_TRUE(pdf->PageFailed(1));
  EXPECT_FALSE(pdf->PageFailed(0));
  EXPECT_FALSE(pdf->PageFailed(2));
  EXPECT_LT(gaps.LongestGap(), 1.0);
  if (!kUnderAddressSanitizer) {
    EXPECT_LT(peak.GrowthMegabytes(), 400);
  }

  // The failed page is white but for its line; the page after it shows its band.
  const int failedTop = static_cast<int>(pdf->PageFrame(1).Y() - scroll->contentOffset().y);
  int dark = 0;
  for (int y = failedTop; y < failedTop + 60; ++y)
    for (int x = 0; x < 320; ++x) dark += bitmap->PixelAt(x, y).red < 0.5;
  EXPECT_GT(dark, 20) << "the line saying so";
  EXPECT_LT(dark, 320 * 20) << "no band: nothing of the page itself";
  const int nextTop = static_cast<int>(pdf->PageFrame(2).Y() - scroll->contentOffset().y);
  ASSERT_LT(nextTop + 10, 568);
  EXPECT_TRUE(IsBlack(bitmap->PixelAt(160, nextTop + 10)));

  // At another scale it is asked for again, once.
  UIScreen::mainScreen().setScale(2);
  scroll->setNeedsDisplay();
  for (int i = 0; i < 3; ++i) {
    Render(*web);
    ASSERT_TRUE(
        loop.RunUntil([&] { return !pdf->IsRendering(); }, 2 * gfx::PdfRenderer::kTimeoutSeconds));
  }
  UIScreen::mainScreen().setScale(1);
  EXPECT_TRUE(pdf->PageFailed(1));
  EXPECT_EQ(pdf->RendersAsked(), 1 + 2 + 1) << "the pages around it at 2x, and it once";
  loop.ResetForTesting();
}

// A page's text reads each '&' once, looking a few letters ahead for its ';' (an unbounded look
// made half a megabyte of them take over a second, 4 MB minutes), and covers the part of the page
// that is laid out.
TEST_F(WebViewTest, APagesTextIsReadInLinearTimeFromThePartLaidOut) {
  EXPECT_EQ(UIWebView::TextOfHtml("<p>Bids &amp; prices &lt;4.52&gt;</p><p>a & b; c &#x41;</p>"),
            "Bids & prices <4.52>\na & b; c A");
  auto secondsFor = [](const std::string& html) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(UIWebView::TextOfHtml(html).size(), html.size());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  const size_t size = 512 * 1024;
  const double letters = secondsFor(std::string(size, 'a'));
  const double ampersands = secondsFor(std::string(size, '&'));
  EXPECT_LT(ampersands, 10 * letters + 0.1);

  std::string page = "<p>Corn 4.52</p>";
  while (page.size() < 4 * gfx::MarkupLimits{}.maxBytes) page += "<p>Wheat 5.87 &amp;</p>";
  page += "<p>Tail</p>";
  auto web = std::make_shared<UIWebView>(CGRectMake(0, 0, 320, 568));
  web->loadHTMLString(page, nullptr);
  ASSERT_TRUE(web->htmlDocument());
  EXPECT_TRUE(web->htmlDocument()->WasCut());
  EXPECT_EQ(web->shownText().rfind("Corn 4.52\nWheat 5.87 &\n", 0), 0u);
  EXPECT_EQ(web->shownText().find("Tail"), std::string::npos);
  EXPECT_LT(web->shownText().size(), gfx::MarkupLimits{}.maxBytes);
}

// A view past the renderer's pixel bound is rendered once at the best scale the bound allows,
// and drawing the unchanged view again asks for nothing more.
TEST_F(WebViewTest, AViewPastThePixelBoundIsRenderedOnceAtAReducedScale) {
  auto web = std::make_shared<UIWebView>(CGRectMake(0, 0, 4000, 5200));
  web->loadData(Data(gfx::testing::MakePdf(1)), "application/pdf", "utf-8", nullptr);
  Settle();
  auto* pdf = web->pdfDocument();
  ASSERT_TRUE(pdf && pdf->IsRead());
  gfx::Bitmap bitmap(100, 100);
  const CGRect visible = CGRectMake(0, 0, 4000, 5200);
  for (int i = 0; i < 6; ++i) {
    const_cast<ui::PdfPages*>(pdf)->Draw(bitmap.Context(), visible, 1);
    Settle();
  }
  EXPECT_GT(pdf->ShownPixelsPerPoint(0), 0);
  EXPECT_LT(pdf->ShownPixelsPerPoint(0), 1) << "drawn at a reduced scale";
  EXPECT_EQ(pdf->RendersAsked(), 1);
}

TEST_F(WebViewTest, TapOnALinkIsReportedAndNotFollowed) {
  auto controller = std::make_shared<UIViewController>();
  auto web = std::make_shared<UIWebView>(CGRectMake(0, 0, 320, 568));
  controller->view()->addSubview(web);
  auto window = ShowWindow(controller);
  web->loadHTMLString(
      "<body style='margin:0'><div style='height:300px'></div>"
      "<a href='https://example.test/markets' style='font-size:30px'>Markets</a></body>",
      web->baseURL());
  std::vector<std::string> tapped;
  web->LinkTapped.Add(sys::Event<UIWebView&, const std::string&>::MakeHandler(
      [&](UIWebView&, const std::string& url) { tapped.push_back(url); }));
  CGRect link{};
  for (auto& run : web->htmlDocument()->TextRuns())
    if (run.text == "Markets") link = run.frame;
  ASSERT_FALSE(link.IsEmpty());

  window->sendTouch(link.Center());
  window->sendTouch({10, 10});
  web->scrollView()->setContentOffset({0, 200});
  window->sendTouch({link.MidX(), link.MidY() - 200});
  EXPECT_EQ(tapped, (std::vector<std::string>{"https://example.test/markets",
                                              "https://example.test/markets"}));
  EXPECT_EQ(web->loadCount(), 1);
}

// A page's pictures together hold a few screens' area of pixels: on a phone's screen (320 x 568,
// four screens 727,040 pixels) three black pictures of 320 x 600 are drawn and the fourth, past
// the budget, is an empty box of its size; a pad's larger screen has room for all four.
TEST_F(WebViewTest, APagesPicturesHoldAFewScreensOfPixels) {
  const auto png = gfx::testing::MakePng(320, 600);
  std::string page = "<body style='margin:0;background:white'>";
  for (int i = 0; i < 4; ++i)
    page += "<img style='display:block' src='" + gfx::testing::DataAddress(png, std::to_string(i)) +
            "'>";
  page += "</body>";
  for (const bool pad : {false, true}) {
    SCOPED_TRACE(pad ? "pad" : "phone");
    if (pad) UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 768, 1024));
    auto web = std::make_shared<UIWebView>(CGRectMake(0, 0, 320, 568));
    web->loadHTMLString(page, nullptr);
    EXPECT_DOUBLE_EQ(web->contentHeight(), 2400);
    for (int picture = 0; picture < 4; ++picture) {
      SCOPED_TRACE(picture);
      web->scrollView()->setContentOffset({0, picture * 600.0 + 100});
      auto bitmap = Render(*web);
      EXPECT_EQ(IsBlack(bitmap->PixelAt(160, 200)), pad || picture < 3);
    }
  }
}

}  // namespace
