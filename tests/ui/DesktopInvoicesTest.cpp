// The invoice screens of the real app, logged in against the suite's account service double
// (DesktopAppTest.cpp's environment names it in the settings): paging in the window under the
// suite's Xvfb, and the text boxes of the amount columns under several locales.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "DesktopTestSupport.h"
#include "accounts/AccountInvoiceDataController.h"
#include "accounts/AccountInvoicesController.h"
#include "accounts/AccountLoginController.h"
#include "foundation/MainLoop.h"
#include "graphics/CGContext.h"
#include "shell/SplitViewController.h"
#include "system/Culture.h"
#include "system/Task.h"
#include "ui/NSString.h"
#include "ui/UIButton.h"
#include "ui/UIFont.h"
#include "ui/UILabel.h"
#include "ui/UITableView.h"
#include "ui/UITextField.h"
#include "ui/UIWindow.h"

namespace {

using Screen = SplitViewController::ScreenIndex;

// Space between the drawn texts of two columns that still reads as two figures, in every locale.
constexpr double kColumnGap = 12;
// Labels are drawn at this many pixels a point to find where their texts' ink lands.
constexpr int kInkScale = 2;

// Waits for the requests under way (on the pool, to the double on loopback), then for idle.
void Settle() {
  ASSERT_TRUE(fdn::MainLoop::Main().RunUntil(
      [] { return sys::ThreadPool::Instance().Pending() == 0; }, 30));
  fdn::MainLoop::Main().RunUntilIdle();
}

// Logs the double's sample customer in and opens the invoice list.
void OpenInvoices(SplitViewController& shell) {
  auto login = shell.Screen<AccountLoginController>(Screen::Login);
  ASSERT_TRUE(login);
  shell.SetScreen(login);
  Settle();
  login->UserNameText->setText("demo");
  login->UserPasswordText->setText("harvest");
  login->OnLoginClicked();
  Settle();
  Settle();
  ASSERT_FALSE(login->AccountId.IsEmpty()) << "the double took the login";
  shell.SetScreen(shell.Screen<AccountInvoicesController>(Screen::Invoices));
  Settle();
}

// The first label under `root` that shows exactly `text`.
std::shared_ptr<UILabel> LabelShowing(const std::shared_ptr<UIView>& root,
                                      const std::string& text) {
  auto label = std::dynamic_pointer_cast<UILabel>(root);
  if (label && label->text() == text) return label;
  for (const auto& sub : root->subviews())
    if (auto found = LabelShowing(sub, text)) return found;
  return nullptr;
}

// Where a one-line label's text lands, in window points: its width measured by the text
// renderer in the font the label draws it in, placed by the alignment (a text wider than the
// label is cut at the label's edge), and where the label's drawing puts ink.
struct TextBox {
  std::string text;
  long tag = 0;
  CGRect frame;  // the label's, in the window
  CGRect box;
  CGRect ink;  // empty when nothing is drawn
  bool whole = true;
  double fontSize = 0;
  double minimumFontSize = 0;
};

// Where the label's drawing (at kInkScale, on white) puts ink, in window points. The label is
// drawn on its own: the whole pad window, drawn again for each label, would take seconds under
// the sanitizers.
CGRect InkOf(UILabel& label) {
  const CGRect frame = label.frame();
  gfx::Bitmap drawn(static_cast<int>(std::ceil(frame.Width() * kInkScale)),
                    static_cast<int>(std::ceil(frame.Height() * kInkScale)));
  drawn.Fill({1, 1, 1, 1});
  drawn.Context().ScaleCTM(kInkScale, kInkScale);
  drawn.Context().TranslateCTM(-frame.X(), -frame.Y());
  label.render(drawn.Context());
  const int width = drawn.Width(), height = drawn.Height();
  // The raw rows (opaque 32-bit pixels), read directly.
  const unsigned char* data = drawn.Data();
  auto inked = [&](int x, int y) {
    uint32_t p = 0;
    std::memcpy(&p, data + static_cast<ptrdiff_t>(y) * drawn.Stride() + x * 4, sizeof p);
    int darker = 0;
    for (int shift = 0; shift < 24; shift += 8)
      darker += 0xFF - static_cast<int>((p >> shift) & 0xFF);
    return darker >= 26;  // a tenth of one channel's range, over the three
  };
  int left = width, right = -1, top = height, bottom = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (!inked(x, y)) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  if (right < left) return {};
  return label.convertRectToView(
      {{static_cast<double>(left) / kInkScale, static_cast<double>(top) / kInkScale},
       {static_cast<double>(right + 1 - left) / kInkScale,
        static_cast<double>(bottom + 1 - top) / kInkScale}},
      nullptr);
}

TextBox BoxOf(UILabel& label) {
  TextBox t;
  t.text = label.text();
  t.tag = label.tag();
  const auto font = label.displayedFont();
  t.fontSize = font->pointSize();
  t.minimumFontSize = label.minimumFontSize();
  const CGRect bounds = label.bounds();
  const double natural = NSString(label.text()).sizeWithFont(font).width;
  t.whole = natural <= bounds.Width();
  const double width = std::min(natural, bounds.Width());
  double x = 0;
  if (t.whole && label.textAlignment() == NSTextAlignment::Right) x = bounds.Width() - width;
  if (t.whole && label.textAlignment() == NSTextAlignment::Center) x = (bounds.Width() - width) / 2;
  t.frame = label.convertRectToView(bounds, nullptr);
  t.box =
      label.convertRectToView({{bounds.X() + x, bounds.Y()}, {width, bounds.Height()}}, nullptr);
  t.ink = InkOf(label);
  return t;
}

// A row's texts: each whole, or cut only once shrunk to its readable minimum, its ink centred
// in the label's height; no two drawn closer than kColumnGap. `amounts` of them (from the
// right) must be whole.
void ExpectApartAndWhole(std::vector<TextBox> row, size_t amounts, const std::string& where) {
  std::sort(row.begin(), row.end(),
            [](const TextBox& a, const TextBox& b) { return a.box.X() < b.box.X(); });
  for (size_t i = 0; i < row.size(); ++i) {
    const auto& t = row[i];
    EXPECT_GT(t.minimumFontSize, 0) << where << ": \"" << t.text << "\" never shrinks";
    EXPECT_GE(t.fontSize, t.minimumFontSize) << where << ": \"" << t.text << "\"";
    EXPECT_TRUE(t.whole || t.fontSize == t.minimumFontSize)
        << where << ": \"" << t.text << "\" cut at " << t.fontSize << " pt";
    if (i + amounts >= row.size()) {
      EXPECT_TRUE(t.whole) << where << ": \"" << t.text << "\" at " << t.fontSize << " pt in "
                           << t.frame.Width();
    }
    EXPECT_FALSE(t.ink.IsEmpty()) << where << ": \"" << t.text << "\" not drawn";
    // Ink sits a little off the line's middle (descenders, accents): a tenth of the size.
    EXPECT_NEAR(t.ink.MidY(), t.frame.MidY(), 0.1 * t.fontSize + 1.0 / kInkScale)
        << where << ": \"" << t.text << "\" at " << t.fontSize << " pt, ink " << t.ink.Y() << "-"
        << t.ink.MaxY() << " in " << t.frame.Y() << "-" << t.frame.MaxY();
    if (i > 0) {
      EXPECT_GE(t.ink.X() - row[i - 1].ink.MaxX(), kColumnGap)
          << where << ": \"" << row[i - 1].text << "\" runs into \"" << t.text << "\"";
    }
  }
}

// The column headers of a screen, by their words: each shown whole, apart from the next.
std::vector<TextBox> HeaderBoxes(const std::shared_ptr<UIView>& screen,
                                 const std::vector<std::string>& words) {
  std::vector<TextBox> row;
  for (const auto& word : words) {
    auto label = LabelShowing(screen, word);
    EXPECT_TRUE(label) << "no header " << word;
    if (label) row.push_back(BoxOf(*label));
  }
  return row;
}

// The texts of the table's rows shown whole in it, row by row.
std::vector<std::vector<TextBox>> RowBoxes(UITableView& table) {
  const CGRect shown = table.convertRectToView(table.bounds(), nullptr);
  std::vector<std::vector<TextBox>> rows;
  for (const auto& cell : table.visibleCells()) {
    const CGRect frame = cell->convertRectToView(cell->bounds(), nullptr);
    if (frame.Y() < shown.Y() || frame.MaxY() > shown.MaxY()) continue;
    auto& row = rows.emplace_back();
    for (const auto& view : cell->contentView()->subviews())
      if (auto label = std::dynamic_pointer_cast<UILabel>(view)) row.push_back(BoxOf(*label));
  }
  return rows;
}

// Each row's texts as ExpectApartAndWhole has them, and each column in one size in every row.
void ExpectColumns(const std::vector<std::vector<TextBox>>& rows, size_t amounts,
                   const std::string& where) {
  std::map<long, double> sizes;
  for (size_t r = 0; r < rows.size(); ++r) {
    ExpectApartAndWhole(rows[r], amounts, where + " row " + std::to_string(r));
    for (const auto& t : rows[r]) {
      auto [size, first] = sizes.try_emplace(t.tag, t.fontSize);
      EXPECT_EQ(t.fontSize, size->second)
          << where << " row " << r << ": \"" << t.text << "\" in another size than its column";
    }
  }
}

struct Layout {
  double width, height;
  UIUserInterfaceIdiom idiom;
  const char* name;
  double sumSize;  // the page sums' size in the storyboard
};

// ICU makes en_US_POSIX of C.UTF-8 (the default a process under LANG=C.UTF-8 starts with).
const char* const kLocales[] = {"en_US", "fr_FR", "de_DE", "en_US_POSIX"};
const Layout kLayouts[] = {{320, 568, UIUserInterfaceIdiom::Phone, "phone", 13},
                           {768, 1024, UIUserInterfaceIdiom::Pad, "pad", 17}};

class InvoiceColumnsTest : public AppTest,
                           public ::testing::WithParamInterface<std::tuple<Layout, const char*>> {};

TEST_P(InvoiceColumnsTest, AmountsAreWholeApartAndUnderTheirHeaders) {
  const auto& [layout, locale] = GetParam();
  Launch(layout.width, layout.height, layout.idiom);
  sys::Culture::SetCurrent(locale);
  OpenInvoices(Shell());
  auto list = Shell().Screen<AccountInvoicesController>(Screen::Invoices);
  ASSERT_EQ(list->InvPageTxt->text(), "Page 1");

  ExpectApartAndWhole(HeaderBoxes(list->view(), {"Invoice", "Date", "Balance", "Total"}), 4,
                      "invoice headers");
  const auto rows = RowBoxes(*list->InvoiceListTable);
  ASSERT_GE(rows.size(), 8u);
  ExpectColumns(rows, 4, "invoice");

  // The page's sums stand right under the balance and total columns, apart and whole, and the
  // row shrinks as the columns do: both in one size.
  const auto balanceHeader = LabelShowing(list->view(), "Balance");
  const auto totalHeader = LabelShowing(list->view(), "Total");
  ASSERT_TRUE(balanceHeader && totalHeader);
  const auto expectSums = [&](const std::string& where) {
    const auto balance = BoxOf(*list->BalanceTxt), total = BoxOf(*list->TotalTxt);
    ExpectApartAndWhole({balance, total}, 2, where);
    EXPECT_EQ(balance.fontSize, total.fontSize)
        << where << ": \"" << balance.text << "\" at " << balance.fontSize << " pt beside \""
        << total.text << "\" at " << total.fontSize << " pt";
    for (const auto& [sum, header] :
         {std::pair{balance, BoxOf(*balanceHeader)}, std::pair{total, BoxOf(*totalHeader)}}) {
      EXPECT_GE(sum.box.X(), header.frame.X())
          << where << ": " << sum.text << " under " << header.text;
      EXPECT_LE(sum.box.MaxX(), header.frame.MaxX())
          << where << ": " << sum.text << " under " << header.text;
      // Right-aligned like the header: the figure ends where the header's word does.
      EXPECT_NEAR(sum.box.MaxX(), header.box.MaxX(), 0.5)
          << where << ": " << sum.text << " under " << header.text;
    }
    // Shrunk no further than the wider text needs: one point larger, one of them would not fit.
    EXPECT_LE(balance.fontSize, layout.sumSize) << where;
    if (balance.fontSize < layout.sumSize) {
      bool tooWide = false;
      for (const auto& label : {list->BalanceTxt, list->TotalTxt}) {
        auto larger = UIFont::fontWithName(label->font()->fontName(), balance.fontSize + 1);
        tooWide |= NSString(label->text()).sizeWithFont(larger).width > label->bounds().Width();
      }
      EXPECT_TRUE(tooWide) << where << ": both fit at " << balance.fontSize + 1 << " pt";
    }
  };
  expectSums("page 1 sums");

  // The first invoice's detail: its amounts, and each line's code, price, quantity and amount.
  list->InvoiceListTable->userSelectRow(NSIndexPath::indexPathForRow(0, 0));
  Settle();
  auto detail = Shell().Screen<AccountInvoiceDataController>(Screen::InvoiceData);
  ASSERT_FALSE(detail->LineItems.empty());
  for (const auto& label : {detail->InvoiceBalanceTxt, detail->InvoiceTotalTxt})
    ExpectApartAndWhole({BoxOf(*label)}, 1, "detail " + label->outletName());
  ExpectApartAndWhole(
      HeaderBoxes(detail->view(), {"Item", "Description", "Price", "Qty", "Amount"}), 5,
      "line headers");
  const auto lines = RowBoxes(*detail->InvoiceItemTable);
  ASSERT_FALSE(lines.empty());
  ExpectColumns(lines, 3, "line item");

  // Page 2's sums are the widest apart: a total that shrinks beside a balance that need not.
  // Page 3's are narrower than page 2's: they are fitted afresh, not kept at page 2's size.
  Shell().PopScreen(false);
  Settle();
  for (const char* page : {"Page 2", "Page 3"}) {
    list->OnNextPage();
    Settle();
    ASSERT_EQ(list->InvPageTxt->text(), page);
    expectSums(std::string(page) + " sums");
  }
}

INSTANTIATE_TEST_SUITE_P(LayoutsAndLocales, InvoiceColumnsTest,
                         ::testing::Combine(::testing::ValuesIn(kLayouts),
                                            ::testing::ValuesIn(kLocales)),
                         [](const auto& info) {
                           std::string name = std::string(std::get<0>(info.param).name) + "_" +
                                              std::get<1>(info.param);
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

// In the window: the person pages with the Next and Previous buttons and scrolls with the
// wheel and by dragging.
class DesktopInvoicesTest : public DesktopFixture<AppTest> {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    Launch();
    host_ = std::make_unique<ui::DesktopHost>(Window(), 1);
    OpenInvoices(Shell());
    host_->RunUntilIdle();
  }

  AccountInvoicesController& List() {
    return *Shell().Screen<AccountInvoicesController>(Screen::Invoices);
  }
  void ClickOn(const UIView& view) {
    const CGRect b = view.bounds();
    const CGPoint p = view.convertPointToView({b.MidX(), b.MidY()}, nullptr);
    Click(static_cast<int>(p.x), static_cast<int>(p.y));
    Settle();
    host_->RunUntilIdle();
  }
  // The table shows its first rows: at its top, row 0's cell in it, and the window shows that.
  ::testing::AssertionResult AtTopWithFirstRowShown() {
    auto& table = *List().InvoiceListTable;
    if (table.contentOffset().y != table.minimumContentOffset().y)
      return ::testing::AssertionFailure() << "offset " << table.contentOffset().y;
    auto first = table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
    if (!first || first->superview().get() != &table)
      return ::testing::AssertionFailure() << "row 0 has no cell in the table";
    const CGRect shown = table.convertRectToView(table.bounds(), nullptr);
    const int unlike = ShownUnlikeDrawing(
        *Window(), static_cast<int>(shown.X()), static_cast<int>(shown.Y()),
        static_cast<int>(shown.Width()), static_cast<int>(first->frame().Height()));
    if (unlike != 0) return ::testing::AssertionFailure() << unlike << " pixels not shown";
    return ::testing::AssertionSuccess();
  }
};

TEST_F(DesktopInvoicesTest, ANewPageStartsAtItsTopAfterWheelOrDragToTheBottom) {
  auto& table = *List().InvoiceListTable;
  const CGRect shown = table.convertRectToView(table.bounds(), nullptr);
  const int x = static_cast<int>(shown.MidX());

  ClickOn(*List().NextInvPage);
  ASSERT_EQ(List().InvPageTxt->text(), "Page 2");
  ASSERT_TRUE(AtTopWithFirstRowShown());
  // The wheel, towards the person, to the end of page 2's hundred rows.
  Wheel(x, static_cast<int>(shown.MidY()), -200, false);
  ASSERT_EQ(table.contentOffset().y, table.maximumContentOffset().y);
  ASSERT_GT(table.contentOffset().y, 3000);

  ClickOn(*List().NextInvPage);
  ASSERT_EQ(List().InvPageTxt->text(), "Page 3");
  EXPECT_TRUE(AtTopWithFirstRowShown());

  // Dragged up to its end, page 3 goes back to page 2 at its top.
  const int top = static_cast<int>(shown.Y()) + 20, bottom = static_cast<int>(shown.MaxY()) - 20;
  for (int drag = 0; drag < 10 && table.contentOffset().y < table.maximumContentOffset().y;
       ++drag) {
    Button(SDL_MOUSEBUTTONDOWN, x, bottom);
    for (int y = bottom; y >= top; y -= 40) Move(x, y);
    Button(SDL_MOUSEBUTTONUP, x, top);
    host_->RunUntilIdle();
  }
  ASSERT_EQ(table.contentOffset().y, table.maximumContentOffset().y);
  ASSERT_GT(table.contentOffset().y, 0);
  ClickOn(*List().PrevInvPage);
  ASSERT_EQ(List().InvPageTxt->text(), "Page 2");
  EXPECT_TRUE(AtTopWithFirstRowShown());
}

}  // namespace
