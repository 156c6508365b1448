#pragma once

#include <string>
#include <vector>

// A customer's monthly statement as a PDF drawn with cairo: the business's letterhead, the
// customer, the month's lines (the balance brought forward, payments and charges with a running
// balance) over as many letter pages as they need, and the amount due on the last page.
// Thread-safe: every call draws on its own surface.
struct StatementLine {
  std::string date;  // as printed, "3/14/2026"
  std::string reference;
  std::string description;
  long long chargeCents = 0;
  long long creditCents = 0;
};

struct Statement {
  std::string customerName;
  std::string customerNumber;
  std::string statementDate;  // as printed
  std::string dueDate;
  long long openingCents = 0;
  std::vector<StatementLine> lines;
};

// The statement's closing balance: the opening one plus the charges less the credits.
long long ClosingBalance(const Statement& statement);

// The document, grown to exactly `size` bytes when `size` is larger than the drawing: the
// bytes go into an incremental update holding one stream that no page uses, so a reader sees
// the same pages. Throws std::length_error when the drawing alone is larger than `size`.
std::string StatementPdf(const Statement& statement, size_t size = 0);
