// Account service wire costs: decoding a page of 100 invoices and an invoice of 200 lines,
// encoding the invoice search request, each beside libxml2's bare parse of the same bytes and a
// SAX parse with empty callbacks (goal: decoding at most 0.8 times the bare parse); the peak
// memory of decoding a 100 MB reply (goal: under 1.5 times its size); and downloading the 1 MB
// statement document in 20000-byte chunks from the double over loopback, http and https.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <vector>

#include "AccountServiceDouble.h"
#include "StatementDownload.h"
#include "TimesReporter.h"
#include "foundation/HttpClient.h"
#include "foundation/testsupport/TestCertificates.h"
#include "service/AccountServiceClient.h"
#include "soap/Envelope.h"

namespace {

using Clock = std::chrono::steady_clock;
const char* const kNs = "http://schemas.fieldapp.example/2014/account";

std::string Reply(const std::string& operation, const std::string& values) {
  static AccountServiceDouble service;
  auto request = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><" +
                 operation + " xmlns=\"" + kNs + "\">" + values + "</" + operation +
                 "></s:Body></s:Envelope>";
  return service.Answer(std::string("\"") + kNs + "/IAccountService/" + operation + "\"", request)
      .second;
}

void BareParse(const std::string& bytes) {
  xmlDoc* doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  benchmark::DoNotOptimize(doc);
  xmlFreeDoc(doc);
}

// The floor of any reader on libxml2: a SAX2 parse whose callbacks do nothing.
void EmptySaxParse(const std::string& bytes) {
  xmlSAXHandler handler{};
  handler.initialized = XML_SAX2_MAGIC;
  handler.startElementNs = [](void*, const xmlChar*, const xmlChar*, const xmlChar*, int,
                              const xmlChar**, int, int, const xmlChar**) {};
  handler.endElementNs = [](void*, const xmlChar*, const xmlChar*, const xmlChar*) {};
  handler.characters = [](void*, const xmlChar*, int) {};
  int failed =
      xmlSAXUserParseMemory(&handler, nullptr, bytes.data(), static_cast<int>(bytes.size()));
  benchmark::DoNotOptimize(failed);
}

// Runs `work`, the bare parse of `bytes` and the empty SAX parse in turn; reports the median time
// of each (a turn the shared machine preempted moves a median little, a mean much) and the
// ratios of the work to both.
template <class Work>
void Compare(benchmark::State& state, const std::string& bytes, Work work) {
  std::vector<double> workTimes, parseTimes, saxTimes;
  auto us = [](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
  for (auto _ : state) {
    auto t0 = Clock::now();
    work();
    auto t1 = Clock::now();
    BareParse(bytes);
    auto t2 = Clock::now();
    EmptySaxParse(bytes);
    auto t3 = Clock::now();
    workTimes.push_back(us(t1 - t0));
    parseTimes.push_back(us(t2 - t1));
    saxTimes.push_back(us(t3 - t2));
  }
  const double workUs = Median(workTimes), parseUs = Median(parseTimes), saxUs = Median(saxTimes);
  state.counters["us_per_message"] = workUs;
  state.counters["bare_parse_us"] = parseUs;
  state.counters["empty_sax_us"] = saxUs;
  state.counters["ratio_to_bare_parse"] = workUs / parseUs;
  state.counters["empty_sax_to_bare_parse"] = saxUs / parseUs;
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

// A line of /proc/self/status in bytes: VmHWM (the resident set's peak since the last
// ResetPeak) or VmRSS (the resident set now).
double StatusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(field.size())) * 1024.0;
  }
  return 0;
}
double PeakResident() {
  return StatusBytes("VmHWM:");
}
void ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_DecodeSearchInvoices100(benchmark::State& state) {
  const std::string body =
      Reply("SearchInvoices", std::string("<accountId>") + AccountServiceDouble::kDemoAccountId +
                                  "</accountId><pageSize>100</pageSize><rowOffset>0</rowOffset>");
  const auto& contract = AccountServiceContract();
  Compare(state, body, [&] {
    auto invoices = service_ops::SearchInvoicesOperation::ResultFrom(
        soap::DecodeReply(contract, service_ops::SearchInvoicesOperation::info, body));
    if (!invoices || invoices->size() != 100) state.SkipWithError("wrong page");
    benchmark::DoNotOptimize(invoices);
  });
}
BENCHMARK(BM_DecodeSearchInvoices100);

void BM_DecodeInvoiceDetail200(benchmark::State& state) {
  const std::string body =
      Reply("GetInvoiceDetail",
            "<invoiceIds><guid>a1b2c3d4-0000-4000-8000-000000000001</guid></invoiceIds>");
  const auto& contract = AccountServiceContract();
  Compare(state, body, [&] {
    auto detail = service_ops::GetInvoiceDetailOperation::ResultFrom(
        soap::DecodeReply(contract, service_ops::GetInvoiceDetailOperation::info, body));
    if (!detail || !detail->LineItems || detail->LineItems->size() != 200)
      state.SkipWithError("wrong detail");
    benchmark::DoNotOptimize(detail);
  });
}
BENCHMARK(BM_DecodeInvoiceDetail200);

// A page of invoices grown to 100 MB (the same invoice over and over): the peak resident memory
// while decoding it, over the reply's size, beside libxml2's bare tree of the same bytes.
void BM_PeakMemoryDecoding100MBReply(benchmark::State& state) {
  std::string body =
      Reply("SearchInvoices", std::string("<accountId>") + AccountServiceDouble::kDemoAccountId +
                                  "</accountId><pageSize>1</pageSize><rowOffset>0</rowOffset>");
  const size_t first = body.find("<InvoiceSummary>");
  const size_t end = body.find("</InvoiceSummary>") + std::string("</InvoiceSummary>").size();
  const std::string invoice = body.substr(first, end - first);
  std::string grown = body.substr(0, end);
  const size_t target = 100u * 1000u * 1000u;
  grown.reserve(target + body.size());
  size_t count = 1;
  while (grown.size() < target) {
    grown += invoice;
    ++count;
  }
  grown += body.substr(end);
  grown.shrink_to_fit();
  body.clear();
  body.shrink_to_fit();
  const auto& contract = AccountServiceContract();
  double decodeExtra = 0;
  double records = 0;
  double treeExtra = 0;
  for (auto _ : state) {
    ResetPeak();
    double before = PeakResident();
    {
      auto invoices = service_ops::SearchInvoicesOperation::ResultFrom(
          soap::DecodeReply(contract, service_ops::SearchInvoicesOperation::info, grown));
      if (!invoices || invoices->size() != count) state.SkipWithError("wrong count");
      records = StatusBytes("VmRSS:") - before;
    }
    decodeExtra = PeakResident() - before;
    ResetPeak();
    before = PeakResident();
    BareParse(grown);
    treeExtra = PeakResident() - before;
  }
  const double size = static_cast<double>(grown.size());
  state.counters["reply_mb"] = size / 1e6;
  state.counters["invoices"] = static_cast<double>(count);
  state.counters["decode_peak_over_reply"] = (size + decodeExtra) / size;
  // What the decoded records themselves hold, and the peak beyond reply and records.
  state.counters["records_over_reply"] = records / size;
  state.counters["decode_peak_over_reply_and_records"] = (size + decodeExtra) / (size + records);
  state.counters["bare_tree_peak_over_reply"] = (size + treeExtra) / size;
}
BENCHMARK(BM_PeakMemoryDecoding100MBReply)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_EncodeSearchInvoices(benchmark::State& state) {
  using Op = service_ops::SearchInvoicesOperation;
  const sys::DateTime today(2026, 3, 14);
  const Op::Request request{sys::Guid(),
                            sys::Guid::Parse(AccountServiceDouble::kDemoAccountId),
                            std::string(),
                            sys::DateTime(),
                            0,
                            true,
                            true,
                            true,
                            false,
                            std::string(),
                            0,
                            100,
                            200,
                            false,
                            today,
                            today,
                            false,
                            sys::Decimal(),
                            sys::Decimal(),
                            std::string(),
                            false,
                            sys::Guid()};
  const auto& contract = AccountServiceContract();
  auto sample = Op::ToValues(request);
  const std::string bytes = soap::EncodeRequest(contract, Op::info, &sample);
  Compare(state, bytes, [&] {
    auto values = Op::ToValues(request);
    auto xml = soap::EncodeRequest(contract, Op::info, &values);
    benchmark::DoNotOptimize(xml);
  });
}
BENCHMARK(BM_EncodeSearchInvoices);

// The statement screen's loop: each chunk asked for from the completion of the one before; over
// http (0) and over https (1) with a certificate made for the run. Counters: the TCP connections
// and TLS handshakes the first download opened (the goal is one each), and those of the whole run.
void BM_DownloadStatementDocument1MB(benchmark::State& state) {
  const bool https = state.range(0) == 1;
  fdn::TestCertificates certificates;
  AccountServiceDouble service(0, AccountServiceDouble::DefaultFixtures(),
                               https ? &certificates : nullptr);
  const auto authority = std::filesystem::temp_directory_path() /
                         ("fieldapp-soap-bench-" + std::to_string(::getpid()) + ".pem");
  certificates.WriteAuthorityFile(authority.string());
  fdn::HttpClient::TrustAuthoritiesIn(authority.string());
  // Nothing kept from an earlier benchmark.
  fdn::HttpClient::CloseIdleConnections();

  StatementDownload download(service.Url());
  const sys::Guid statement = sys::Guid::Parse("5a7e0000-0000-4000-8000-000000000004");
  const size_t expected = AccountServiceDouble::StatementDocument(4).size();
  if (download.Run(statement) != expected) state.SkipWithError("incomplete document");
  state.counters["first_download_tcp_connections"] = static_cast<double>(service.ConnectionCount());
  state.counters["first_download_tls_handshakes"] = static_cast<double>(service.HandshakeCount());
  state.counters["requests_per_download"] = static_cast<double>(service.RequestCount());
  for (auto _ : state) {
    if (download.Run(statement) != expected) state.SkipWithError("incomplete document");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * expected));
  state.counters["run_tcp_connections"] = static_cast<double>(service.ConnectionCount());
  state.counters["run_tls_handshakes"] = static_cast<double>(service.HandshakeCount());
  fdn::HttpClient::TrustAuthoritiesIn("");
  std::filesystem::remove(authority);
}
BENCHMARK(BM_DownloadStatementDocument1MB)
    ->ArgName("https")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
