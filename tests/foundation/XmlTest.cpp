/*
 * Exercises parsing, XPath selection and the refusal rules of the XML document class. The first
 * tests mostly read nodes, attributes and namespaces from one small feed held in a constant. Later
 * ones build hostile or oversized text in generator functions and expect parsing to throw
 * sys::FormatException. The last fetches documents from a loopback server and tells a bad document
 * from a failed request.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>

#include "TestFiles.h"
#include "foundation/Xml.h"
#include "foundation/testsupport/LoopbackServer.h"

using fdn::XmlDocument;
using fdn::XmlNamespaces;

namespace {

// The second day's low splits its text between a CDATA section and plain characters, so reading it
// must join 5 and 3 into 53.
constexpr const char* kFeed = R"(<?xml version="1.0"?>
<rss xmlns:w="urn:example:weather" version="2.0">
  <channel>
    <w:condition code="32" text="Sunny"/>
    <w:atmosphere detail="Humidity 40%"/>
    <w:wind direction="190" speed="7 mph"/>
    <day n="1"><high>72</high><low>55</low></day>
    <day n="2"><high>70</high><low><![CDATA[5]]>3</low></day>
  </channel>
</rss>)";

const XmlNamespaces kWeather{{"wx", "urn:example:weather"}};

TEST(Xml, SelectsNodesByXPathWithANamespaceTableAndReadsAttributesAndText) {
  auto doc = XmlDocument::Parse(kFeed);

  // The table's prefix differs from the document's: namespaces match by URI.
  auto condition = doc.SelectSingleNode("//wx:condition", kWeather);
  ASSERT_TRUE(condition);
  EXPECT_EQ(condition->Attribute("code"), "32");
  EXPECT_EQ(condition->Attribute("missing"), std::nullopt);
  EXPECT_EQ(condition->Name(), "w:condition");
  EXPECT_EQ(condition->LocalName(), "condition");
  EXPECT_EQ(condition->NamespaceUri(), "urn:example:weather");

  auto days = doc.SelectNodes("/rss/channel/day");
  ASSERT_EQ(days.size(), 2u);
  EXPECT_EQ(days[0].Attribute("n"), "1");
  auto low = days[1].SelectSingleNode("low");
  ASSERT_TRUE(low);
  EXPECT_EQ(low->Text(), "53");
  // An element's text is that of its descendants run together without a separator: high 72 and low
  // 55 read as 7255.
  EXPECT_EQ(days[0].Text(), "7255");
  // The line breaks around channel are text in the source, yet the count is 1, so they are not
  // handed out as children.
  EXPECT_EQ(doc.DocumentElement().Children().size(), 1u);

  EXPECT_FALSE(doc.SelectSingleNode("//wx:nothing", kWeather));
  EXPECT_TRUE(doc.SelectNodes("//nothing").empty());
  // Without the table the unprefixed name is in no namespace, so it finds nothing.
  EXPECT_FALSE(doc.SelectSingleNode("//condition"));
}

TEST(Xml, AttributesByNamespaceAndPrefixLookup) {
  // A default namespace covers elements but not unprefixed attributes: plain is found under the
  // empty URI, while looking up the empty prefix gives urn:d.
  auto doc = XmlDocument::Parse(R"(<e xmlns="urn:d" xmlns:x="urn:x" x:type="x:Thing" plain="p"/>)");
  auto root = doc.DocumentElement();
  EXPECT_EQ(root.Attribute("x:type"), "x:Thing");
  EXPECT_EQ(root.Attribute("type", "urn:x"), "x:Thing");
  EXPECT_EQ(root.Attribute("plain", ""), "p");
  EXPECT_EQ(root.Attribute("type", "urn:other"), std::nullopt);
  EXPECT_EQ(root.LookupNamespace("x"), "urn:x");
  EXPECT_EQ(root.LookupNamespace(""), "urn:d");
  EXPECT_EQ(root.LookupNamespace("nope"), std::nullopt);
}

TEST(Xml, NodesKeepTheirDocumentAlive) {
  std::optional<fdn::XmlNode> node;
  {
    // The document object dies with this block, so the node kept outside must hold on to whatever
    // it reads from.
    auto doc = XmlDocument::Parse(kFeed);
    node = doc.SelectSingleNode("//wx:wind", kWeather);
  }
  ASSERT_TRUE(node);
  EXPECT_EQ(node->Attribute("speed"), "7 mph");
}

TEST(Xml, TextThatIsNotWellFormedIsAFormatFailure) {
  for (const char* text : {"", "   ", "plain text", "<a>", "<a></b>", "<a x='1' x='2'/>",
                           "<a/><b/>", "<a>&undefined;</a>", "<?xml version=\"1.0\"?>"}) {
    EXPECT_THROW(XmlDocument::Parse(text), sys::FormatException) << text;
  }
}

TEST(Xml, InvalidXPathOrAnUnknownPrefixIsAFormatFailure) {
  auto doc = XmlDocument::Parse(kFeed);
  EXPECT_THROW(doc.SelectNodes("//day[", {}), sys::FormatException);
  EXPECT_THROW(doc.SelectSingleNode("//zz:condition", kWeather), sys::FormatException);
  // Valid XPath, but it yields a number and not a set of nodes.
  EXPECT_THROW(doc.SelectNodes("count(//day)"), sys::FormatException);
}

TEST(Xml, ExternalEntitiesAreNeverLoaded) {
  ScratchFolder scratch("fieldapp-xml");
  const std::string secretPath = (scratch / "secret.txt").string();
  std::ofstream(secretPath) << "top secret";
  std::string text = "<!DOCTYPE a [<!ENTITY s SYSTEM \"file://" + secretPath + "\">]><a>&s;</a>";
  try {
    auto doc = XmlDocument::Parse(text);
    EXPECT_EQ(doc.DocumentElement().Text().find("top secret"), std::string::npos);
  } catch (const sys::FormatException&) {
    // Refusing the document is as good as not reading the file.
  }
}

TEST(Xml, NestedEntityExpansionIsRefused) {
  std::string text = "<!DOCTYPE a [<!ENTITY e0 \"aaaaaaaaaa\">";
  // Each level names the one below ten times, so e0 holds 10 characters, e1 100 and e9 10 to the
  // tenth: about 10 GB from less than 1 KB of text.
  for (int i = 1; i <= 9; ++i) {
    std::string prev = "&e" + std::to_string(i - 1) + ";";
    std::string value;
    for (int k = 0; k < 10; ++k) value += prev;
    text += "<!ENTITY e" + std::to_string(i) + " \"" + value + "\">";
  }
  text += "]><a>&e9;</a>";
  EXPECT_THROW(XmlDocument::Parse(text), sys::FormatException);
}

// An attribute that names an internal entity thousands of times: 109 KB of text that became
// 300 MB where the attribute was read.
std::string EntityDocument() {
  // The value's 100,000 bytes and 3,000 references of three bytes make the 109 KB; expanded they
  // make 3,000 times 100,000, the 300 MB.
  std::string text = "<!DOCTYPE a [<!ENTITY e \"" + std::string(100000, 'x') + "\">]><a v=\"";
  for (int i = 0; i < 3000; ++i) text += "&e;";
  return text + "\"/>";
}

TEST(Xml, ADocumentTypeIsRefusedWhateverItDeclares) {
  const std::string documents[] = {
      EntityDocument(),
      "<?xml version=\"1.0\"?><!DOCTYPE a><a/>",
      "<!DOCTYPE a SYSTEM \"a.dtd\"><a/>",
      "<!-- first --><!DOCTYPE a [<!ATTLIST a v CDATA \"x\">]><a/>",
  };
  for (const auto& text : documents) {
    EXPECT_THROW(XmlDocument::Parse(text), sys::FormatException) << text.substr(0, 80);
  }
}

// libxml2 prints what it finds wrong to standard error unless told otherwise, on each thread
// anew; a hostile document wrote hundreds of MB there.
TEST(Xml, NothingIsPrintedOnAnyThread) {
  testing::internal::CaptureStderr();
  std::thread([] {
    for (const std::string& text :
         {EntityDocument(), std::string("<a>&undeclared;</a>"), std::string("<a><b></a>"),
          std::string("<!DOCTYPE a [<!ENTITY e \"&e;\">]><a>&e;</a>")}) {
      try {
        auto doc = XmlDocument::Parse(text);
        // Reaching this line fails the test, as all four texts must be refused. The two reads
        // after it still ask for text and attribute, so anything printed there is captured as
        // well.
        ADD_FAILURE() << "read: " << text.substr(0, 80);
        doc.DocumentElement().Text();
        doc.DocumentElement().Attribute("v");
      } catch (const sys::FormatException&) {
      }
    }
  }).join();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Xml, AnElementWithMoreAttributesThanAcceptedIsRefused) {
  // The running number keeps the names distinct, as a repeated attribute would be refused for
  // another reason and hide the limit.
  auto element = [](size_t count, const std::string& name) {
    std::string text = "<a";
    for (size_t i = 0; i < count; ++i) {
      text += ' ';
      text += name;
      text += std::to_string(i);
      text += "='1'";
    }
    return text + "/>";
  };
  EXPECT_NO_THROW(XmlDocument::Parse(element(fdn::kMaxXmlAttributes, "v")));
  EXPECT_THROW(XmlDocument::Parse(element(fdn::kMaxXmlAttributes + 1, "v")), sys::FormatException);
  EXPECT_THROW(XmlDocument::Parse(element(20000, "v")), sys::FormatException);
  EXPECT_THROW(XmlDocument::Parse(element(20000, "xmlns:p")), sys::FormatException);
}

TEST(Xml, ADocumentDeclaringMoreNamespacesThanAcceptedIsRefused) {
  // Spread over elements of a few attributes each, so that only the document's count is at stake.
  auto document = [](size_t declarations) {
    std::string text = "<r>";
    for (size_t i = 0; i < declarations; i += 2) {
      text += "<e xmlns:p='urn:p" + std::to_string(i) + "'";
      if (i + 1 < declarations) text += " xmlns='urn:d" + std::to_string(i) + "'";
      text += " a='1'/>";
    }
    return text + "</r>";
  };
  const std::string within = document(fdn::kMaxXmlNamespaceDeclarations);
  EXPECT_TRUE(fdn::WithinMarkupLimits(within));
  // One e per two declarations plus the root r. The sum needs an even limit: at 5 there would be
  // three e elements and the root, 4, against 5 / 2 + 1 = 3.
  EXPECT_EQ(XmlDocument::Parse(within).SelectNodes("//*").size(),
            fdn::kMaxXmlNamespaceDeclarations / 2 + 1);
  const std::string past = document(fdn::kMaxXmlNamespaceDeclarations + 1);
  EXPECT_FALSE(fdn::WithinMarkupLimits(past));
  EXPECT_THROW(XmlDocument::Parse(past), sys::FormatException);
}

TEST(Xml, LoadFetchesAndParsesAndReportsHttpFailures) {
  fdn::LoopbackServer server([](httplib::Server& s) {
    s.Get("/feed", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(kFeed, "text/xml");
    });
    s.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<rss>", "text/xml");
    });
  });
  auto doc = XmlDocument::Load(server.Url("/feed"));
  EXPECT_EQ(doc.SelectNodes("//day").size(), 2u);
  EXPECT_THROW(XmlDocument::Load(server.Url("/broken")), sys::FormatException);
  // No handler is set for this path, so the server answers 404 and the failure is an HttpError;
  // /broken is served with success and fails in the parser.
  EXPECT_THROW(XmlDocument::Load(server.Url("/missing")), fdn::HttpError);
}

}  // namespace
