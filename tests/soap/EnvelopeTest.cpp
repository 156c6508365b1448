/*
 * Checks the SOAP codec from both ends: requests are encoded and searched for expected fragments
 * of XML, and hand-written replies are decoded and compared with C++ values or expected
 * exceptions. The tests share one constant contract built from Sample's member table and three
 * operations. A request goes from typed arguments through ToValues to EncodeRequest; a reply goes
 * from Reply's envelope through DecodeReply to ResultFrom, which turns the loose value into the
 * operation's result type. Which of those two last steps fails matters, since unreadable text, a
 * wrong kind and an oversized array are reported differently.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "foundation/Xml.h"
#include "soap/Envelope.h"
#include "soap/Errors.h"
#include "system/ZoneScope.h"

// A small contract of its own, so the codec is tested apart from the account service tables.
struct Sample {
  // Value-initialised, so a record whose XML has no Count holds 0; an integer member has no way to
  // show that it was absent.
  int32_t Count{};
  std::optional<std::string> Name;
  sys::Decimal Amount;
  // A pointer because the type contains itself; null stands for a nil element.
  std::shared_ptr<Sample> Inner;
  // Two levels of absence: an empty optional is a nil or missing array, while a null pointer
  // inside the vector is a nil item that still takes up a position.
  std::optional<std::vector<std::shared_ptr<Sample>>> Items;
};

// The specialisation has to come before the operations below, because a template must be
// specialised before its first use would instantiate the general one. Inner and Items name Sample
// again, so the description refers to its own type.
template <>
const soap::RecordType& soap::RecordTypeOf<Sample>() {
  using namespace soap::tag;
  // Static storage, as kType is built on this table and is handed out by reference after the
  // function returns.
  static constexpr soap::MemberInfo kMembers[] = {
      MakeMember<Sample, Int32, &Sample::Count>("Count"),
      MakeMember<Sample, Text, &Sample::Name>("Name"),
      MakeMember<Sample, Decimal, &Sample::Amount>("Amount"),
      MakeMember<Sample, One<Sample>, &Sample::Inner>("Inner"),
      MakeMember<Sample, Many<Sample>, &Sample::Items>("Items"),
  };
  static constexpr soap::RecordType kType{"Sample", kMembers, &CreateRecord<Sample>};
  return kType;
}

namespace {

using namespace soap::tag;
using GetSample =
    soap::OperationDef<0, "GetSample", One<Sample>, soap::Named<Text, "name">, Int32, GuidArray>;
using Everything =
    soap::OperationDef<1, "Everything", Int32, Bool, Char16, Int16, Int32, Int64, Float, Double,
                       DateTime, Decimal, Guid, Text, Bytes, DoubleArray>;
using GetSamples = soap::OperationDef<2, "GetSamples", Many<Sample>>;

// The position here agrees with the number each OperationDef takes first: GetSample 0, Everything
// 1, GetSamples 2. Keep the two in step when adding an operation.
constexpr soap::OperationInfo kOperations[] = {GetSample::info, Everything::info, GetSamples::info};
// Holds functions rather than descriptions, so a record's description is first built when somebody
// calls for it.
const soap::RecordType& (*const kRecords[])() = {&soap::RecordTypeOf<Sample>};
const soap::ContractDescription kContract{"ISample", "urn:sample", kOperations, kRecords};

// Wraps the inner XML in a well-formed reply. The default namespace urn:sample covers the inner
// elements too, so tests write them without a prefix. The prefixes i and xs are bound here but xsi
// is not, which the tests on undeclared prefixes depend on.
std::string Reply(std::string_view operation, std::string_view inner) {
  return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
         "<s:Body><" +
         std::string(operation) + "Response xmlns=\"urn:sample\">" + std::string(inner) + "</" +
         std::string(operation) + "Response></s:Body></s:Envelope>";
}

// Takes the content of GetSampleResponse, including the GetSampleResult element itself, so a test
// can also leave the result out. Returns null when the result is nil or missing.
std::shared_ptr<Sample> DecodeSample(std::string_view inner) {
  return GetSample::ResultFrom(
      soap::DecodeReply(kContract, GetSample::info, Reply("GetSample", inner)));
}

TEST(Envelope, RequestCarriesValuesInOrderWithAbsentOnesAsNil) {
  // The first argument carries its own name, "name"; the others are called after their position
  // counted from 1, hence value2 and value3 in the expected text.
  auto values = GetSample::ToValues(
      {std::nullopt, 7, std::vector{sys::Guid::Parse("0a1b2c3d-0000-4000-8000-00000000000f")}});
  std::string xml = soap::EncodeRequest(kContract, GetSample::info, &values);
  EXPECT_NE(
      xml.find("<s:Body><GetSample xmlns=\"urn:sample\"><name xsi:nil=\"true\"/><value2>7</value2>"
               "<value3><guid>0a1b2c3d-0000-4000-8000-00000000000f</guid></value3></GetSample>"),
      std::string::npos)
      << xml;
}

TEST(Envelope, ValueKindsUseSchemaForms) {
  // Values picked where a careless conversion would show: 9007199254740993 is 2^53 + 1 and would
  // lose its last digit in a double, 0.1f widened to double would print as 0.10000000149, and the
  // decimal must keep its trailing zeros. The upper-case Guid has to come out in lower case.
  Everything::Request request{true,
                              u'A',
                              int16_t(-2),
                              -5,
                              int64_t(9007199254740993),
                              0.1f,
                              std::numeric_limits<double>::infinity(),
                              sys::DateTime(2021, 1, 1, 13, 5, 9, sys::DateTimeKind::Utc),
                              sys::Decimal::Parse("-0.0100"),
                              sys::Guid::Parse("0A1B2C3D-0000-4000-8000-00000000000F"),
                              std::string("a<b & \"c\"\r"),
                              std::vector<uint8_t>{0, 255, 7},
                              std::vector<double>{72.3000030517578, std::nan("")}};
  auto values = Everything::ToValues(request);
  std::string xml = soap::EncodeRequest(kContract, Everything::info, &values);
  // A character travels as its code, so 'A' is 65. The carriage return must be written as a
  // reference, since an XML parser turns a raw one into a line feed, while quotes may stand as
  // they are in element text. Bytes 0, 255, 7 are the six-bit groups 0, 15, 60, 7, which Base64
  // writes as AP8H.
  for (std::string_view expected :
       {"<value1>true</value1>", "<value2>65</value2>", "<value3>-2</value3>",
        "<value4>-5</value4>", "<value5>9007199254740993</value5>", "<value6>0.1</value6>",
        "<value7>INF</value7>", "<value8>2021-01-01T13:05:09Z</value8>", "<value9>-0.0100</value9>",
        "<value10>0a1b2c3d-0000-4000-8000-00000000000f</value10>",
        "<value11>a&lt;b &amp; \"c\"&#13;</value11>", "<value12>AP8H</value12>",
        "<value13><double>72.3000030517578</double><double>NaN</double></value13>"})
    EXPECT_NE(xml.find(expected), std::string::npos) << expected << "\n" << xml;
}

TEST(Envelope, RequestRejectsValuesThatDoNotFit) {
  // One value for an operation of three parameters.
  soap::ValueArray tooFew{soap::Value(std::string("x"))};
  EXPECT_THROW(soap::EncodeRequest(kContract, GetSample::info, &tooFew),
               sys::IndexOutOfRangeException);
  // A null array counts as no values at all, and so fails in the same way as one that is too
  // short.
  EXPECT_THROW(soap::EncodeRequest(kContract, GetSample::info, nullptr),
               sys::IndexOutOfRangeException);

  // The string fits the first parameter, so the failure comes from the second: an int64_t is
  // refused for an Int32 even though 1 would fit, as kinds are matched without narrowing.
  soap::ValueArray wrongKind{soap::Value(std::string("x")), soap::Value(int64_t(1)), soap::Value()};
  EXPECT_THROW(soap::EncodeRequest(kContract, GetSample::info, &wrongKind),
               sys::InvalidCastException);

  // An absent name can be written as nil, as the first test shows, but an Int32 parameter has no
  // nil form.
  soap::ValueArray absentInteger{soap::Value(), soap::Value(), soap::Value()};
  EXPECT_THROW(soap::EncodeRequest(kContract, GetSample::info, &absentInteger),
               sys::InvalidCastException);

  // XML 1.0 does not admit U+0007 even as a character reference, so unlike the carriage return
  // above it cannot be escaped and the request has to fail.
  soap::ValueArray control{soap::Value(std::string("bell\x07")), soap::Value(int32_t(1)),
                           soap::Value()};
  EXPECT_THROW(soap::EncodeRequest(kContract, GetSample::info, &control), sys::ArgumentException);
}

TEST(Envelope, RecordsReadLenientlyAboutOrderUnknownAndMissingMembers) {
  // Amount stands before Count, Surprise is in no member table, Name is missing, and Count has
  // blanks around its digits; none of these may stop the record from being read.
  auto sample = DecodeSample(
      "<GetSampleResult><Amount>170.00</Amount><Surprise>1</Surprise>"
      "<Count> 42 </Count><Inner><Name></Name></Inner>"
      "<Items><Sample><Count>1</Count></Sample><Sample i:nil=\"true\"/></Items>"
      "</GetSampleResult>");
  // An assertion that ends the test, because the lines below dereference the pointer; the same
  // goes for the other ASSERT checks before a dereference or an index.
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(sample->Count, 42);
  // Comparing the text shows that the two decimals survive, which a comparison by value might not.
  EXPECT_EQ(sample->Amount.ToString(), "170.00");
  EXPECT_FALSE(sample->Name.has_value());  // missing stays absent
  ASSERT_NE(sample->Inner, nullptr);
  EXPECT_EQ(sample->Inner->Name, std::optional<std::string>(""));  // empty is not absent
  ASSERT_TRUE(sample->Items.has_value());
  ASSERT_EQ(sample->Items->size(), 2u);
  EXPECT_EQ((*sample->Items)[0]->Count, 1);
  // The nil item keeps its place as a null, so the positions in the vector match those in the XML.
  EXPECT_EQ((*sample->Items)[1], nullptr);
}

TEST(Envelope, AbsentResultsAndArrays) {
  // A result marked nil and a response with no result element both come back as null.
  EXPECT_EQ(DecodeSample("<GetSampleResult i:nil=\"true\"/>"), nullptr);
  EXPECT_EQ(DecodeSample(""), nullptr);

  auto decode = [](std::string_view inner) {
    return GetSamples::ResultFrom(
        soap::DecodeReply(kContract, GetSamples::info, Reply("GetSamples", inner)));
  };
  // Nil and empty are told apart for arrays: nil gives no vector, an empty element gives a vector
  // without items.
  EXPECT_FALSE(decode("<GetSamplesResult i:nil=\"true\"/>").has_value());
  auto empty = decode("<GetSamplesResult/>");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());

  // An integer result has no absent form.
  auto absent = soap::DecodeReply(kContract, Everything::info, Reply("Everything", ""));
  // Decoding the empty response succeeds and yields an absent value; it is the conversion to
  // int32_t that throws. The decode therefore stands outside the expectation, where an exception
  // would fail the test.
  EXPECT_THROW(Everything::ResultFrom(std::move(absent)), sys::InvalidCastException);
}

TEST(Envelope, ArrayItemsAreOnlyTheElementsNamedAsTheItem) {
  // A foreign element inside the array once became a record of zeros (a phantom invoice).
  auto items = GetSamples::ResultFrom(soap::DecodeReply(
      kContract, GetSamples::info,
      Reply("GetSamples",
            "<GetSamplesResult><Sample><Count>1</Count></Sample><Advert><Count>9</Count></Advert>"
            "<x:Sample xmlns:x=\"urn:other\"><Count>8</Count></x:Sample>"
            "<Sample><Count>2</Count></Sample></GetSamplesResult>")));
  ASSERT_TRUE(items.has_value());
  // Advert differs in its name and x:Sample in its namespace. Both are skipped with their content,
  // so the counts 9 and 8 do not turn up and the two real samples stay adjacent.
  ASSERT_EQ(items->size(), 2u);
  EXPECT_EQ((*items)[0]->Count, 1);
  EXPECT_EQ((*items)[1]->Count, 2);
}

TEST(Envelope, NilWithAnUndeclaredXsiPrefixIsStillNil) {
  // As a widely used toolkit writes it: xsi:nil without declaring xsi.
  auto sample = DecodeSample(
      "<GetSampleResult><Name xsi:nil=\"true\"/><Inner xsi:nil=\"true\"/>"
      "<Items><Sample xsi:nil=\"true\"/><Sample><Items xsi:nil=\"1\"/></Sample></Items>"
      "</GetSampleResult>");
  ASSERT_NE(sample, nullptr);
  EXPECT_FALSE(sample->Name.has_value());
  EXPECT_EQ(sample->Inner, nullptr);
  ASSERT_TRUE(sample->Items.has_value());
  ASSERT_EQ(sample->Items->size(), 2u);
  EXPECT_EQ((*sample->Items)[0], nullptr);
  ASSERT_NE((*sample->Items)[1], nullptr);
  // The schema's boolean has 1 as another spelling of true, so nil="1" must work as well.
  EXPECT_FALSE((*sample->Items)[1]->Items.has_value());
  EXPECT_EQ(DecodeSample("<GetSampleResult xsi:nil=\"true\"/>"), nullptr);
  // A false nil, or another prefix left undeclared, is no nil.
  EXPECT_EQ(DecodeSample("<GetSampleResult><Name xsi:nil=\"false\"/></GetSampleResult>")->Name,
            std::optional<std::string>(""));
  // The empty string is the evidence here: a Name taken for nil would have been an empty optional.
  EXPECT_EQ(DecodeSample("<GetSampleResult><Name x:nil=\"true\"/></GetSampleResult>")->Name,
            std::optional<std::string>(""));
}

TEST(Envelope, WrongKindIsAnInvalidCastAndBadTextIsUnreadable) {
  auto decodeInt = [](std::string_view inner) {
    return Everything::ResultFrom(
        soap::DecodeReply(kContract, Everything::info, Reply("Everything", inner)));
  };
  // A leading plus sign is legal in a schema integer.
  EXPECT_EQ(decodeInt("<EverythingResult>+17</EverythingResult>"), 17);
  // The text 17 would parse, but the element announces a string, and the announced type wins over
  // the text. The prefix xs comes from the envelope that Reply writes.
  EXPECT_THROW(
      decodeInt("<EverythingResult xsi:type=\"xs:string\" "
                "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">17</EverythingResult>"),
      sys::InvalidCastException);
  // This text is no number either, yet the wrong kind must be reported instead of unreadable text,
  // so the announced type has to be checked before the digits.
  EXPECT_THROW(
      DecodeSample("<GetSampleResult><Count i:type=\"xs:string\">x</Count></GetSampleResult>"),
      sys::InvalidCastException);

  // 4294967296 is 2^32, which would become 0 if cut to 32 bits. The empty element is present with
  // no digits in it, so it is unreadable, whereas a missing element is an absent value and fails
  // as an invalid cast.
  for (std::string_view bad :
       {"<EverythingResult>seventeen</EverythingResult>",
        "<EverythingResult>4294967296</EverythingResult>",
        "<EverythingResult>17 18</EverythingResult>", "<EverythingResult/>"}) {
    // A try block instead of EXPECT_THROW, because the message has to be compared too. Reaching
    // ADD_FAILURE means that the bad text was accepted.
    try {
      decodeInt(bad);
      ADD_FAILURE() << bad;
    } catch (const soap::CommunicationException& e) {
      EXPECT_STREQ(e.what(), soap::CommunicationException::kUnreadableMessage) << bad;
    }
  }
}

TEST(Envelope, FaultsAndForeignDocuments) {
  const std::string fault =
      "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
      "<faultcode>s:Server</faultcode><faultstring>Account is "
      "locked.</faultstring></s:Fault></s:Body></s:Envelope>";
  try {
    // The fault text becomes the exception's message and the fault code is kept as written, prefix
    // included.
    soap::DecodeReply(kContract, GetSample::info, fault);
    ADD_FAILURE();
  } catch (const soap::FaultException& e) {
    EXPECT_STREQ(e.what(), "Account is locked.");
    EXPECT_EQ(e.Code(), "s:Server");
  }
  EXPECT_THROW(soap::ThrowIfFault(fault), soap::FaultException);
  // ThrowIfFault looks for a fault and nothing else: a page that is no SOAP message passes
  // quietly, though DecodeReply below refuses such a page.
  EXPECT_NO_THROW(soap::ThrowIfFault("<html><body>Internal error</body></html>"));

  // The cut at 150 characters falls inside the envelope's own start tag. The Everything reply is
  // well formed but answers another operation than the one asked for.
  for (std::string bad :
       {std::string("not xml at all"), std::string("<html><body>Oops</body></html>"),
        Reply("GetSample", "<GetSampleResult><Count>1</Count>").substr(0, 150),
        Reply("Everything", ""), std::string()}) {
    try {
      soap::DecodeReply(kContract, GetSample::info, bad);
      ADD_FAILURE() << bad;
    } catch (const soap::CommunicationException& e) {
      EXPECT_STREQ(e.what(), soap::CommunicationException::kUnreadableMessage) << bad;
    }
  }
}

TEST(Envelope, DateTimeForms) {
  using sys::DateTime;
  using sys::DateTimeKind;
  // A default DateTime is of unspecified kind, so no zone suffix is written.
  EXPECT_EQ(soap::FormatDateTime(DateTime()), "0001-01-01T00:00:00");
  EXPECT_EQ(soap::FormatDateTime(DateTime(2021, 1, 1)), "2021-01-01T00:00:00");
  // A tick is 100 ns, so 1234500 ticks are 0.1234500 s, and the trailing zeros of the fraction are
  // dropped.
  EXPECT_EQ(
      soap::FormatDateTime(DateTime::FromTicks(
          DateTime(2021, 1, 1, 0, 0, 1, DateTimeKind::Utc).Ticks() + 1234500, DateTimeKind::Utc)),
      "2021-01-01T00:00:01.12345Z");

  auto unspecified = soap::ParseDateTime("2021-03-04T05:06:07");
  EXPECT_EQ(unspecified, DateTime(2021, 3, 4, 5, 6, 7));
  EXPECT_EQ(unspecified.Kind(), DateTimeKind::Unspecified);
  auto utc = soap::ParseDateTime("2021-03-04T05:06:07.5Z");
  EXPECT_EQ(utc.Kind(), DateTimeKind::Utc);
  // Half a second is 5000000 ticks.
  EXPECT_EQ(utc.Ticks(), DateTime(2021, 3, 4, 5, 6, 7).Ticks() + 5000000);

  // An offset names an instant: it comes back as local time of the same instant.
  auto withOffset = soap::ParseDateTime("2021-03-04T05:06:07-02:30");
  EXPECT_EQ(withOffset.Kind(), DateTimeKind::Local);
  // 05:06:07 at two and a half hours behind UTC is 07:36:07 UTC. Comparing in UTC keeps the check
  // independent of the zone of the machine that runs it.
  EXPECT_EQ(withOffset.ToUniversalTime().Ticks(), DateTime(2021, 3, 4, 7, 36, 7).Ticks());
  auto local = DateTime(2021, 7, 1, 12, 0, 0, DateTimeKind::Local);
  EXPECT_EQ(soap::ParseDateTime(soap::FormatDateTime(local)), local);

  {
    // Before 1901 Kiritimati kept local mean time, 10:29:20 behind UTC: the seconds of that
    // offset have no written form, so the instant goes as UTC and reads back whole.
    ZoneScope zone("Pacific/Kiritimati");
    // Noon plus 10:29:20 gives the 22:29:20 expected below.
    auto old = DateTime(1900, 6, 1, 12, 0, 0, DateTimeKind::Local);
    EXPECT_EQ(soap::FormatDateTime(old), "1900-06-01T22:29:20Z");
    // The text ends in Z and so is read as UTC; it must be turned back into local time before it
    // can equal the original.
    EXPECT_EQ(soap::ParseDateTime(soap::FormatDateTime(old)).ToLocalTime(), old);
    auto recent = DateTime(2021, 7, 1, 12, 0, 0, DateTimeKind::Local);
    // An offset of whole minutes can be written, so here the local form is kept.
    EXPECT_EQ(soap::FormatDateTime(recent), "2021-07-01T12:00:00+14:00");
  }

  // In turn: a day that February lacks, a date without a time, an offset not in hh:mm form, no
  // date at all, and text left over after the zone.
  for (std::string_view bad : {"2021-02-30T00:00:00", "2021-01-01", "2021-01-01T00:00:00+5",
                               "yesterday", "2021-01-01T00:00:00Zjunk"})
    EXPECT_THROW(soap::ParseDateTime(bad), sys::Exception) << bad;
}

TEST(Envelope, Base64RoundTripsAndRejectsJunk) {
  // The small sizes cover the padding: one byte over a group of three gives two equals signs, two
  // bytes give one, three give none, and four start a second group.
  for (size_t n : {0u, 1u, 2u, 3u, 4u, 20000u}) {
    std::vector<uint8_t> bytes(n);
    // Since 37 is odd, the pattern runs through all 256 byte values before it repeats, so the
    // longest case uses the whole alphabet.
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    EXPECT_EQ(soap::Base64Decode(soap::Base64Encode(bytes)), bytes) << n;
  }
  // Whitespace anywhere, also inside a group of four, as in line-wrapped text.
  for (std::string_view spaced : {" AP8H\n", "AP\n8H", "A P8H", "AP8\r\nH\t"})
    EXPECT_EQ(soap::Base64Decode(spaced), (std::vector<uint8_t>{0, 255, 7})) << spaced;
  // These fail for an incomplete group, padding inside a group, a group of nothing but padding, a
  // character outside the alphabet in the first or second group, a stray equals sign, and data
  // after padding.
  for (std::string_view bad : {"AP8", "A=P8", "AP8H====", "AP*H", "AP8HAP*H", "AP8H=", "AP8=AP8H"})
    EXPECT_THROW(soap::Base64Decode(bad), sys::FormatException) << bad;
}

}  // namespace

TEST(Envelope, AFlawAnywhereInTheTextMakesTheReplyUnreadable) {
  // The reply is read as it is parsed: what was read before a flaw further on counts for
  // nothing, whether a value, a failed value or a fault.
  auto broken = [](std::string body) {
    body.erase(body.size() - 1);  // "</s:Envelope" never closes
    return body;
  };
  const std::string fault =
      "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
      "<faultstring>Locked.</faultstring></s:Fault></s:Body></s:Envelope>";
  // Left whole, the first four would give a value, an invalid cast, an unreadable number and a
  // fault. Once broken, they must all end in the same unreadable error.
  const std::string replies[] = {
      Reply("GetSample", "<GetSampleResult><Count>1</Count></GetSampleResult>"),
      Reply("GetSample",
            "<GetSampleResult><Count i:type=\"xs:string\">x</Count></GetSampleResult>"),
      Reply("GetSample", "<GetSampleResult><Count>x</Count></GetSampleResult>"),
      fault,
      // A document type has no place in a SOAP message: its entities would make values that
      // are not in the text.
      "<!DOCTYPE s:Envelope [<!ENTITY n \"42\">]>" +
          Reply("GetSample", "<GetSampleResult><Count>&n;</Count></GetSampleResult>"),
  };
  for (size_t i = 0; i < std::size(replies); ++i) {
    // The last reply goes in unbroken: it is well formed, and its document type alone has to get
    // it refused.
    const std::string body = i + 1 < std::size(replies) ? broken(replies[i]) : replies[i];
    try {
      soap::DecodeReply(kContract, GetSample::info, body);
      ADD_FAILURE() << body;
    } catch (const soap::CommunicationException& e) {
      EXPECT_STREQ(e.what(), soap::CommunicationException::kUnreadableMessage) << body;
    }
  }
  // The same fault that throws when whole is ignored here, because a document that does not parse
  // to its end proves no fault.
  EXPECT_NO_THROW(soap::ThrowIfFault(broken(fault)));
}

TEST(Envelope, SimpleValuesTakeAllTheirTextAndTypePrefixesResolveWhereTheyStand) {
  auto sample = DecodeSample(
      "<GetSampleResult><Count>4<b>2</b></Count>"
      "<Name><![CDATA[a<b]]> &amp; c&#x21;</Name></GetSampleResult>");
  ASSERT_NE(sample, nullptr);
  // Text inside the nested element is joined to that around it: "4" and "2" make 42.
  EXPECT_EQ(sample->Count, 42);
  // The CDATA section, the entity and the character reference (0x21 is an exclamation mark) arrive
  // as one string, with the blanks between them kept.
  EXPECT_EQ(sample->Name, std::optional<std::string>("a<b & c!"));

  // Declared on the element itself; a prefix bound elsewhere or nowhere announces nothing.
  EXPECT_THROW(DecodeSample("<GetSampleResult><Count xmlns:q=\"http://www.w3.org/2001/XMLSchema\" "
                            "i:type=\"q:string\">1</Count></GetSampleResult>"),
               sys::InvalidCastException);
  // Here q leads to another namespace, so its "string" is not the schema's type and the text is
  // read as the integer that the member expects.
  EXPECT_EQ(DecodeSample("<GetSampleResult><Count xmlns:q=\"urn:other\" i:type=\"q:string\">1"
                         "</Count></GetSampleResult>")
                ->Count,
            1);
  EXPECT_EQ(DecodeSample("<GetSampleResult><Count i:type=\"zz:string\">1</Count></GetSampleResult>")
                ->Count,
            1);
}

TEST(Envelope, ALargeReplyIsReadWhole) {
  // Larger than the slices the parser is given at a time, with values cut across them.
  std::string items;
  // Gives roughly 2.4 MB of items. The call below passes no bound of its own, so the default one
  // must admit this many.
  constexpr int kCount = 40000;
  for (int i = 0; i < kCount; ++i)
    items += "<Sample><Count>" + std::to_string(i) + "</Count><Name>sample " + std::to_string(i) +
             "</Name></Sample>";
  auto samples = GetSamples::ResultFrom(
      soap::DecodeReply(kContract, GetSamples::info,
                        Reply("GetSamples", "<GetSamplesResult>" + items + "</GetSamplesResult>")));
  ASSERT_TRUE(samples.has_value());
  ASSERT_EQ(samples->size(), static_cast<size_t>(kCount));
  // ASSERT stops at the first mismatch; EXPECT could report tens of thousands.
  for (int i = 0; i < kCount; ++i) {
    ASSERT_EQ((*samples)[i]->Count, i);
    ASSERT_EQ((*samples)[i]->Name, "sample " + std::to_string(i));
  }
}

TEST(Envelope, AnArrayPastItsBoundIsRefusedAsTooLarge) {
  // Builds a reply of `count` samples, each with `inner` placed after its Count, which lets a test
  // nest a further array in every record.
  auto samples = [](int count, const std::string& inner = {}) {
    std::string items;
    for (int i = 0; i < count; ++i) items += "<Sample><Count>1</Count>" + inner + "</Sample>";
    return Reply("GetSamples", "<GetSamplesResult>" + items + "</GetSamplesResult>");
  };
  auto decode = [](const std::string& body) {
    // The last argument is the bound on array items: three here.
    return GetSamples::ResultFrom(soap::DecodeReply(kContract, GetSamples::info, body, 3));
  };
  // True when the reply is refused with the size message. An unreadable reply or a successful
  // decode gives false, so neither can pass for the expected refusal.
  auto tooLarge = [&](const std::string& body) {
    try {
      decode(body);
    } catch (const soap::CommunicationException& e) {
      return std::string(e.what()) == soap::CommunicationException::kTooLargeMessage;
    }
    return false;
  };
  // Exactly three must still be accepted; the fourth is the first to be refused.
  ASSERT_EQ(decode(samples(3))->size(), 3u);
  EXPECT_TRUE(tooLarge(samples(4)));
  // Nil items are records of the array too, and so are the arrays inside a record.
  EXPECT_TRUE(tooLarge(Reply("GetSamples",
                             "<GetSamplesResult><Sample/><Sample/><Sample/>"
                             "<Sample i:nil=\"true\"/></GetSamplesResult>")));
  // The outer array has one item and is well within the bound, so the refusal comes from the four
  // nested ones.
  EXPECT_TRUE(tooLarge(samples(1, "<Items><Sample/><Sample/><Sample/><Sample/></Items>")));
  // The bound holds even when the reply would turn out unreadable further on.
  std::string broken = samples(5);
  broken.erase(broken.size() - 1);
  // The fourth of five items breaks the bound before the parser gets to the missing bracket. This
  // is the exception to the rule above that a later flaw overrides what was read earlier.
  EXPECT_TRUE(tooLarge(broken));
}

// libxml2 compares each attribute of an element with every other one: a reply of a few MB with
// one element of many attributes took it half a minute. Such a reply is refused before parsing.
TEST(Envelope, AnElementWithMoreAttributesThanAcceptedMakesTheReplyUnreadable) {
  // Numbers the names so that no attribute is a duplicate, which would make the XML malformed for
  // another reason. Passing "xmlns:p" as the name turns the attributes into namespace
  // declarations.
  auto withAttributes = [](size_t count, std::string_view name) {
    std::string attributes;
    for (size_t i = 0; i < count; ++i) {
      attributes += ' ';
      attributes += name;
      attributes += std::to_string(i);
      attributes += "=\"1\"";
    }
    // Found without its namespace through the soap types of its arguments; the using-declaration
    // further down comes too late for this lambda.
    return DecodeReply(kContract, GetSample::info,
                       Reply("GetSample", "<GetSampleResult" + attributes +
                                              "><Count>7</Count></GetSampleResult>"));
  };
  auto readable = [&](size_t count, std::string_view name) {
    try {
      return GetSample::ResultFrom(withAttributes(count, name))->Count == 7;
    } catch (const soap::CommunicationException& e) {
      EXPECT_STREQ(e.what(), soap::CommunicationException::kUnreadableMessage);
      return false;
    }
  };
  using soap::DecodeReply;
  // The limit itself is accepted and one more is refused, which pins the boundary from both sides.
  EXPECT_TRUE(readable(fdn::kMaxXmlAttributes, "a"));
  EXPECT_FALSE(readable(fdn::kMaxXmlAttributes + 1, "a"));
  EXPECT_FALSE(readable(20000, "a"));
  EXPECT_FALSE(readable(20000, "xmlns:p"));
  // Declarations spread over elements count together.
  std::string spread;
  // Runs to one past the limit. Each element carries a single declaration, so a count kept per
  // element would not notice.
  for (size_t i = 0; i <= fdn::kMaxXmlNamespaceDeclarations; ++i)
    spread += "<Name xmlns:p" + std::to_string(i) + "=\"urn:p\">x</Name>";
  EXPECT_THROW(DecodeSample("<GetSampleResult>" + spread + "</GetSampleResult>"),
               soap::CommunicationException);
  // Markup that only looks like attributes is not counted.
  std::string lookalike = "<!-- <a";
  // Twice the accepted number of attribute lookalikes behind a "<a" that is inside a comment; a
  // count that did not recognise comments would refuse the reply.
  for (size_t i = 0; i < 2 * fdn::kMaxXmlAttributes; ++i) {
    lookalike += " b";
    lookalike += std::to_string(i);
    lookalike += "=''";
  }
  // The same trap in a CDATA section, in plain text and within a quoted attribute value, where
  // "x=y z=w" is part of one attribute.
  lookalike += "> --><Name><![CDATA[<c d=1 e=2>]]> a=b c=d</Name><Count a=\"x=y z=w\">3</Count>";
  auto sample = DecodeSample("<GetSampleResult>" + lookalike + "</GetSampleResult>");
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(sample->Count, 3);
}
