#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PeakMemory.h"
#include "TestFiles.h"
#include "graphics/CGContext.h"
#include "graphics/CGImage.h"
#include "graphics/HtmlDocument.h"
#include "graphics/ImagePixels.h"
#include "graphics/TextRenderer.h"
#include "graphics/testsupport/PngFixtures.h"

namespace {

using gfx::testing::MakeInflatingPng;
using gfx::testing::MakePng;
using gfx::testing::MakePngOf;
using gfx::testing::PngForm;

std::vector<std::uint32_t> SurfaceWords(const CGImage& image) {
  cairo_surface_t* surface = image.Pixels().surface;
  cairo_surface_flush(surface);
  std::vector<std::uint32_t> words;
  for (int y = 0; y < image.Height(); ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(
        cairo_image_surface_get_data(surface) +
        static_cast<std::size_t>(y) * cairo_image_surface_get_stride(surface));
    words.insert(words.end(), row, row + image.Width());
  }
  return words;
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A sample that changes along both axes and by channel, so misplaced rows, passes or channels
// show.
unsigned Pattern(int x, int y, int channel) {
  return static_cast<unsigned>(x * 37 + y * 101 + channel * 53 + x * y * 7);
}

struct Sample {
  std::string name;
  std::vector<std::uint8_t> png;
};

std::vector<Sample> GeneratedPictures() {
  std::vector<Sample> samples;
  const auto add = [&](std::string name, int width, int height, int depth, int type,
                       bool interlaced, std::vector<std::uint8_t> palette = {},
                       std::vector<std::uint8_t> transparency = {}) {
    const PngForm form{
        width, height, depth, type, interlaced, std::move(palette), std::move(transparency), 0};
    samples.push_back({std::move(name), MakePngOf(form, Pattern)});
  };
  // A palette holds at most as many colours as its depth numbers.
  const auto palette = [](int depth) {
    std::vector<std::uint8_t> colours;
    for (int i = 0; i < (1 << depth); ++i)
      colours.insert(colours.end(),
                     {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                      static_cast<std::uint8_t>(i * 3)});
    return colours;
  };
  std::vector<std::uint8_t> paletteAlpha;
  for (int i = 0; i < 256; ++i) paletteAlpha.push_back(static_cast<std::uint8_t>(i * 5));
  for (const bool interlaced : {false, true}) {
    const std::string suffix = interlaced ? ", interlaced" : "";
    // Odd sizes leave some of Adam7's passes narrow or empty.
    for (const int depth : {1, 2, 4, 8, 16})
      add("grey " + std::to_string(depth) + suffix, 13, 11, depth, 0, interlaced);
    add("grey with a transparent shade" + suffix, 9, 7, 8, 0, interlaced, {}, {0, 37});
    for (const int depth : {8, 16}) {
      add("grey and alpha " + std::to_string(depth) + suffix, 10, 6, depth, 4, interlaced);
      add("RGB " + std::to_string(depth) + suffix, 17, 5, depth, 2, interlaced);
      add("RGBA " + std::to_string(depth) + suffix, 5, 17, depth, 6, interlaced);
    }
    add("RGB with a transparent colour" + suffix, 8, 8, 8, 2, interlaced, {},
        {0, 0, 0, 101, 0, 53});
    for (const int depth : {1, 2, 4, 8})
      add("palette " + std::to_string(depth) + suffix, 15, 9, depth, 3, interlaced, palette(depth));
    add("palette with alpha" + suffix, 12, 12, 8, 3, interlaced, palette(8), paletteAlpha);
  }
  // As cairo writes them, as the weather double's radar and icons are made.
  gfx::Bitmap bitmap(40, 24);
  bitmap.Fill({0.2, 0.6, 0.9, 0.5});
  bitmap.Context().SetFillColor({1, 0, 0, 0.75});
  bitmap.Context().FillRect(CGRectMake(5, 5, 20, 10));
  ScratchFolder dir("fieldapp-pictures");
  bitmap.WritePng((dir / "cairo.png").string());
  samples.push_back({"written by cairo", ReadBytes(dir / "cairo.png")});
  return samples;
}

// Decoding PNG moved from stb_image to a decoder that stops at the declared size: every form of
// PNG, the bundle's pictures among them, decodes to the very pixels it did before.
TEST(PictureDecodingTest, EveryFormOfPngDecodesAsBefore) {
  auto samples = GeneratedPictures();
  const std::filesystem::path bundleImages = FIELDAPP_TEST_BUNDLE "/images";
  std::size_t bundled = 0;
  for (const auto& entry : std::filesystem::directory_iterator(bundleImages)) {
    if (entry.path().extension() != ".png") continue;
    samples.push_back({entry.path().filename().string(), ReadBytes(entry.path())});
    ++bundled;
  }
  EXPECT_GT(bundled, 10u) << "the bundle's pictures were not found in " << bundleImages;
  for (const auto& sample : samples) {
    SCOPED_TRACE(sample.name);
    const auto before = gfx::testing::DecodeWithStb(sample.png);
    ASSERT_TRUE(before);
    const auto now = CGImage::FromEncoded(sample.png.data(), sample.png.size());
    ASSERT_TRUE(now);
    ASSERT_EQ(now->Width(), before->Width());
    ASSERT_EQ(now->Height(), before->Height());
    EXPECT_EQ(SurfaceWords(*now), SurfaceWords(*before));
  }
}

// The rows a header declares are all a picture may inflate to: one byte more and it is refused,
// and a small file that would inflate to half a gigabyte costs neither the memory nor the time.
TEST(PictureDecodingTest, DataPastTheDeclaredRowsIsRefusedWithoutInflatingIt) {
  for (const bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "progressive");
    PngForm form{21, 13, 8, 6, interlaced, {}, {}, 0};
    const auto whole = MakePngOf(form, Pattern);
    EXPECT_TRUE(CGImage::FromEncoded(whole.data(), whole.size()));
    form.extraBytes = 1;
    const auto over = MakePngOf(form, Pattern);
    EXPECT_FALSE(CGImage::FromEncoded(over.data(), over.size()));
  }

  const auto bomb = MakeInflatingPng(64, 64, std::uint64_t{512} << 20);
  ASSERT_LT(bomb.size(), 1u << 20);
  int width = 0, height = 0;
  ASSERT_TRUE(CGImage::DeclaredSize(bomb.data(), bomb.size(), width, height));
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 64);
  EXPECT_FALSE(CGImage::IsOverLimit(bomb.data(), bomb.size()));
  // The old decoder inflates it all, and has half a gigabyte to show for it; inflating it all
  // into a small buffer costs no memory but the time: the bytes inflated show either.
  const PeakMemory memory;
  CGImage::Decoding decoding;
  EXPECT_FALSE(CGImage::FromEncoded(bomb.data(), bomb.size(), {}, &decoding));
  const std::uint64_t rows = 64 * (1 + 64 * 4);  // a filter byte and 64 RGBA pixels a row
  EXPECT_EQ(decoding.inflatedBytes, rows + 1) << "one byte past the rows, and no more";
  const long grown = memory.GrowthMegabytes();
  if (!kUnderAddressSanitizer && grown >= 0) {
    EXPECT_LT(grown, 64);
  }
}

// A Huffman table counting more than the 256 codes the format allows (stb_image, which decoded
// JPEG once, wrote past its tables for one) is refused, and a JPEG as encoders write it decodes
// as ever.
TEST(PictureDecodingTest, JpegWhoseHuffmanTableCountsTooManyCodesIsRefused) {
  std::vector<std::uint8_t> rgb;
  for (int i = 0; i < 16 * 8; ++i) rgb.insert(rgb.end(), {200, 40, 40});
  const auto jpeg = gfx::testing::MakeJpeg(16, 8, rgb);
  const auto image = CGImage::FromEncoded(jpeg.data(), jpeg.size());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->Width(), 16);
  EXPECT_EQ(image->Height(), 8);
  const std::uint32_t pixel = SurfaceWords(*image)[0];
  EXPECT_NEAR(int(pixel >> 16 & 0xff), 200, 8);
  EXPECT_NEAR(int(pixel & 0xff), 40, 8);

  // The table's count of 16-bit codes raised past what the format allows.
  auto tooMany = jpeg;
  std::size_t table = 0;
  for (std::size_t i = 2; i + 1 < tooMany.size(); ++i)
    if (tooMany[i] == 0xFF && tooMany[i + 1] == 0xC4) {
      table = i;
      break;
    }
  ASSERT_NE(table, 0u);
  tooMany[table + 4 + 16] = 255;
  // As a fuzzer found it: a table in a header that has no frame at all.
  std::vector<std::uint8_t> found = {0xff, 0xd8, 0xff, 0xff, 0xff, 0xc4, 0xff, 0x80,
                                     0x01, 0x00, 0x61, 0x80, 0x00, 0x00, 0x6c, 0x82};
  for (const auto* bytes : {&tooMany, &found}) {
    int width = 0, height = 0;
    EXPECT_FALSE(CGImage::DeclaredSize(bytes->data(), bytes->size(), width, height));
    EXPECT_FALSE(CGImage::FromEncoded(bytes->data(), bytes->size()));
  }
}

// Each scan of a progressive JPEG passes over the whole picture again, and a file of a megabyte
// can hold thousands: past the scan limit the picture is refused as the scan that passes it
// begins, not after all of them.
TEST(PictureDecodingTest, ProgressiveJpegPastTheScanLimitIsRefusedAtTheLimit) {
  const int limit = CGImage::kMaxJpegScans;
  ASSERT_EQ((limit - 1) % 3, 0) << "the fixture writes 1 + 3n scans";
  const auto within = gfx::testing::MakeProgressiveJpeg(64, 48, limit);
  CGImage::Decoding decoding;
  const auto image = CGImage::FromEncoded(within.data(), within.size(), {}, &decoding);
  ASSERT_TRUE(image);
  EXPECT_EQ(decoding.jpegScans, limit);
  ASSERT_EQ(image->Width(), 64);
  ASSERT_EQ(image->Height(), 48);
  // The gradient: red grows to the right, green downwards, blue is even.
  const auto words = SurfaceWords(*image);
  const auto channel = [](std::uint32_t word, int shift) { return int(word >> shift & 0xff); };
  EXPECT_NEAR(channel(words.front(), 16), 0, 12);
  EXPECT_NEAR(channel(words.back(), 16), 255, 12);
  EXPECT_NEAR(channel(words.back(), 8), 255, 12);
  EXPECT_NEAR(channel(words.front(), 0), 96, 12);
  EXPECT_EQ(channel(words.front(), 24), 255);

  const auto past = gfx::testing::MakeProgressiveJpeg(64, 48, 190);
  int width = 0, height = 0;
  EXPECT_TRUE(CGImage::DeclaredSize(past.data(), past.size(), width, height));
  EXPECT_EQ(width, 64);
  auto budget = std::make_shared<PixelBudget>(10000);
  decoding = {};
  EXPECT_FALSE(CGImage::FromEncoded(past.data(), past.size(), budget, &decoding));
  EXPECT_EQ(decoding.jpegScans, limit + 1);
  EXPECT_EQ(budget->Remaining(), 10000);
}

// A decode that its caller no longer wants ends soon after it is cancelled: the caller is asked as
// the rows are decoded, a JPEG's scans read, and a PNG's rows inflated.
TEST(PictureDecodingTest, DecodingEndsWhenItsCallerCancels) {
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> pictures = {
      {"progressive JPEG", gfx::testing::MakeProgressiveJpeg(256, 192, 64)},
      {"baseline JPEG", gfx::testing::MakeJpeg(256, 192, std::vector<std::uint8_t>(256 * 192 * 3))},
      {"PNG", MakePngOf({256, 192, 8, 6, false, {}, {}, 0}, Pattern)},
  };
  for (const auto& [name, bytes] : pictures) {
    SCOPED_TRACE(name);
    int asked = 0;
    CGImage::Decoding decoding;
    decoding.cancelled = [&asked] { return ++asked > 3; };
    EXPECT_FALSE(CGImage::FromEncoded(bytes.data(), bytes.size(), {}, &decoding));
    EXPECT_EQ(asked, 4) << "asked until cancelled, then not again";
    // Not cancelled, it decodes.
    asked = 0;
    decoding.cancelled = [&asked] { return ++asked < 0; };
    EXPECT_TRUE(CGImage::FromEncoded(bytes.data(), bytes.size(), {}, &decoding));
    EXPECT_GT(asked, 10);
  }
}

TEST(PictureDecodingTest, PicturesDrawOnTheirBudgetWhileTheyLive) {
  const auto png = MakePng(100, 100);
  auto budget = std::make_shared<PixelBudget>(15000);
  auto first = CGImage::FromEncoded(png.data(), png.size(), budget);
  ASSERT_TRUE(first);
  EXPECT_EQ(budget->Remaining(), 5000);
  // No room for a second, which leaves the budget as it was.
  EXPECT_FALSE(CGImage::FromEncoded(png.data(), png.size(), budget));
  EXPECT_EQ(budget->Remaining(), 5000);
  first.reset();
  EXPECT_EQ(budget->Remaining(), 15000);
  auto second = CGImage::FromEncoded(png.data(), png.size(), budget);
  EXPECT_TRUE(second);
  // A picture that fails to decode gives back what it took.
  const auto bomb = MakeInflatingPng(64, 64, 8 << 20);
  EXPECT_FALSE(CGImage::FromEncoded(bomb.data(), bomb.size(), budget));
  EXPECT_EQ(budget->Remaining(), 5000);
  // Bytes that are no picture take nothing either.
  const std::uint8_t text[] = "no picture";
  EXPECT_FALSE(CGImage::FromEncoded(text, sizeof text, budget));
  EXPECT_EQ(budget->Remaining(), 5000);
}

std::string PageOfPictures(int count, int side) {
  // Black in 1-bit grey, compressed hard: about a kilobyte each.
  const auto png =
      MakePngOf({side, side, 1, 0, false, {}, {}, 0}, [](int, int, int) { return 0u; });
  std::string html = "<html><body style=\"margin:0;background:white\">";
  for (int i = 0; i < count; ++i)
    html += "<div><img src=\"" + gfx::testing::DataAddress(png, std::to_string(i)) + "\"></div>";
  return html + "</body></html>";
}

bool AnyDark(gfx::Bitmap& bitmap) {
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x)
      if (bitmap.PixelAt(x, y).red < 0.5) return true;
  return false;
}

// Eighty black pictures of 2896 x 2896, each under the limit of one picture, in a page of about
// a hundred kilobytes: decoded they would take 2.7 GB. Only those that fit in the page's budget are
// decoded; the others keep their size in the layout and draw as empty boxes.
TEST(PictureDecodingTest, APagesPicturesShareOneBudget) {
  constexpr int kSide = 2896;
  const std::string html = PageOfPictures(80, kSide);
  ASSERT_LT(html.size(), gfx::MarkupLimits{}.maxBytes);
  const PeakMemory memory;
  gfx::HtmlDocument page(html, {}, std::int64_t{kSide} * kSide + 1000);
  // At the widest layout the page is drawn at its own scale.
  page.Layout({static_cast<double>(gfx::HtmlDocument::kMaxLayoutWidth), 600});
  ASSERT_EQ(page.Scale(), 1);
  const long grown = memory.GrowthMegabytes();
  if (!kUnderAddressSanitizer && grown >= 0) {
    EXPECT_LT(grown, 200);
  }
  EXPECT_GE(page.ContentHeight(), 80.0 * kSide);

  // The first picture is drawn, the second is an empty box where it is laid out.
  for (const double top : {0.0, double(kSide)}) {
    SCOPED_TRACE(top);
    gfx::Bitmap bitmap(64, 64);
    bitmap.Fill({1, 1, 1, 1});
    bitmap.Context().TranslateCTM(-100, -(top + 100));
    page.Draw(bitmap.Context(), CGRectMake(100, top + 100, 64, 64));
    EXPECT_EQ(AnyDark(bitmap), top == 0);
  }
}

}  // namespace
