#include <gtest/gtest.h>

#include <string>

#include "graphics/CGContext.h"
#include "graphics/PdfDocument.h"
#include "graphics/testsupport/PdfFixtures.h"

namespace {

using gfx::PdfDocument;
using gfx::testing::kBandHeight;
using gfx::testing::MakePdf;

bool IsColor(const CGColor& c, double r, double g, double b) {
  return std::abs(c.red - r) < 0.05 && std::abs(c.green - g) < 0.05 &&
         std::abs(c.blue - b) < 0.05 && c.alpha > 0.95;
}

TEST(PdfDocumentTest, PagesLieOneUnderAnotherAtTheViewsWidth) {
  auto pdf = PdfDocument::Open(MakePdf(3, {{612, 792}, {792, 612}, {306, 306}}));
  ASSERT_TRUE(pdf);
  EXPECT_EQ(pdf->PageCount(), 3);
  pdf->Layout(320);
  const CGRect first = pdf->PageFrame(0), second = pdf->PageFrame(1), third = pdf->PageFrame(2);
  EXPECT_EQ(first, CGRectMake(0, 0, 320, 320 * 792.0 / 612));
  EXPECT_EQ(second, CGRectMake(0, first.MaxY() + PdfDocument::kPageGap, 320, 320 * 612.0 / 792));
  EXPECT_EQ(third, CGRectMake(0, second.MaxY() + PdfDocument::kPageGap, 320, 320));
  EXPECT_DOUBLE_EQ(pdf->ContentHeight(), third.MaxY());
  EXPECT_NE(pdf->FirstPageText().find("Page 1"), std::string::npos);

  pdf->Layout(640);
  EXPECT_EQ(pdf->PageFrame(0).Width(), 640);
}

TEST(PdfDocumentTest, FirstPageIsDrawnAcrossTheWholeWidth) {
  auto pdf = PdfDocument::Open(MakePdf(3));
  ASSERT_TRUE(pdf);
  pdf->Layout(320);
  gfx::Bitmap bitmap(320, 568);
  bitmap.Fill({0.5, 0.5, 0.5, 1});
  pdf->Draw(bitmap.Context(), CGRectMake(0, 0, 320, 568));
  const double scale = 320.0 / 612;
  const int band = static_cast<int>(kBandHeight * scale);
  // The band spans the page edge to edge; under it the page is white.
  EXPECT_TRUE(IsColor(bitmap.PixelAt(0, band / 2), 0, 0, 0));
  EXPECT_TRUE(IsColor(bitmap.PixelAt(319, band / 2), 0, 0, 0));
  EXPECT_TRUE(IsColor(bitmap.PixelAt(319, band + 100), 1, 1, 1));
  // The view is taller than a page: the top of the second page shows below the first.
  EXPECT_EQ(pdf->LastDrawnPages(), (std::vector<int>{0, 1}));

  // Scrolled by a page, the second page's band is at the top.
  gfx::Bitmap scrolled(320, 568);
  scrolled.Context().TranslateCTM(0, -pdf->PageFrame(1).Y());
  pdf->Draw(scrolled.Context(), CGRectMake(0, pdf->PageFrame(1).Y(), 320, 568));
  EXPECT_TRUE(IsColor(scrolled.PixelAt(160, band / 2), 0, 0, 0));
  EXPECT_EQ(pdf->LastDrawnPages(), (std::vector<int>{1, 2}));
}

TEST(PdfDocumentTest, TenThousandPagesAreBoundedAndOnlyThoseInViewAreRendered) {
  auto pdf = PdfDocument::Open(MakePdf(10000));
  ASSERT_TRUE(pdf);
  EXPECT_EQ(pdf->PageCount(), 10000);
  EXPECT_EQ(pdf->LaidOutPageCount(), PdfDocument::kMaxLaidOutPages);
  pdf->Layout(320);
  const CGRect page = pdf->PageFrame(1500);
  gfx::Bitmap bitmap(320, 568);
  bitmap.Context().TranslateCTM(0, -(page.Y() - 100));
  pdf->Draw(bitmap.Context(), CGRectMake(0, page.Y() - 100, 320, 568));
  EXPECT_EQ(pdf->LastDrawnPages(), (std::vector<int>{1499, 1500, 1501}));
  pdf->Draw(bitmap.Context(), CGRectMake(0, pdf->ContentHeight() + 10, 320, 568));
  EXPECT_TRUE(pdf->LastDrawnPages().empty());
}

TEST(PdfDocumentTest, DamagedDocumentsOpenWhenPopplerCanMendThem) {
  auto pdf = PdfDocument::Open(gfx::testing::BreakCrossReferences(MakePdf(2)));
  ASSERT_TRUE(pdf);
  EXPECT_EQ(pdf->PageCount(), 2);
  pdf->Layout(320);
  gfx::Bitmap bitmap(320, 568);
  pdf->Draw(bitmap.Context(), CGRectMake(0, 0, 320, 568));
  EXPECT_TRUE(IsColor(bitmap.PixelAt(160, 10), 0, 0, 0));

  // Cut off halfway: whatever poppler makes of it, nothing breaks.
  auto whole = MakePdf(4);
  whole.resize(whole.size() / 2);
  if (auto half = PdfDocument::Open(whole)) {
    half->Layout(320);
    half->Draw(bitmap.Context(), CGRectMake(0, 0, 320, 568));
  }
}

TEST(PdfDocumentTest, WhatIsNoPdfDoesNotOpen) {
  const std::string cases[] = {"", "%PDF-1.4", "%PDF-1.4\n%%EOF\n", "<html>not a pdf</html>",
                               std::string(4096, '\0')};
  for (const auto& bytes : cases)
    EXPECT_FALSE(PdfDocument::Open({bytes.begin(), bytes.end()})) << bytes;
}

}  // namespace
