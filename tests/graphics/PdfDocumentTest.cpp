#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "graphics/CGContext.h"
#include "graphics/PdfDocument.h"
#include "graphics/PdfRenderer.h"
#include "graphics/testsupport/PdfFixtures.h"

namespace {

using gfx::PdfDocument;
using gfx::PdfRenderer;
using gfx::testing::kBandHeight;
using gfx::testing::MakePdf;

bool IsColor(const CGColor& c, double r, double g, double b) {
  return std::abs(c.red - r) < 0.05 && std::abs(c.green - g) < 0.05 &&
         std::abs(c.blue - b) < 0.05 && c.alpha > 0.95;
}

// One pixel of native-order premultiplied ARGB, opaque.
CGColor Pixel(std::uint32_t argb) {
  return {((argb >> 16) & 0xff) / 255.0, ((argb >> 8) & 0xff) / 255.0, (argb & 0xff) / 255.0,
          (argb >> 24) / 255.0};
}

TEST(PdfDocumentTest, PagesTheirSizesAndTheFirstPagesText) {
  auto pdf = PdfDocument::Open(MakePdf(3, {{612, 792}, {792, 612}, {306, 306}}));
  ASSERT_TRUE(pdf);
  EXPECT_EQ(pdf->PageCount(), 3);
  const CGSize sizes[] = {{612, 792}, {792, 612}, {306, 306}};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ((CGSize{pdf->PageSize(i).width, pdf->PageSize(i).height}), sizes[i]) << i;
  EXPECT_NE(pdf->FirstPageText().find("Page 1"), std::string::npos);
}

// A file is read where it lies: a sealed one mapped, any other read, from its start either way.
TEST(PdfDocumentTest, ADocumentInAFileOpensSealedOrNot) {
  const auto bytes = MakePdf(3);
  for (bool sealed : {true, false}) {
    const int fd = memfd_create("document", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    if (sealed) {
      ASSERT_EQ(fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE), 0);
    }
    auto pdf = PdfDocument::OpenFile(fd);
    ASSERT_TRUE(pdf) << sealed;
    EXPECT_EQ(pdf->PageCount(), 3) << sealed;
    EXPECT_NE(pdf->FirstPageText().find("Page 1"), std::string::npos) << sealed;
    close(fd);
    // The document outlives its descriptor.
    EXPECT_FALSE(pdf->Render(2, {0, 0, 612, 792}, 10, 10).empty()) << sealed;
  }
  const int empty = memfd_create("empty", MFD_CLOEXEC);
  EXPECT_FALSE(PdfDocument::OpenFile(empty));
  close(empty);
  EXPECT_FALSE(PdfDocument::OpenFile(-1));
}

TEST(PdfDocumentTest, ARegionOfAPageIsRenderedIntoThePixelsAskedFor) {
  auto pdf = PdfDocument::Open(MakePdf(2));
  ASSERT_TRUE(pdf);
  // The whole page at 320 pixels across: the band spans it edge to edge, white under it.
  const int height = static_cast<int>(320 * 792.0 / 612);
  auto whole = pdf->Render(0, {0, 0, 612, 792}, 320, height);
  ASSERT_EQ(whole.size(), static_cast<size_t>(320 * height));
  const int band = static_cast<int>(kBandHeight * 320 / 612);
  EXPECT_TRUE(IsColor(Pixel(whole[band / 2 * 320]), 0, 0, 0));
  EXPECT_TRUE(IsColor(Pixel(whole[band / 2 * 320 + 319]), 0, 0, 0));
  EXPECT_TRUE(IsColor(Pixel(whole[(band + 100) * 320 + 319]), 1, 1, 1));
  // The lower half of the band alone, at 4 pixels a point: all black.
  auto part = pdf->Render(1, {100, kBandHeight / 2, 10, kBandHeight / 2}, 40, 144);
  ASSERT_EQ(part.size(), 40u * 144);
  EXPECT_TRUE(IsColor(Pixel(part[0]), 0, 0, 0));
  EXPECT_TRUE(IsColor(Pixel(part[part.size() - 1]), 0, 0, 0));
  // No page, no size: nothing.
  EXPECT_TRUE(pdf->Render(2, {0, 0, 612, 792}, 10, 10).empty());
  EXPECT_TRUE(pdf->Render(0, {0, 0, 612, 792}, 0, 10).empty());
}

TEST(PdfDocumentTest, DamagedDocumentsOpenWhenPopplerCanMendThem) {
  auto pdf = PdfDocument::Open(gfx::testing::BreakCrossReferences(MakePdf(2)));
  ASSERT_TRUE(pdf);
  EXPECT_EQ(pdf->PageCount(), 2);
  auto pixels = pdf->Render(0, {0, 0, 612, 792}, 61, 79);
  ASSERT_FALSE(pixels.empty());
  EXPECT_TRUE(IsColor(Pixel(pixels[61 * 2 + 30]), 0, 0, 0));

  // Cut off halfway: whatever poppler makes of it, nothing breaks.
  auto whole = MakePdf(4);
  whole.resize(whole.size() / 2);
  if (auto half = PdfDocument::Open(whole)) half->Render(0, {0, 0, 612, 792}, 61, 79);
}

TEST(PdfDocumentTest, WhatIsNoPdfDoesNotOpen) {
  const std::string cases[] = {"", "%PDF-1.4", "%PDF-1.4\n%%EOF\n", "<html>not a pdf</html>",
                               std::string(4096, '\0')};
  for (const auto& bytes : cases)
    EXPECT_FALSE(PdfDocument::Open({bytes.begin(), bytes.end()})) << bytes;
}

TEST(PdfRendererTest, TheRendererProcessReadsAndRendersADocument) {
  auto renderer = PdfRenderer::ForDocument(MakePdf(3, {{612, 792}, {792, 612}}));
  ASSERT_TRUE(renderer);
  auto info = renderer->Info();
  ASSERT_TRUE(info) << PdfRenderer::ProgramPath();
  EXPECT_EQ(info->pageCount, 3);
  EXPECT_EQ(info->pageSizes, (std::vector<CGSize>{{612, 792}, {792, 612}, {792, 612}}));
  auto text = renderer->FirstPageText();
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("Page 1"), std::string::npos);

  // The same pixels as the document renders in this process, drawn where they are asked to be.
  auto pixels = renderer->Render(1, CGRectMake(0, 0, 792, 612), 396, 306);
  ASSERT_TRUE(pixels);
  EXPECT_EQ(pixels->Width(), 396);
  gfx::Bitmap bitmap(400, 310);
  bitmap.Fill({0.5, 0.5, 0.5, 1});
  pixels->Draw(bitmap.Context(), CGRectMake(2, 2, 396, 306));
  EXPECT_TRUE(IsColor(bitmap.PixelAt(200, 2 + kBandHeight / 4), 0, 0, 0));
  EXPECT_TRUE(IsColor(bitmap.PixelAt(390, 300), 1, 1, 1));
  EXPECT_TRUE(IsColor(bitmap.PixelAt(399, 300), 0.5, 0.5, 0.5)) << "nothing outside the rect";

  // Read with a first view of 306 x 500 pixels: what it shows of the pages, fitted to its width
  // and 4 pixels apart, comes with the sizes: all of the first page (396 pixels), the top 100
  // of the second (its 306 pixels across are 792 points: 100 pixels are 258.8 points).
  auto withFirst = renderer->Info({}, 306, 500, 4);
  ASSERT_TRUE(withFirst);
  EXPECT_EQ(withFirst->pageSizes, info->pageSizes);
  EXPECT_EQ(withFirst->failedPage, -1);
  ASSERT_EQ(withFirst->firstParts.size(), 2u);
  EXPECT_EQ(withFirst->firstParts[0].region, CGRectMake(0, 0, 612, 792));
  EXPECT_EQ(withFirst->firstParts[0].pixels->Height(), 396);
  EXPECT_EQ(withFirst->firstParts[1].page, 1);
  EXPECT_NEAR(withFirst->firstParts[1].region.Height(), 100 * 792.0 / 306, 1e-9);
  EXPECT_EQ(withFirst->firstParts[1].pixels->Width(), 306);
  EXPECT_EQ(withFirst->firstParts[1].pixels->Height(), 100);

  // Requests it cannot answer fail; the renderer keeps answering those it can.
  EXPECT_FALSE(renderer->Render(3, CGRectMake(0, 0, 612, 792), 10, 10));
  EXPECT_FALSE(renderer->Render(0, CGRectMake(0, 0, 612, 792), 10000, 10000)) << "too many pixels";
  EXPECT_TRUE(renderer->Render(0, CGRectMake(0, 0, 612, 792), 10, 10));
}

// This process's children, running or ended and not reaped.
int Children() {
  int count = 0;
  const std::string parent = "PPid:\t" + std::to_string(getpid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream status(entry.path() / "status");
    std::string line;
    while (std::getline(status, line))
      if (line == parent) ++count;
  }
  return count;
}

// An answer is taken as soon as it is whole; the renderers that gave them are still ended and
// reaped, by the renderers' own thread, none left running or a zombie. (No renderer is started
// ahead here: every child is one that answered.)
TEST(PdfRendererTest, RenderersThatAnsweredAreReapedAfterTheirAnswers) {
  auto renderer = PdfRenderer::ForDocument(MakePdf(2));
  ASSERT_TRUE(renderer);
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(renderer->Render(i % 2, CGRectMake(0, 0, 612, 792), 61, 79));
    EXPECT_EQ(renderer->LastEnding().way, PdfRenderer::Ending::Way::Answered);
    ASSERT_TRUE(renderer->FirstPageText());
  }
  ASSERT_TRUE(renderer->Info({}, 100, 130, 2));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (Children() > 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(Children(), 0);
}

TEST(PdfRendererTest, WhatIsNoPdfIsUnreadableInTheRendererToo) {
  for (std::string bytes : {"%PDF-1.4", "<html>not a pdf</html>"}) {
    auto renderer = PdfRenderer::ForDocument({bytes.begin(), bytes.end()});
    ASSERT_TRUE(renderer);
    EXPECT_FALSE(renderer->Info()) << bytes;
    EXPECT_FALSE(renderer->FirstPageText()) << bytes;
    EXPECT_FALSE(renderer->Render(0, CGRectMake(0, 0, 612, 792), 10, 10)) << bytes;
  }
}

TEST(PdfRendererTest, APageThatDrawsForEverIsStoppedByTheRenderersLimits) {
  const auto bomb = gfx::testing::MakeDrawingBombPdf(2, 1);
  EXPECT_LT(bomb.size(), 16u * 1024);
  PdfRenderer::Limits limits;
  limits.cpuSeconds = 1;
  auto renderer = PdfRenderer::ForDocument(bomb, limits);
  ASSERT_TRUE(renderer);
  auto info = renderer->Info();
  ASSERT_TRUE(info) << "the pages' sizes do not draw them";
  EXPECT_EQ(info->pageCount, 2);
  EXPECT_TRUE(renderer->Render(0, CGRectMake(0, 0, 612, 792), 100, 130));

  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(renderer->Render(1, CGRectMake(0, 0, 612, 792), 100, 130));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LE(seconds, PdfRenderer::kTimeoutSeconds + 1);

  // On the first page, read with a first view: the sizes still come, the page is not drawn.
  auto first = PdfRenderer::ForDocument(gfx::testing::MakeDrawingBombPdf(2, 0), limits);
  ASSERT_TRUE(first);
  auto firstInfo = first->Info({}, 100, 130, 2);
  ASSERT_TRUE(firstInfo);
  EXPECT_EQ(firstInfo->pageSizes.size(), 2u);
  EXPECT_EQ(firstInfo->failedPage, 0);
  EXPECT_TRUE(firstInfo->firstParts.empty());
  // On the second page: the first page's part still comes.
  auto second = PdfRenderer::ForDocument(gfx::testing::MakeDrawingBombPdf(2, 1), limits);
  ASSERT_TRUE(second);
  auto secondInfo = second->Info({}, 100, 260, 2);
  ASSERT_TRUE(secondInfo);
  EXPECT_EQ(secondInfo->failedPage, 1);
  ASSERT_EQ(secondInfo->firstParts.size(), 1u);
  EXPECT_EQ(secondInfo->firstParts[0].page, 0);
  EXPECT_NE(second->LastEnding().way, PdfRenderer::Ending::Way::Answered);

  // A cancelled request ends at once, whatever the renderer is doing.
  const auto cancelledAt = std::chrono::steady_clock::now();
  EXPECT_FALSE(renderer->Render(1, CGRectMake(0, 0, 612, 792), 100, 130, [] { return true; }));
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - cancelledAt).count(),
            1.0);
}

// The renderer's own limits end a bomb, not the app's time-out: a page that draws for ever
// ends at its CPU limit (SIGXCPU), a page that takes address space without end at its memory
// limit (poppler aborts when an allocation is refused) within a fraction of a CPU second.
TEST(PdfRendererTest, BombsEndAtTheRenderersOwnLimitsNotTheAppsTimeOut) {
  PdfRenderer::Limits limits;
  limits.cpuSeconds = 1;
  using Way = PdfRenderer::Ending::Way;

  auto cpu = PdfRenderer::ForDocument(gfx::testing::MakeCpuBombPdf(), limits);
  ASSERT_TRUE(cpu);
  EXPECT_FALSE(cpu->Render(0, CGRectMake(0, 0, 612, 792), 100, 130));
  auto ending = cpu->LastEnding();
  EXPECT_EQ(ending.way, Way::Signalled) << PdfRenderer::Describe(ending);
  EXPECT_EQ(ending.status, SIGXCPU) << PdfRenderer::Describe(ending);

  // Four 200 MB predictor rows are past the 512 MB limit; one of 8 MB is not, and the page is
  // drawn: it is the limit that ends the bomb.
  auto memory = PdfRenderer::ForDocument(gfx::testing::MakeMemoryBombPdf(4, 200), limits);
  ASSERT_TRUE(memory);
  EXPECT_FALSE(memory->Render(0, CGRectMake(0, 0, 612, 792), 100, 130));
  ending = memory->LastEnding();
  EXPECT_EQ(ending.way, Way::Signalled) << PdfRenderer::Describe(ending);
  EXPECT_EQ(ending.status, SIGABRT) << PdfRenderer::Describe(ending);
  EXPECT_LT(ending.cpuSeconds, 0.5);
  auto within = PdfRenderer::ForDocument(gfx::testing::MakeMemoryBombPdf(1, 8), limits);
  ASSERT_TRUE(within);
  EXPECT_TRUE(within->Render(0, CGRectMake(0, 0, 612, 792), 100, 130));
  EXPECT_EQ(within->LastEnding().way, Way::Answered) << PdfRenderer::Describe(within->LastEnding());

  // The app's own kill is told apart from them.
  EXPECT_FALSE(cpu->Render(0, CGRectMake(0, 0, 612, 792), 100, 130, [] { return true; }));
  EXPECT_EQ(cpu->LastEnding().way, Way::Cancelled);
}

// At the app's way out a render under way is not waited for: StopAll kills its renderer, and
// the request ends at once rather than at the renderer's limits. (In a child process of the
// test: after StopAll no renderer starts.)
TEST(PdfRendererDeathTest, StopAllEndsARenderUnderWayAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        PdfRenderer::Limits limits;
        limits.cpuSeconds = 60;
        limits.timeoutSeconds = 120;
        auto renderer = PdfRenderer::ForDocument(gfx::testing::MakeCpuBombPdf(), limits);
        std::atomic<bool> done{false};
        std::thread render([&] {
          renderer->Render(0, CGRectMake(0, 0, 612, 792), 100, 130);
          done = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const bool runningBefore = !done;
        const auto stoppedAt = std::chrono::steady_clock::now();
        PdfRenderer::StopAll();
        render.join();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - stoppedAt).count();
        const bool cancelled = renderer->LastEnding().way == PdfRenderer::Ending::Way::Cancelled;
        std::_Exit(runningBefore && cancelled && seconds < 10 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The wire format reads back what it writes, and refuses what no renderer is asked for.
TEST(PdfRendererTest, TheWireFormatReadsBackWhatItWritesAndNothingElse) {
  namespace wire = gfx::pdfwire;
  wire::Request render;
  render.kind = wire::Request::Kind::Render;
  render.page = 3;
  render.x = 0.1;
  render.y = 1e-7;
  render.w = 612;
  render.h = 791.99999999999;
  render.width = 320;
  render.height = 414;
  const std::string line = render.Encode();
  auto back = wire::Request::Decode(std::string_view(line).substr(0, line.size() - 1));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Encode(), line);
  EXPECT_EQ(back->y, 1e-7);
  EXPECT_EQ(back->h, 791.99999999999);
  // A first view's width in device pixels need not be whole (a layout 375.3 points wide at 3x).
  wire::Request info;
  info.maxPages = 2000;
  info.firstWidth = 375.3 * 3;
  info.firstHeight = 2500;
  info.gap = 24;
  const std::string infoLine = info.Encode();
  auto infoBack = wire::Request::Decode(std::string_view(infoLine).substr(0, infoLine.size() - 1));
  ASSERT_TRUE(infoBack);
  EXPECT_EQ(infoBack->firstWidth, 375.3 * 3);
  const char* refused[] = {"render 0 0 0 612 792 40000 10",
                           "render 0 0 0 612 792 8192 8192",
                           "render -1 0 0 612 792 10 10",
                           "render 0 0 0 0 792 10 10",
                           "render 0 nan 0 612 792 10 10",
                           "info 0",
                           "info 10 320 0 8",
                           "info 10 320 100 101",
                           "info 10 0.4 100 8",
                           "info 10 40000 100 8",
                           "info 10 1e300 100 8",
                           "info 10 320 100 8 0 1",
                           "text -1",
                           "render 0 0 0 612 792 10 10 10",
                           "text 5 ",
                           "info 2000 2147483647 2147483647 0"};
  for (const char* text : refused) EXPECT_FALSE(wire::Request::Decode(text)) << text;
  // A text answer is whole only with every byte its line announces, and nothing after them: a
  // renderer stopped while writing it gave no text.
  const std::string text = "Statement\nDue 1/31\n";
  const std::string answer = wire::TextLine(text.size()) + text;
  EXPECT_EQ(wire::AnswerReader(answer).Text(), text);
  EXPECT_EQ(wire::AnswerReader(wire::TextLine(0)).Text(), "");
  for (const std::string& broken : std::vector<std::string>{
           answer.substr(0, answer.size() - 1), answer + "x", text, "text 1.5\nx", "text -1\n"})
    EXPECT_FALSE(wire::AnswerReader(broken).Text()) << broken;
  // Page sides outside a point to 200 inches are not read as sizes.
  for (const char* answer :
       {"1 1\n1e-301 1e300\n", "1 1\n612 inf\n", "1 1\n0 792\n", "1 1\n612 14401\n"}) {
    wire::AnswerReader reader(answer);
    int count = 0, laidOut = 0;
    wire::PageSize size;
    ASSERT_TRUE(reader.Counts(count, laidOut));
    EXPECT_FALSE(reader.Size(size)) << answer;
  }
}

// A page of 1e-301 x 1e300 points has a letter page's size, in the renderer as in this process.
TEST(PdfRendererTest, PageSizesOutsideTheBoundAreLetterPages) {
  auto bytes = MakePdf(2);
  std::string text(bytes.begin(), bytes.end());
  const auto box = text.find("/MediaBox [");
  ASSERT_NE(box, std::string::npos);
  const auto end = text.find(']', box);
  text.replace(box, end + 1 - box, "/MediaBox [0 0 1e-301 1e300]");
  // Cross-references mended by poppler: the box's text changed the objects' offsets.
  auto renderer = PdfRenderer::ForDocument({text.begin(), text.end()});
  ASSERT_TRUE(renderer);
  auto info = renderer->Info({}, 320, 500, 8);
  ASSERT_TRUE(info);
  for (const auto& size : info->pageSizes) {
    EXPECT_TRUE(std::isfinite(size.height));
    EXPECT_LE(size.height, gfx::pdfwire::kMaxPageSide);
  }
  EXPECT_EQ(info->pageSizes.front(), (CGSize{612, 792}));
}

}  // namespace
