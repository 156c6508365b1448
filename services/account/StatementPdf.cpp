#include "StatementPdf.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <stdexcept>

// fontconfig, under cairo's font selection, keeps its pattern caches for the life of the
// process and drops some references to them on the way; LeakSanitizer reports those as leaks.
// Weak: where the graphics library is linked too, its list (the same entry) is the one used.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

constexpr double kPageWidth = 612;
constexpr double kPageHeight = 792;
constexpr double kMargin = 54;
constexpr double kRowHeight = 14;
constexpr double kFirstPageTableTop = 232;
constexpr double kOtherPageTableTop = 150;
constexpr double kTableBottom = 700;
// The last page also holds the totals and the amount due under the table.
constexpr double kClosingBlockHeight = 80;

// Right edges of the amount columns, left edges of the text columns.
constexpr double kDateX = kMargin;
constexpr double kReferenceX = 118;
constexpr double kDescriptionX = 196;
constexpr double kChargesRight = 418;
constexpr double kCreditsRight = 488;
constexpr double kBalanceRight = kPageWidth - kMargin;

constexpr const char* kBusiness = "Grainbelt Cooperative";
constexpr const char* kAddress = "1200 Elevator Road";
constexpr const char* kPhone = "Phone 555-010-4200";

std::string Dollars(long long cents) {
  const std::string digits = std::to_string(std::llabs(cents) / 100);
  std::string out = cents < 0 ? "-$" : "$";
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%02lld", std::llabs(cents) % 100);
  return out + fraction;
}

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

class Page {
 public:
  explicit Page(cairo_t* cr) : cr_(cr) {}

  void Font(double size, bool bold = false) {
    cairo_select_font_face(cr_, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, size);
  }
  void Text(double x, double y, const std::string& text) {
    cairo_move_to(cr_, x, y);
    cairo_show_text(cr_, text.c_str());
  }
  void RightText(double right, double y, const std::string& text) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr_, text.c_str(), &extents);
    Text(right - extents.x_advance, y, text);
  }
  void Rule(double y, double width = 0.5) {
    cairo_set_line_width(cr_, width);
    cairo_move_to(cr_, kMargin, y);
    cairo_line_to(cr_, kPageWidth - kMargin, y);
    cairo_stroke(cr_);
  }
  void Shade(double y, double height, double grey) {
    cairo_set_source_rgb(cr_, grey, grey, grey);
    cairo_rectangle(cr_, kMargin, y, kPageWidth - 2 * kMargin, height);
    cairo_fill(cr_);
    cairo_set_source_rgb(cr_, 0, 0, 0);
  }

 private:
  cairo_t* cr_;
};

int RowsOn(bool first) {
  return static_cast<int>(
      ((kTableBottom - (first ? kFirstPageTableTop : kOtherPageTableTop)) / kRowHeight));
}

// Rows per page: the opening balance and the lines, with room for the closing block on the last.
std::vector<int> Paginate(int rows) {
  std::vector<int> pages;
  while (true) {
    const bool first = pages.empty();
    const int room = RowsOn(first);
    const int closingRoom = room - static_cast<int>(kClosingBlockHeight / kRowHeight);
    if (rows <= closingRoom) {
      pages.push_back(rows);
      return pages;
    }
    // The rest does not leave room for the closing block: fill this page, and let the next
    // take at least one row and the block.
    const int take = rows <= room ? rows - 1 : room;
    pages.push_back(take);
    rows -= take;
  }
}

void DrawHeader(Page& page, const Statement& s, int number, int count) {
  page.Font(18, true);
  page.Text(kMargin, 66, kBusiness);
  page.Font(9);
  page.Text(kMargin, 82, kAddress);
  page.Text(kMargin, 94, kPhone);
  page.Font(16, true);
  page.RightText(kBalanceRight, 66, "STATEMENT");
  page.Font(9);
  page.RightText(kBalanceRight, 82, "Statement date " + s.statementDate);
  page.RightText(kBalanceRight, 94, "Account " + s.customerNumber);
  page.RightText(kBalanceRight, 106,
                 "Page " + std::to_string(number) + " of " + std::to_string(count));
  page.Rule(116, 1);
}

void DrawCustomer(Page& page, const Statement& s, long long closing) {
  page.Font(9, true);
  page.Text(kMargin, 140, "Statement for");
  page.Font(11, true);
  page.Text(kMargin, 156, s.customerName);
  page.Font(9);
  page.Text(kMargin, 170, "Customer number " + s.customerNumber);
  page.Font(9, true);
  page.RightText(kBalanceRight, 140, "Amount due");
  page.Font(14, true);
  page.RightText(kBalanceRight, 160, Dollars(closing));
  page.Font(9);
  page.RightText(kBalanceRight, 174, "Due by " + s.dueDate);
}

void DrawColumnHeads(Page& page, double top) {
  page.Shade(top - 22, 16, 0.88);
  page.Font(8.5, true);
  const double y = top - 11;
  page.Text(kDateX + 2, y, "Date");
  page.Text(kReferenceX, y, "Reference");
  page.Text(kDescriptionX, y, "Description");
  page.RightText(kChargesRight, y, "Charges");
  page.RightText(kCreditsRight, y, "Credits");
  page.RightText(kBalanceRight - 2, y, "Balance");
}

void DrawRow(Page& page, double y, const StatementLine& line, long long balance) {
  page.Font(8.5);
  page.Text(kDateX + 2, y, line.date);
  page.Text(kReferenceX, y, line.reference);
  page.Text(kDescriptionX, y, line.description);
  if (line.chargeCents) page.RightText(kChargesRight, y, Dollars(line.chargeCents));
  if (line.creditCents) page.RightText(kCreditsRight, y, Dollars(line.creditCents));
  page.RightText(kBalanceRight - 2, y, Dollars(balance));
}

void DrawClosing(Page& page, double y, const Statement& s, long long charges, long long credits,
                 long long closing) {
  page.Rule(y - 8);
  page.Font(8.5, true);
  page.Text(kDescriptionX, y + 4, "Totals this statement");
  page.RightText(kChargesRight, y + 4, Dollars(charges));
  page.RightText(kCreditsRight, y + 4, Dollars(credits));
  page.RightText(kBalanceRight - 2, y + 4, Dollars(closing));
  page.Shade(y + 18, 22, 0.93);
  page.Font(10, true);
  page.Text(kMargin + 6, y + 33, "Amount due by " + s.dueDate);
  page.RightText(kBalanceRight - 6, y + 33, Dollars(closing));
  page.Font(8);
  page.Text(kMargin, y + 56,
            "Balances past due are charged 1.5% a month. Questions about this statement? Call "
            "the office at 555-010-4200.");
}

std::string Draw(const Statement& s) {
  const long long closing = ClosingBalance(s);
  // The first row is the balance brought forward.
  std::vector<StatementLine> rows;
  rows.reserve(s.lines.size() + 1);
  rows.push_back({"", "", "Balance forward", 0, 0});
  rows.insert(rows.end(), s.lines.begin(), s.lines.end());
  const std::vector<int> pages = Paginate(static_cast<int>(rows.size()));

  std::string out;
  cairo_surface_t* surface =
      cairo_pdf_surface_create_for_stream(Append, &out, kPageWidth, kPageHeight);
  // Classic cross-reference tables, which the padding's incremental update extends.
  cairo_pdf_surface_restrict_to_version(surface, CAIRO_PDF_VERSION_1_4);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE,
                                 ("Statement " + s.statementDate).c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_AUTHOR, kBusiness);
  cairo_t* cr = cairo_create(surface);
  Page page(cr);
  long long balance = s.openingCents, charges = 0, credits = 0;
  size_t row = 0;
  for (size_t p = 0; p < pages.size(); ++p) {
    DrawHeader(page, s, static_cast<int>(p + 1), static_cast<int>(pages.size()));
    if (p == 0) DrawCustomer(page, s, closing);
    const double top = p == 0 ? kFirstPageTableTop : kOtherPageTableTop;
    DrawColumnHeads(page, top);
    double y = top + 4;
    for (int i = 0; i < pages[p]; ++i, ++row, y += kRowHeight) {
      const StatementLine& line = rows[row];
      balance += line.chargeCents - line.creditCents;
      charges += line.chargeCents;
      credits += line.creditCents;
      DrawRow(page, y, line, balance);
    }
    if (p + 1 == pages.size()) DrawClosing(page, y + 12, s, charges, credits, closing);
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (!ok) throw std::runtime_error("cairo could not write the statement");
  return out;
}

// Appends an incremental update whose one object is an unused stream of `pad` spaces, and
// `blankLines` newlines before the end marker to make up bytes the digits skipped.
std::string Padded(const std::string& pdf, size_t pad, size_t blankLines) {
  static const std::regex size(R"(/Size (\d+))"), root(R"(/Root (\d+ \d+ R))"),
      startxref(R"(startxref\s+(\d+)\s+%%EOF\s*$)");
  const size_t trailerAt = pdf.rfind("trailer");
  std::smatch sizeMatch, rootMatch, startMatch;
  const std::string tail = pdf.substr(trailerAt == std::string::npos ? 0 : trailerAt);
  if (!std::regex_search(tail, sizeMatch, size) || !std::regex_search(tail, rootMatch, root) ||
      !std::regex_search(tail, startMatch, startxref))
    throw std::runtime_error("the statement has no trailer to extend");
  const long object = std::stol(sizeMatch[1]);
  std::string out = pdf;
  const size_t objectAt = out.size();
  out += std::to_string(object) + " 0 obj\n<< /Length " + std::to_string(pad) + " >>\nstream\n";
  out.append(pad, ' ');
  out += "\nendstream\nendobj\n";
  const size_t xrefAt = out.size();
  char entry[32];
  std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", objectAt);
  out += "xref\n" + std::to_string(object) + " 1\n" + entry + "trailer\n<< /Size " +
         std::to_string(object + 1) + " /Root " + rootMatch[1].str() + " /Prev " +
         startMatch[1].str() + " >>\nstartxref\n" + std::to_string(xrefAt) + "\n" +
         std::string(blankLines, '\n') + "%%EOF\n";
  return out;
}

}  // namespace

long long ClosingBalance(const Statement& statement) {
  long long balance = statement.openingCents;
  for (const auto& line : statement.lines) balance += line.chargeCents - line.creditCents;
  return balance;
}

std::string StatementPdf(const Statement& statement, size_t size) {
  const std::string drawn = Draw(statement);
  if (size == 0 || drawn.size() == size) return drawn;
  std::string pdf = Padded(drawn, 0, 0);
  if (pdf.size() > size)
    throw std::length_error("the statement takes " + std::to_string(pdf.size()) +
                            " bytes, more than " + std::to_string(size));
  // The padding's length and the offset after it are written in digits, which may grow with
  // it: shrink the padding by what it overshot until it fits, then make up the bytes the
  // digits skipped with blank lines before the end marker.
  size_t pad = size - pdf.size();
  for (pdf = Padded(drawn, pad, 0); pdf.size() > size; pdf = Padded(drawn, pad, 0))
    pad -= pdf.size() - size;
  if (pdf.size() < size) pdf = Padded(drawn, pad, size - pdf.size());
  return pdf;
}
