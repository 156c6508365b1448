#include <cairo.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

#include "WithinBudget.h"
#include "foundation/testsupport/LoopbackServer.h"
#include "graphics/CGContext.h"
#include "graphics/HtmlDocument.h"

namespace {

using gfx::HtmlDocument;

constexpr CGSize kPhone{320, 568};

const char* kBidsPage = R"html(<!DOCTYPE html>
<html><head><meta name="viewport" content="width=290, user-scalable=no" />
<title>Cash bids</title>
<style>table { border-collapse: collapse; } td, th { padding: 4px 8px; }</style></head>
<body><h1>Cash bids</h1>
<table class="bids">
<tr><th>Commodity</th><th>Cash</th></tr>
<tr><td>Corn</td><td>4.40</td></tr>
<tr><td>Wheat</td><td>5.75</td></tr>
</table><p>Bids are subject to change.</p></body></html>)html";

std::optional<gfx::HtmlDocument::TextRun> Laid(const HtmlDocument& page, const std::string& text) {
  for (auto& run : page.TextRuns())
    if (run.text == text) return run;
  return std::nullopt;
}

CGRect Frame(const HtmlDocument& page, const std::string& text) {
  auto run = Laid(page, text);
  EXPECT_TRUE(run) << "no laid-out text \"" << text << "\"";
  return run ? run->frame : CGRectZero;
}

bool IsColor(const CGColor& c, double r, double g, double b) {
  return std::abs(c.red - r) < 0.05 && std::abs(c.green - g) < 0.05 &&
         std::abs(c.blue - b) < 0.05 && c.alpha > 0.95;
}

std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// A one-colour PNG as a data: address.
std::string PngDataAddress(int width, int height, double r, double g, double b) {
  auto* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  auto* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, r, g, b);
  cairo_paint(cr);
  cairo_destroy(cr);
  std::string png;
  cairo_surface_write_to_png_stream(
      surface,
      [](void* out, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  cairo_surface_destroy(surface);
  gchar* base64 = g_base64_encode(reinterpret_cast<const guchar*>(png.data()), png.size());
  std::string address = std::string("data:image/png;base64,") + base64;
  g_free(base64);
  return address;
}

// Lays the page out for a phone and draws the visible part into a white phone-sized bitmap.
std::unique_ptr<gfx::Bitmap> DrawPage(HtmlDocument& page, const CGRect& visible) {
  page.Layout(kPhone);
  auto bitmap = std::make_unique<gfx::Bitmap>(320, 568);
  bitmap->Fill({1, 1, 1, 1});
  page.Draw(bitmap->Context(), visible);
  return bitmap;
}

TEST(HtmlDocumentTest, TableCellsLieSideBySideInRowsOneUnderAnother) {
  HtmlDocument page(kBidsPage);
  page.Layout(kPhone);
  const CGRect corn = Frame(page, "Corn"), cornCash = Frame(page, "4.40");
  const CGRect wheat = Frame(page, "Wheat"), wheatCash = Frame(page, "5.75");
  const CGRect heading = Frame(page, "Commodity");
  EXPECT_GT(cornCash.X(), corn.MaxX());
  EXPECT_DOUBLE_EQ(cornCash.Y(), corn.Y());
  // The columns line up, and each row is below the one before.
  EXPECT_DOUBLE_EQ(wheatCash.X(), cornCash.X());
  EXPECT_DOUBLE_EQ(wheat.X(), corn.X());
  EXPECT_GE(corn.Y(), heading.MaxY());
  EXPECT_GE(wheat.Y(), corn.MaxY());
  // The paragraph after the table starts below it; the title in the head is not laid out.
  EXPECT_GT(Frame(page, "Bids").Y(), wheat.MaxY());
  EXPECT_FALSE(Laid(page, "Cash bids"));
  EXPECT_GT(page.ContentHeight(), Frame(page, "change.").MaxY());
}

TEST(HtmlDocumentTest, LaysOutAtTheWidthThePageAsksForScaledToTheView) {
  struct Case {
    const char* name;
    std::string head;
    int layoutWidth;
  };
  const Case cases[] = {
      {"viewport width", R"(<meta name="viewport" content="width=290, user-scalable=no" />)", 290},
      {"device width", R"(<meta name="viewport" content="width=device-width" />)", 320},
      {"no viewport", "", 320},
      {"absurdly narrow", R"(<meta name="viewport" content="width=1" />)",
       HtmlDocument::kMinLayoutWidth},
      {"absurdly wide", R"(<meta name="viewport" content="width=99999999" />)",
       HtmlDocument::kMaxLayoutWidth},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HtmlDocument page("<html><head>" + c.head + "</head><body><p>Corn</p></body></html>");
    page.Layout(kPhone);
    EXPECT_EQ(page.LayoutWidth(), c.layoutWidth);
    EXPECT_DOUBLE_EQ(page.Scale(), 320.0 / c.layoutWidth);
  }

  // The markets page asks for its width in its body's style: laid out at the view's width, its
  // text wraps inside the body's width (after 8 pixels of margin).
  HtmlDocument markets(
      "<body style=\"width: 120px\"><p>Corn Soybeans Wheat Oats Barley Canola</p></body>");
  markets.Layout(kPhone);
  EXPECT_EQ(markets.LayoutWidth(), 320);
  double right = 0;
  for (auto& run : markets.TextRuns()) right = std::max(right, run.frame.MaxX());
  EXPECT_LE(right, 8 + 120);
  EXPECT_GT(Frame(markets, "Canola").Y(), Frame(markets, "Corn").Y());
}

TEST(HtmlDocumentTest, PageWiderThanItsLayoutIsShrunkToTheView) {
  HtmlDocument page(
      R"(<meta name="viewport" content="width=200"><table><tr><td>Commodity</td><td>Delivery</td>)"
      R"(<td>Futures</td><td>Basis</td><td>Cash</td></tr></table>)");
  page.Layout(kPhone);
  EXPECT_GT(page.LayoutWidth(), 200);
  EXPECT_LT(page.Scale(), 320.0 / 200);
  EXPECT_LE(Frame(page, "Cash").MaxX(), 320);
}

TEST(HtmlDocumentTest, StyleElementsDecideTheLook) {
  HtmlDocument page(
      "<style>.big { font-size: 40px } .gone { display: none } td.pad { padding-left: 100px }"
      "</style><p class=big>Big</p><p>Small</p><p class=gone>Hidden</p>"
      "<table><tr><td class=pad>Padded</td></tr></table>");
  page.Layout(kPhone);
  EXPECT_GT(Frame(page, "Big").Height(), 2 * Frame(page, "Small").Height());
  EXPECT_FALSE(Laid(page, "Hidden"));
  EXPECT_GE(Frame(page, "Padded").X(), 100);
}

TEST(HtmlDocumentTest, DrawsBackgroundsBordersTextAndPicturesInThePage) {
  HtmlDocument page(
      "<body style='margin:0'>"
      "<div style='background-color:#ff0000;height:40px'></div>"
      "<div style='border:4px solid #0000ff;height:40px'></div>"
      "<img src='" +
      PngDataAddress(30, 20, 0, 1, 0) +
      "'><span>after</span>"
      "<p style='font-size:40px;color:#000000'>MMMM</p></body>");
  auto bitmap = DrawPage(page, CGRectMake(0, 0, 320, 568));
  EXPECT_TRUE(IsColor(bitmap->PixelAt(100, 20), 1, 0, 0));
  EXPECT_TRUE(IsColor(bitmap->PixelAt(1, 60), 0, 0, 1));    // the left border
  EXPECT_TRUE(IsColor(bitmap->PixelAt(100, 60), 1, 1, 1));  // inside the border
  EXPECT_TRUE(IsColor(bitmap->PixelAt(15, 90), 0, 1, 0));   // the picture
  EXPECT_GE(Frame(page, "after").X(), 30);
  const CGRect text = Frame(page, "MMMM");
  int dark = 0;
  for (int x = static_cast<int>(text.X()); x < text.MaxX(); ++x)
    if (IsColor(bitmap->PixelAt(x, static_cast<int>(text.MidY())), 0, 0, 0)) ++dark;
  EXPECT_GT(dark, 10);
}

// Custom properties as pages use them, declared on the root, named in another, in a style
// attribute, and given from one element to what is inside it.
TEST(HtmlDocumentTest, CustomPropertiesApply) {
  HtmlDocument page(
      "<style>:root{--red:#ff0000;--tall:40px} .warn{--mark:var(--red)}"
      " .warn{background-color:var(--mark);height:var(--tall)}</style>"
      "<body style='margin:0'><div class=warn></div>"
      "<div style='--blue:#0000ff;background-color:var(--blue);height:var(--tall)'></div>"
      "<div style='--green:#00ff00'><p style='margin:0;background-color:var(--green)'>Corn</p>"
      "</div></body>");
  auto bitmap = DrawPage(page, CGRectMake(0, 0, 320, 568));
  EXPECT_FALSE(page.WasFlattened());
  EXPECT_TRUE(IsColor(bitmap->PixelAt(100, 20), 1, 0, 0));
  EXPECT_TRUE(IsColor(bitmap->PixelAt(100, 60), 0, 0, 1));
  EXPECT_TRUE(IsColor(bitmap->PixelAt(300, static_cast<int>(Frame(page, "Corn").MidY())), 0, 1, 0));
}

TEST(HtmlDocumentTest, DrawsOnlyWhatIsInTheVisibleRect) {
  HtmlDocument page(
      "<body style='margin:0;background-color:#ff0000'><div style='height:2000px'></div></body>");
  auto bitmap = DrawPage(page, CGRectMake(0, 100, 320, 100));
  EXPECT_TRUE(IsColor(bitmap->PixelAt(10, 150), 1, 0, 0));
  EXPECT_TRUE(IsColor(bitmap->PixelAt(10, 50), 1, 1, 1));
  EXPECT_TRUE(IsColor(bitmap->PixelAt(10, 250), 1, 1, 1));
  EXPECT_DOUBLE_EQ(page.ContentHeight(), 2000);
}

TEST(HtmlDocumentTest, TapOnALinkReportsItsAddress) {
  HtmlDocument page(
      "<p>Call the <a href=\"tel:5550104210\">bids desk</a> today</p>"
      "<p><a href=\"https://example.test/markets\"><b>Markets</b></a></p>");
  page.Layout(kPhone);
  EXPECT_EQ(page.LinkAt(Frame(page, "desk").Center()), "tel:5550104210");
  EXPECT_EQ(page.LinkAt(Frame(page, "Markets").Center()), "https://example.test/markets");
  EXPECT_EQ(page.LinkAt(Frame(page, "today").Center()), std::nullopt);
  EXPECT_EQ(page.LinkAt({300, 500}), std::nullopt);
}

TEST(HtmlDocumentTest, FetchesNothingThePageLinksTo) {
  std::atomic<int> requests{0};
  fdn::LoopbackServer server([&](httplib::Server& s) {
    s.Get(".*", [&](const httplib::Request&, httplib::Response& res) {
      ++requests;
      res.set_content("p { color: red }", "text/css");
    });
  });
  HtmlDocument page("<html><head><link rel=stylesheet href=\"" + server.Url("/site.css") +
                    "\"><style>@import url(\"" + server.Url("/more.css") +
                    "\");</style></head><body><img src=\"" + server.Url("/logo.png") +
                    "\" width=10 height=10><p style=\"background-image:url(" +
                    server.Url("/bg.png") + ")\">Corn</p></body></html>");
  DrawPage(page, CGRectMake(0, 0, 320, 568));
  EXPECT_TRUE(Laid(page, "Corn"));
  EXPECT_EQ(requests.load(), 0);
}

TEST(HtmlDocumentTest, BadPagesShowWhatCanBeRead) {
  struct Case {
    const char* name;
    std::string html;
    const char* shown;  // a word that must be laid out, or null
  };
  const Case cases[] = {
      {"truncated in a cell", "<table><tr><td>Corn</td><td>4.5", "4.5"},
      {"truncated in a tag", "<p>Corn</p><p class=\"x", "Corn"},
      {"unclosed everything", "<div><span><b>Corn<i>Wheat", "Wheat"},
      {"stray end tags", "</td></tr></table></p>Corn</div>", "Corn"},
      {"not HTML at all", "<<<>>>&&&;;;<<!--", nullptr},
      {"bad bytes", std::string("Corn \xFF\xFE\x00 Wheat", 15), "Corn"},
      {"empty", "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HtmlDocument page(c.html);
    DrawPage(page, CGRectMake(0, 0, 320, 568));
    EXPECT_GE(page.ContentHeight(), 0);
    if (c.shown) {
      EXPECT_TRUE(Laid(page, c.shown));
    }
  }
}

TEST(HtmlDocumentTest, HugeAndDeepPagesAreBounded) {
  // 100,000 nested levels: the parser and the layout would recurse once per level.
  HtmlDocument deep("<p>top</p>" + Repeat("<div>", 100000) + "deep" + Repeat("</div>", 100000));
  deep.Layout(kPhone);
  EXPECT_TRUE(deep.WasFlattened());
  EXPECT_TRUE(Laid(deep, "top"));

  // A 32 MB page: the layout sees its first part.
  const std::string row = "<tr><td>Corn</td><td>4.52</td></tr>\n";
  HtmlDocument huge("<table>" + Repeat(row, (32u << 20) / row.size()) + "</table>");
  huge.Layout(kPhone);
  EXPECT_TRUE(huge.WasCut());
  EXPECT_TRUE(Laid(huge, "4.52"));
  EXPECT_LT(huge.TextRuns().size(), gfx::MarkupLimits{}.maxElements);
  DrawPage(huge, CGRectMake(0, huge.ContentHeight() - 568, 320, 568));
}

// Pages whose layout grows exponentially with their nesting or quadratically with a cluster's
// length, each a few hundred bytes to a hundred kilobytes: built, laid out at two widths (a
// rotation or a scale change lays the page out again) and drawn, each well inside the bound that
// keeps the main loop free. Without the bounds the first took minutes and several never ended.
TEST(HtmlDocumentTest, PagesThatWouldExplodeLayOutPromptlyShowingTheirText) {
  std::string formatting;
  for (int i = 0; i < 2000; ++i)
    formatting += "<font size=" + std::to_string(i % 7 + 1) + "><b><i>";
  struct Case {
    const char* name;
    std::string html;
    const char* shown;  // a word the page must still show
  };
  const Case cases[] = {
      {"twenty nested tables",
       Repeat("<table><tr><td>x</td><td>", 20) + "Corn" + Repeat("</td></tr></table>", 20), "Corn"},
      {"unclosed tables", Repeat("<table><tr><td>x<td>", 2000) + "Corn", "Corn"},
      {"unclosed divs", Repeat("<div>x ", 15000) + "Corn", "Corn"},
      {"unclosed lists", Repeat("<ul><li>x ", 3000) + "Corn", "Corn"},
      {"unclosed inline tags", formatting + Repeat("<p>Corn", 3000), "Corn"},
      {"styles that make every div a table cell",
       "<style>div { display: table-cell }</style>" + Repeat("<div>x ", 40) + "Corn", "Corn"},
      {"nested floats and inline blocks",
       Repeat("<div style='float:left'><span style='display:inline-block'>x ", 30) + "Corn",
       "Corn"},
      {"a huge number of elements", Repeat("<span><b>Corn</b></span> ", 100000), "Corn"},
      {"a huge text", "<p>" + Repeat("Corn 4.52 ", 200000) + "</p>", "Corn"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    HtmlDocument page(c.html);
    DrawPage(page, CGRectMake(0, 0, 320, 568));
    page.Layout({768, 1024});
    EXPECT_TRUE(Laid(page, c.shown));
    EXPECT_TRUE(page.WasCut() || page.WasFlattened());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Generous for a loaded machine and a sanitizer build; unbounded, these take minutes.
    EXPECT_LT(seconds, 5.0);
  }
}

// Loads the fonts in this process, as the app has them long before a page comes, so that a case
// run under its own budget spends it on the page: loading them there, under the address-space
// limit, the font library's own threads may find no room and crash the case.
void LoadFonts() {
  static const bool loaded = [] {
    HtmlDocument plain("<p>Corn <b>4.52</b></p>");
    DrawPage(plain, CGRectMake(0, 0, 320, 568));
    return true;
  }();
  (void)loaded;
}

// A cell's span is taken as HTML takes it, at most 1,000 columns and 65,534 rows, any other
// element's as 1, and a table's grid counts in the page's budget. Each page runs under its own
// budget: unbounded, the first page of 30 bytes took gigabytes.
TEST(HtmlDocumentTest, HugeSpansAreClampedAndTheGridBounded) {
  LoadFonts();
  EXPECT_TRUE(WithinBudget([] {
    HtmlDocument one("<table><td colspan=2147483647>Corn");
    DrawPage(one, CGRectMake(0, 0, 320, 568));
    EXPECT_TRUE(Laid(one, "Corn"));
    EXPECT_FALSE(one.WasCut());
  }));
  EXPECT_TRUE(WithinBudget([] {
    HtmlDocument rows("<table>" +
                      Repeat("<tr><td colspan=10000000>Corn</td><td rowspan=99999999>x", 2000) +
                      "</table><p>after");
    DrawPage(rows, CGRectMake(0, 0, 320, 568));
    EXPECT_TRUE(rows.WasCut());
    EXPECT_TRUE(Laid(rows, "Corn"));
    EXPECT_LE(rows.TextRuns().size(), 2 * gfx::MarkupLimits{}.maxTableSlots / 1000);
  }));
  // The engine reads spans from any element its style makes a cell.
  EXPECT_TRUE(WithinBudget([] {
    HtmlDocument styled(
        "<style>b{display:table-cell}</style><div style=\"display:table\">"
        "<div style=\"display:table-row\"><b colspan=4000000>Corn");
    DrawPage(styled, CGRectMake(0, 0, 320, 568));
    EXPECT_TRUE(Laid(styled, "Corn"));
  }));
}

// Bids and markets pages of 30 to 130 KB built to cost the layout engine the most for their size,
// each shape of selector, rule and grid it spends its time or memory on. Each lays out at two
// widths and draws within a second of CPU and 150 MB of its own; unbounded, they took from
// seconds to minutes and hundreds of megabytes.
TEST(HtmlDocumentTest, PagesBuiltToCostTheMostForTheirSizeLayOutWithinTheirBudget) {
  auto rules = [](int count, auto rule) {
    std::string sheet = "<style>";
    for (int k = 1; k <= count; ++k) sheet += rule(k);
    return sheet + "</style>";
  };
  const std::string emptyIs = Repeat("<i></i>", 3990);
  std::string doubling = "--a0:xxxxxxxx;";
  for (int k = 1; k < 30; ++k)
    doubling += "--a" + std::to_string(k) + ":var(--a" + std::to_string(k - 1) + ") var(--a" +
                std::to_string(k - 1) + ");";
  struct Case {
    const char* name;
    std::string html;
  };
  const Case cases[] = {
      {"structural pseudo-classes walking two thousand siblings",
       rules(400,
             [](int k) { return "i:nth-last-of-type(" + std::to_string(k) + "){color:red}"; }) +
           "<div>" + Repeat("<i>x</i>", 2000) + "</div>"},
      {"one compound of thousands of structural pseudo-classes",
       "<style>i" + Repeat(":nth-child(1n)", 6870) + "{color:red}</style>" + emptyIs},
      {"structural pseudo-classes inside :not()",
       rules(2400,
             [](int k) { return ":not(:nth-last-child(" + std::to_string(k) + ")){color:red}"; }) +
           Repeat("<i></i>", 3000)},
      {"first-child over empty inline siblings",
       rules(3800, [](int) { return std::string("i:first-child{color:red}"); }) + emptyIs},
      {"a grid of style-made cells",
       "<style>b{display:table-cell}</style><div style=display:table>" +
           Repeat("<p style=display:table-row><b colspan=1000>x</b></p>", 1500)},
      {"thousands of rules matching every element",
       rules(5000, [](int) { return std::string("i{color:red}"); }) + emptyIs},
      {"a long content on every element",
       "<style>i::before{content:\"" + Repeat("a ", 20000) + "\"}</style>" + emptyIs},
      {"a custom property naming itself twice",
       "<style>p{--a:var(--a) var(--a)} p{width:var(--a)}</style><p>x</p>"},
      {"custom properties naming each other",
       "<style>p{--a:var(--b)} p{--b:var(--a)} p{width:var(--a)}</style><p>x</p>"},
      {"custom properties doubling thirty times",
       "<style>p{" + doubling + "width:var(--a29)}</style><p>x</p>"},
      {"custom properties doubling thirty times from the root",
       "<style>:root{" + doubling + "} p{width:var(--a29)}</style><p>x</p>"},
      {"custom properties doubling in style attributes",
       "<div style='" + doubling + "'><p style='width:var(--a29)'>x</p></div>"},
      {"a custom property naming itself in a style attribute",
       "<div style='--a:var(--a) var(--a)'><p style='width:var(--a)'>x</p></div>"},
  };
  LoadFonts();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_LE(c.html.size(), 130u * 1024);
    EXPECT_TRUE(WithinBudget([&] {
      HtmlDocument page(c.html);
      DrawPage(page, CGRectMake(0, 0, 320, 568));
      page.Layout({768, 1024});
      EXPECT_GE(page.ContentHeight(), 0);
    }));
  }
}

// Matching a selector of many descendant combinators tries every choice of ancestors: unbounded,
// this page of 180 bytes takes seconds (one of 31 levels and 20 combinators, minutes). Its rule is
// dropped before the engine matches it, so it lays out about as fast as the same page with a
// plain selector.
TEST(HtmlDocumentTest, SelectorsCostlyToMatchAreDroppedBeforeMatching) {
  auto page = [](int combinators) {
    std::string html = "<style>p";
    for (int i = 0; i < combinators; ++i) html += " *";
    return html + "{color:red}</style>" + Repeat("<div>", 26) + "Corn";
  };
  auto secondsFor = [](const std::string& html, bool& flattened) {
    const auto start = std::chrono::steady_clock::now();
    HtmlDocument document(html);
    DrawPage(document, CGRectMake(0, 0, 320, 568));
    flattened = document.WasFlattened();
    EXPECT_TRUE(Laid(document, "Corn"));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  bool flattened = false;
  const double plain = secondsFor(page(1), flattened);
  EXPECT_FALSE(flattened);
  const double costly = secondsFor(page(12), flattened);
  EXPECT_TRUE(flattened);
  EXPECT_LT(costly, 10 * plain + 0.2);
  // The same selector spelled with character references in a style element inside SVG, whose
  // text the parser decodes.
  std::string spelled = "<svg><style>p";
  for (int i = 0; i < 12; ++i) spelled += "&#32;*";
  spelled += "{color:red}</style></svg>" + Repeat("<div>", 26) + "Corn";
  const double decoded = secondsFor(spelled, flattened);
  EXPECT_TRUE(flattened);
  EXPECT_LT(decoded, 10 * plain + 0.2);
}

// Past the layout's budget, a page shows as its text in its own lines, nothing of it lost.
TEST(HtmlDocumentTest, APageWhoseStylesNestTooDeepShowsAsItsText) {
  std::string html = "<head><title>Bids</title><style>div { display: table-cell }</style></head>";
  for (int i = 1; i <= 20; ++i) html += "<div>level" + std::to_string(i) + "\n";
  html += "<p>Corn &amp; beans &lt;4.52&gt;</p>";
  html += "<table><tr><td>Wheat</td><td>5.87</td></tr></table>";
  HtmlDocument page(html);
  page.Layout(kPhone);
  EXPECT_TRUE(page.WasFlattened());
  EXPECT_FALSE(Laid(page, "Bids"));  // the head's title is not shown, as before
  for (int i = 1; i <= 20; ++i) EXPECT_TRUE(Laid(page, "level" + std::to_string(i))) << i;
  EXPECT_TRUE(Laid(page, "&"));
  EXPECT_TRUE(Laid(page, "<4.52>"));
  // One level a line, down the page.
  EXPECT_GT(Frame(page, "level2").Y(), Frame(page, "level1").Y());
  EXPECT_DOUBLE_EQ(Frame(page, "level2").X(), Frame(page, "level1").X());
  // Paragraphs and rows start lines; cells stay apart on theirs.
  EXPECT_GT(Frame(page, "Wheat").Y(), Frame(page, "Corn").Y());
  EXPECT_DOUBLE_EQ(Frame(page, "5.87").Y(), Frame(page, "Wheat").Y());
  EXPECT_GT(Frame(page, "5.87").X(), Frame(page, "Wheat").MaxX());
}

// The pages the bids and markets double serves come through the bounds untouched, so they lay
// out exactly as the engine lays them out.
TEST(HtmlDocumentTest, TheServicesPagesAreLaidOutWhole) {
  for (const char* name : {"bids.html", "bids-plain.html", "markets.html"}) {
    SCOPED_TRACE(name);
    std::ifstream file(std::string(FIELDAPP_PAGES_FIXTURES) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    // Filled in as the double fills its templates.
    const std::string html =
        std::regex_replace(text.str(), std::regex("\\{\\{[a-z_]+\\}\\}"), "42");
    ASSERT_GT(html.size(), 50u);
    const auto bounded = gfx::BoundMarkup(html);
    EXPECT_EQ(bounded.html, html);
    EXPECT_FALSE(bounded.cut || bounded.flattened);
    HtmlDocument page(html);
    for (CGSize size : {kPhone, CGSize{768, 1024}}) {
      page.Layout(size);
      EXPECT_FALSE(page.WasCut());
      EXPECT_FALSE(page.WasFlattened());
      EXPECT_TRUE(Laid(page, "bids"));
    }
  }
}

}  // namespace
