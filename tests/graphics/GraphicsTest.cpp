/*
 * Checks drawing, picture decoding and text by their results: tests draw into an in-memory bitmap
 * and read pixels back, decode PNG bytes made on the spot, or compare measured sizes. The text
 * tests also watch a running count of the bytes handed to the shaper, which shows that long or
 * endless text is cut before the costly step. That count and the line heights fixed for tests
 * outlast a single call, so tests take differences of the one and clear the other.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TestFiles.h"
#include "graphics/CGContext.h"
#include "graphics/CGImage.h"
#include "graphics/HtmlDocument.h"
#include "graphics/ImagePixels.h"
#include "graphics/TextRenderer.h"
#include "graphics/testsupport/PngFixtures.h"

namespace {

// The tolerance of 0.02 is about 5 of 255 levels, enough for rounding. Alpha must be nearly full,
// so a translucent pixel fails whatever its colour.
bool IsColor(const CGColor& c, double r, double g, double b) {
  return std::abs(c.red - r) < 0.02 && std::abs(c.green - g) < 0.02 &&
         std::abs(c.blue - b) < 0.02 && c.alpha > 0.98;
}

// A 2 x 2 picture: top row red, bottom row blue.
std::shared_ptr<CGImage> RedOverBlue() {
  // Four bytes a pixel, row by row from the top: the first eight bytes are the red row.
  std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
  return CGImage::FromRGBA(2, 2, rgba);
}

TEST(CGContextTest, FilledAndStrokedPathAfterTranslate) {
  gfx::Bitmap bitmap(50, 50);
  bitmap.Fill({1, 1, 1, 1});
  auto& ctx = bitmap.Context();
  // Moves the square from 0..20 to 10..30 in the bitmap, and the stroke adds half a point around
  // it. The probes at 11 and 29 lie just inside, those at 5 and 35 clear of both.
  ctx.TranslateCTM(10, 10);
  CGPath path;
  path.MoveToPoint(0, 0);
  path.AddLineToPoint(20, 0);
  path.AddLineToPoint(20, 20);
  path.AddLineToPoint(0, 20);
  ctx.AddPath(path);
  ctx.SetFillColor({1, 0, 0, 1});
  ctx.SetStrokeColor({1, 0, 0, 1});
  ctx.DrawPath(CGPathDrawingMode::FillStroke);
  EXPECT_TRUE(IsColor(bitmap.PixelAt(20, 20), 1, 0, 0));
  EXPECT_TRUE(IsColor(bitmap.PixelAt(11, 29), 1, 0, 0));
  EXPECT_TRUE(IsColor(bitmap.PixelAt(5, 5), 1, 1, 1));
  EXPECT_TRUE(IsColor(bitmap.PixelAt(35, 35), 1, 1, 1));
}

TEST(CGContextTest, RestoreBringsBackColoursAlphaAndTransform) {
  gfx::Bitmap bitmap(40, 20);
  bitmap.Fill({1, 1, 1, 1});
  auto& ctx = bitmap.Context();
  ctx.SetFillColor({0, 0, 1, 1});
  ctx.SaveState();
  ctx.TranslateCTM(20, 0);
  ctx.SetFillColor({1, 0, 0, 1});
  ctx.SetAlpha(0.5);
  ctx.FillRect(CGRectMake(0, 0, 10, 10));
  ctx.RestoreState();
  ctx.FillRect(CGRectMake(0, 0, 10, 10));
  // Half-transparent red over white at x 20..30, opaque blue at 0..10.
  auto half = bitmap.PixelAt(25, 5);
  // At alpha 0.5 red stays 0.5 + 0.5 = 1 over white, while green is 0 + 0.5 = 0.5.
  EXPECT_NEAR(half.red, 1.0, 0.02);
  EXPECT_NEAR(half.green, 0.5, 0.03);
  EXPECT_TRUE(IsColor(bitmap.PixelAt(5, 5), 0, 0, 1));
  EXPECT_EQ(ctx.Alpha(), 1.0);
  ctx.RestoreState();  // unbalanced: ignored
  EXPECT_EQ(ctx.FillColor(), (CGColor{0, 0, 1, 1}));
}

TEST(CGContextTest, DefaultLineWidthIsOnePoint) {
  gfx::Bitmap bitmap(20, 20);
  bitmap.Fill({1, 1, 1, 1});
  auto& ctx = bitmap.Context();
  ctx.SetStrokeColor({0, 0, 0, 1});
  // Row 10 spans 10 to 11, so a line one point wide centred on 10.5 fills it exactly. Centred on
  // 10 it would shade rows 9 and 10 by half, and the checks on the neighbouring rows could not be
  // exact.
  ctx.MoveToPoint(0, 10.5);
  ctx.AddLineToPoint(20, 10.5);
  ctx.StrokePath();
  EXPECT_TRUE(IsColor(bitmap.PixelAt(10, 10), 0, 0, 0));
  EXPECT_TRUE(IsColor(bitmap.PixelAt(10, 9), 1, 1, 1));
  EXPECT_TRUE(IsColor(bitmap.PixelAt(10, 11), 1, 1, 1));
}

TEST(CGContextTest, DrawImageUsesTheFlippedConventionAndUprightDoesNot) {
  auto image = RedOverBlue();
  ASSERT_TRUE(image);
  gfx::Bitmap bitmap(40, 20);
  bitmap.Context().DrawImage(CGRectMake(0, 0, 20, 20), *image);
  bitmap.Context().DrawImageUpright(CGRectMake(20, 0, 20, 20), *image);
  // Each source row is stretched over ten pixels. Rows 2 and 17 are sampled because they are far
  // from the seam at 10, where scaling may blend the two colours.
  EXPECT_TRUE(IsColor(bitmap.PixelAt(10, 2), 0, 0, 1)) << "first row lands at the bottom";
  EXPECT_TRUE(IsColor(bitmap.PixelAt(10, 17), 1, 0, 0));
  EXPECT_TRUE(IsColor(bitmap.PixelAt(30, 2), 1, 0, 0));
  EXPECT_TRUE(IsColor(bitmap.PixelAt(30, 17), 0, 0, 1));
}

// A few hundred kilobytes can declare gigabytes of pixels: the declared size is checked before
// anything is decoded. These are complete, valid pictures, so only the limit refuses them.
TEST(CGImageTest, PicturesOverTheSizeLimitAreRefusedBeforeDecoding) {
  constexpr int side = CGImage::kMaxSide;
  // Rounded down, so side x inPixels is within the pixel limit and one more row or column is past
  // it.
  constexpr int inPixels = static_cast<int>(CGImage::kMaxPixels / side);
  struct Case {
    int width, height;
    bool decodes;
  };
  const Case cases[] = {
      {side, inPixels, true}, {inPixels, side, true},      {side + 1, 1, false},
      {1, side + 1, false},   {side, inPixels + 1, false}, {8192, 8192, false},
      {16384, 16384, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const auto png = gfx::testing::MakePng(c.width, c.height);
    EXPECT_EQ(CGImage::IsOverLimit(png.data(), png.size()), !c.decodes);
    const auto image = CGImage::FromEncoded(png.data(), png.size());
    ASSERT_EQ(image != nullptr, c.decodes);
    if (!image) continue;
    EXPECT_EQ(image->Width(), c.width);
    EXPECT_EQ(image->Height(), c.height);
  }
  // Bytes with no declared size are not over the limit. A false answer here therefore does not
  // mean that the bytes decode.
  const std::uint8_t noPicture[] = "no picture at all";
  EXPECT_FALSE(CGImage::IsOverLimit(noPicture, sizeof noPicture));
}

TEST(CGImageTest, AnOrdinaryPictureDecodesToItsOwnPixels) {
  // Opaque, half-transparent and clear pixels, in straight RGBA.
  const std::vector<std::uint8_t> rgba = {255, 0,  0,  255, 0,   255, 0,   128, 0, 0, 255, 0,
                                          10,  20, 30, 255, 255, 255, 255, 255, 0, 0, 0,   255};
  const auto png = gfx::testing::MakePng(2, 3, rgba);
  const auto image = CGImage::FromEncoded(png.data(), png.size());
  ASSERT_TRUE(image);
  ASSERT_EQ(image->Width(), 2);
  ASSERT_EQ(image->Height(), 3);
  // cairo's premultiplied ARGB: half-transparent green keeps half its green, clear is zero.
  const std::uint32_t want[3][2] = {
      {0xffff0000u, 0x80008000u}, {0x00000000u, 0xff0a141eu}, {0xffffffffu, 0xff000000u}};
  cairo_surface_t* surface = image->Pixels().surface;
  for (int y = 0; y < 3; ++y) {
    // Rows are found by the surface's stride, since cairo may pad them beyond width * 4 bytes.
    // Reading whole 32-bit words makes the constants above hold in either byte order.
    const auto* row = reinterpret_cast<const std::uint32_t*>(
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface));
    for (int x = 0; x < 2; ++x) EXPECT_EQ(row[x], want[y][x]) << x << ", " << y;
  }
}

TEST(CGImageTest, DecodesAPictureAndRefusesBytesThatAreNone) {
  ScratchFolder dir("fieldapp-graphics");
  gfx::Bitmap bitmap(3, 2);
  bitmap.Fill({0, 1, 0, 1});
  bitmap.WritePng((dir / "green.png").string());
  auto image = CGImage::FromFile((dir / "green.png").string());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->Width(), 3);
  EXPECT_EQ(image->Height(), 2);

  std::ofstream((dir / "text.png").string()) << "this is no picture";
  EXPECT_FALSE(CGImage::FromFile((dir / "text.png").string()));
  EXPECT_FALSE(CGImage::FromFile((dir / "missing.png").string()));
  // A correct signature followed by two bytes, so the data ends inside the first chunk's four-byte
  // length.
  const std::uint8_t truncated[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0};
  EXPECT_FALSE(CGImage::FromEncoded(truncated, sizeof truncated));
  EXPECT_FALSE(CGImage::FromEncoded(nullptr, 0));
}

TEST(TextRendererTest, DrawnTextStaysInsideItsMeasuredSize) {
  const std::string text = "Bids Wg|";
  gfx::FontSpec font{17, false};
  CGSize size = gfx::MeasureText(text, font);
  EXPECT_GT(size.width, 40);
  EXPECT_GT(size.height, 17);
  EXPECT_LT(size.height, 25);

  gfx::Bitmap bitmap(200, 60);
  bitmap.Fill({1, 1, 1, 1});
  bitmap.Context().SetFillColor({0, 0, 0, 1});
  const double x = 30, y = 20;
  gfx::DrawText(bitmap.Context(), text, font, CGRectMake(x, y, size.width, size.height));
  // A margin of one pixel on each side allows for smoothed edges. Both counts matter: no ink
  // outside proves nothing unless some was drawn inside.
  int inside = 0, outside = 0;
  for (int py = 0; py < 60; ++py)
    for (int px = 0; px < 200; ++px) {
      bool ink = bitmap.PixelAt(px, py).red < 0.9;
      bool in = px >= x - 1 && px <= x + size.width + 1 && py >= y - 1 && py <= y + size.height + 1;
      (in ? inside : outside) += ink;
    }
  EXPECT_GT(inside, 50);
  EXPECT_EQ(outside, 0);
}

std::string Repeat(const std::string& s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

const std::string kAcute = "\xCC\x81";          // U+0301, combining
const std::string kNonJoiner = "\xE2\x80\x8C";  // U+200C, extends the cluster before it

// Runs of 30 accents between zero-width non-joiners: one cluster without end, which a cut that
// counted only marks let through whole.
std::string EndlessCluster(std::size_t runs) {
  std::string text = "a";
  // A run is 30 accents of two bytes and a non-joiner of three, 63 bytes, so 2,000 runs and the
  // leading letter make 126,001 bytes.
  text += Repeat(Repeat(kAcute, 30) + kNonJoiner, runs);
  return text;
}

TEST(TextRendererTest, EachClusterKeepsItsFirstCodePointsAndATextItsFirstFewThousand) {
  const std::size_t max = gfx::kMaxClusterCodePoints, length = gfx::kMaxTextCodePoints;
  const std::string spacingMark = "\xE0\xA4\xBE";  // U+093E, a spacing mark (Devanagari aa)
  const std::string family =
      "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80\x8D"
      "\xF0\x9F\x91\xA6";  // four people joined, seven code points
  const std::string flag = "\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8";  // two regional indicators
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> bounded;  // nullopt: unchanged
  };
  // The base letter counts towards the cluster limit, hence max - 1 accents after it. A cut
  // cluster does not end the text: what follows it is still kept. At the overall limit a cluster
  // goes whole or not at all, so length - 1 letters followed by an accented one, length + 1 code
  // points, keep just length - 1. Limits on clusters apply first, so the overall count sees what
  // they left.
  const Case cases[] = {
      {"plain text", "Corn 4.52 caf\xC3\xA9", std::nullopt},
      {"real clusters", "e" + Repeat(kAcute, 3) + " " + family + flag + "\xED\x95\x9C",
       std::nullopt},
      {"exactly the limit", "e" + Repeat(kAcute, max - 1), std::nullopt},
      {"one past", "e" + Repeat(kAcute, max) + "x", "e" + Repeat(kAcute, max - 1) + "x"},
      {"accents between non-joiners", EndlessCluster(100) + " b" + Repeat(kAcute, 2),
       "a" + Repeat(kAcute, 30) + kNonJoiner + " b" + Repeat(kAcute, 2)},
      {"each letter counts its own", Repeat("e" + Repeat(kAcute, max - 1), 3), std::nullopt},
      {"spacing marks too", "k" + Repeat(spacingMark, max + 5), "k" + Repeat(spacingMark, max - 1)},
      {"marks at the start", Repeat(kAcute, max + 2), Repeat(kAcute, max)},
      {"bytes that are no UTF-8 are kept", "e" + Repeat(kAcute, 2) + "\xFF" + Repeat(kAcute, max),
       "e" + Repeat(kAcute, 2) + "\xFF" + Repeat(kAcute, max - 1)},
      {"a long label", Repeat("x", length + 100), Repeat("x", length)},
      {"a long label of accented letters", Repeat("e" + kAcute, length / 2 + 1),
       Repeat("e" + kAcute, length / 2)},
      {"no cluster is split at the end", Repeat("x", length - 1) + "e" + kAcute,
       Repeat("x", length - 1)},
      {"up to the length", Repeat("\r\n", length / 2), std::nullopt},
      {"long clusters count what they keep",
       Repeat("e" + Repeat(kAcute, 2 * max), length / max) + "x",
       Repeat("e" + Repeat(kAcute, max - 1), length / max)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(gfx::BoundText(c.text), c.bounded);
  }
}

// A weather station's text of 126 KB that was one cluster held the main thread for a minute, as
// did a page of such words: what reaches the shaper, measured, drawn or laid out in a page, is
// the bounded text, whoever asks.
TEST(TextRendererTest, EveryTextReachesTheShaperBounded) {
  const std::string endless = EndlessCluster(2000);
  ASSERT_GT(endless.size(), 120000u);
  // What remains of the endless cluster: 1 + 30 + 1 = 32 code points in 1 + 60 + 3 = 64 bytes. The
  // literal 30 is tied to kMaxClusterCodePoints and must change with it.
  const std::string kept = "a" + Repeat(kAcute, 30) + kNonJoiner;
  const gfx::FontSpec font{17, false};
  // The counter keeps running across calls, so the cost of one piece of work is the difference
  // around it.
  const auto shaped = [](const std::function<void()>& work) {
    const std::uint64_t before = gfx::BytesShapedForTesting();
    work();
    return gfx::BytesShapedForTesting() - before;
  };
  CGSize measured;
  // Equality, not an upper bound: the call must shape the cut text once, 64 + 5 = 69 bytes, so a
  // second shaping pass would fail here too.
  EXPECT_EQ(shaped([&] { measured = gfx::MeasureText(endless + " Corn", font); }),
            (kept + " Corn").size());
  EXPECT_EQ(measured.width, gfx::MeasureText(kept + " Corn", font).width);
  gfx::Bitmap bitmap(200, 400);
  bitmap.Context().SetFillColor({0, 0, 0, 1});
  gfx::TextOptions wrapped;
  wrapped.wrap = gfx::TextWrap::Word;
  EXPECT_EQ(shaped([&] {
              gfx::DrawText(bitmap.Context(), endless, font, CGRectMake(0, 0, 200, 400), wrapped);
            }),
            kept.size());
  // These letters take one byte each, so the byte count can be compared with a limit in code
  // points: 100,000 bytes go in.
  EXPECT_EQ(shaped([&] { gfx::MeasureText(Repeat("Corn ", 20000), font, wrapped); }),
            gfx::kMaxTextCodePoints);

  // A page's words go through the same bound, measured and drawn.
  const std::string page = "<p>" + Repeat(endless.substr(0, 6400) + " ", 10) + "</p>";
  const auto pageShaped = shaped([&] {
    gfx::HtmlDocument document(page);
    document.Layout({400, 300});
    gfx::Bitmap drawn(400, 300);
    document.Draw(drawn.Context(), CGRectMake(0, 0, 400, 300));
  });
  // A count above zero shows that page text passes the counter at all. The upper bound is loose
  // because layout and drawing may shape a word more than once: ten bounded words are about 650
  // bytes, a tenth of the page about 6,400.
  EXPECT_GT(pageShaped, 0u);
  EXPECT_LT(pageShaped, page.size() / 10);
}

TEST(TextRendererTest, SizeFollowsFontSizeAndWrapping) {
  auto small = gfx::MeasureText("Markets", {10, false});
  auto large = gfx::MeasureText("Markets", {20, false});
  EXPECT_NEAR(large.width, 2 * small.width, 0.5);
  EXPECT_GT(gfx::MeasureText("Markets", {17, true}).width,
            gfx::MeasureText("Markets", {17, false}).width);
  gfx::TextOptions wrapped;
  wrapped.wrap = gfx::TextWrap::Word;
  wrapped.width = 60;
  auto one = gfx::MeasureText("one", {17, false}, wrapped);
  auto three = gfx::MeasureText("one two three four", {17, false}, wrapped);
  // Four words at this width must take at least three lines; 2.5 leaves room for rounding in the
  // heights.
  EXPECT_GE(three.height, 2.5 * one.height);
  EXPECT_EQ(gfx::MeasureText("", {17, false}).height, one.height)
      << "an empty text still has a line";
}

TEST(TextRendererTest, TestsCanFixTheMeasuredLineHeightOfAFontSize) {
  gfx::TextOptions wrapped;
  wrapped.wrap = gfx::TextWrap::Word;
  wrapped.width = 60;
  const auto measured = gfx::MeasureText("one two three four", {17, false}, wrapped);
  const auto other = gfx::MeasureText("Markets", {12, false});
  // The number of lines depends on the font, so it is worked out from the natural heights and
  // rounded, before any height is fixed.
  const int lines = static_cast<int>(
      std::lround(measured.height / gfx::MeasureText("one", {17, false}, wrapped).height));

  gfx::SetLineHeightForTesting(17, 20);
  // Bold is asked for on purpose: the fixed height goes by font size and covers both weights.
  // Three lines, for example, would measure 3 * 20 = 60. The bold text has to wrap into as many
  // lines as the regular one did.
  const auto fixed = gfx::MeasureText("one two three four", {17, true}, wrapped);
  EXPECT_EQ(fixed.height, 20.0 * lines);
  EXPECT_EQ(gfx::MeasureText("", {17, false}).height, 20);
  EXPECT_EQ(gfx::MeasureText("Markets", {12, false}).height, other.height) << "other sizes";
  EXPECT_EQ(gfx::MeasureText("one two three four", {17, false}, wrapped).width, measured.width);

  // Passing nullopt drops the height fixed for this one size, whereas the clearing call below
  // drops them for every size. Without it later tests would measure with a line height of 20.
  gfx::SetLineHeightForTesting(17, std::nullopt);
  EXPECT_EQ(gfx::MeasureText("one two three four", {17, false}, wrapped).height, measured.height);
  gfx::SetLineHeightForTesting(17, 20);
  gfx::ClearLineHeightsForTesting();
  EXPECT_EQ(gfx::MeasureText("", {17, false}).height, gfx::MeasureText("", {17, true}).height);
  EXPECT_NE(gfx::MeasureText("", {17, false}).height, 20);
}

// Text is measured and drawn alike whatever was drawn before: a page shrunk to the view or a
// text drawn at another scale leaves the next measurement as it was, and a text drawn into a
// rectangle of its measured width (wrapping, as labels and callouts draw) stays on one line.
TEST(TextRendererTest, WhatWasDrawnBeforeChangesNeitherMeasuringNorDrawing) {
  const gfx::FontSpec font{15, false};
  const std::vector<std::string> texts = {"515-555-0100", "100 Elevator Rd, PO Box 100",
                                          "Ames, IA, 50010", "Wind: ESE at 3 mph"};
  // Laid out 360 wide, shown 320 wide.
  gfx::HtmlDocument page(
      "<html><head><meta name=\"viewport\" content=\"width=360\" /></head><body>"
      "<h1>Cash bids</h1><p>Corn 4.40 Wheat 5.75 Soybeans 11.20</p></body></html>");
  const std::vector<std::pair<std::string, std::function<void(CGContext&)>>> before = {
      {"a page shrunk to a phone's width",
       [&](CGContext& c) {
         page.Layout({320, 568});
         // 320 / 360 is about 0.89, so the page is really shrunk; at full scale this step would
         // leave nothing behind to detect. A failed assertion leaves just this lambda, and the
         // loop goes on.
         ASSERT_LT(page.Scale(), 0.9);
         page.Draw(c, {0, 0, 320, 568});
       }},
      {"a text drawn smaller",
       [&](CGContext& c) {
         c.ScaleCTM(0.92, 0.92);
         gfx::DrawText(c, "Markets", font, {0, 0, 300, 40});
       }},
      {"a text drawn at twice the size",
       [&](CGContext& c) {
         c.ScaleCTM(2, 2);
         gfx::DrawText(c, "Markets", font, {0, 0, 150, 40});
       }},
  };
  for (const auto& [what, draw] : before) {
    SCOPED_TRACE(what);
    std::vector<CGSize> measured;
    // Taken before the drawing step, as the values to compare with afterwards.
    for (const auto& text : texts) measured.push_back(gfx::MeasureText(text, font));
    gfx::Bitmap scratch(320, 568);
    scratch.Context().SaveState();
    draw(scratch.Context());
    scratch.Context().RestoreState();
    for (std::size_t i = 0; i < texts.size(); ++i) {
      SCOPED_TRACE(texts[i]);
      const CGSize size = gfx::MeasureText(texts[i], font);
      // Exact equality is meant. A width that shifted by a fraction would no longer fit the
      // rectangle made from it, and the text would wrap.
      EXPECT_EQ(size.width, measured[i].width);
      EXPECT_EQ(size.height, measured[i].height);
      // Drawn wrapping at its own width, with room below for a second line that must not come.
      gfx::Bitmap bitmap(260, 60);
      bitmap.Fill({1, 1, 1, 1});
      bitmap.Context().SetFillColor({0, 0, 0, 1});
      gfx::TextOptions wrapping;
      wrapping.wrap = gfx::TextWrap::Word;
      // The wrapping width is the measured width with nothing to spare, so measuring and drawing
      // must agree.
      wrapping.width = size.width;
      gfx::DrawText(bitmap.Context(), texts[i], font, {{0, 0}, {size.width, 60}}, wrapping);
      // Ink is counted by row: a height of 18.3 puts rows 0 to 18 in the first line and the rest
      // below. The minimum of 50 keeps a blank drawing from passing.
      int firstLine = 0, below = 0;
      for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 260; ++x)
          (y < std::ceil(size.height) ? firstLine : below) += bitmap.PixelAt(x, y).red < 0.9;
      EXPECT_GT(firstLine, 50);
      EXPECT_EQ(below, 0) << "the text wrapped";
    }
  }
}

}  // namespace
