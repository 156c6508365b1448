#include "soap/Envelope.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>

#include "foundation/XmlRead.h"
#include "soap/Errors.h"

namespace soap {

namespace {

// ---- writing --------------------------------------------------------------------------------

void AppendEscaped(std::string& out, std::string_view text) {
  for (unsigned char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\r':
        out += "&#13;";
        break;  // would be normalised away otherwise
      default:
        if (c < 0x20 && c != '\t' && c != '\n')
          throw sys::ArgumentException("The text contains characters that cannot be sent.");
        out += static_cast<char>(c);
    }
  }
}

template <class T>
void AppendNumber(std::string& out, T value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, end);
}

template <class T>
std::string FormatFloating(T value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  std::string out;
  AppendNumber(out, value);  // shortest text that reads back to the same value
  return out;
}

void AppendSimple(std::string& out, const Value& value, Kind kind) {
  switch (kind) {
    case Kind::Bool:
      out += value.As<bool>() ? "true" : "false";
      break;
    case Kind::Char16:
      AppendNumber(out, static_cast<unsigned>(value.As<char16_t>()));
      break;
    case Kind::Int16:
      AppendNumber(out, value.As<int16_t>());
      break;
    case Kind::Int32:
      AppendNumber(out, value.As<int32_t>());
      break;
    case Kind::Int64:
      AppendNumber(out, value.As<int64_t>());
      break;
    case Kind::Float:
      out += FormatFloating(value.As<float>());
      break;
    case Kind::Double:
      out += FormatFloating(value.As<double>());
      break;
    case Kind::DateTime:
      out += FormatDateTime(value.As<sys::DateTime>());
      break;
    case Kind::Decimal:
      out += value.As<sys::Decimal>().ToString();
      break;
    case Kind::Guid:
      out += value.As<sys::Guid>().ToString();
      break;
    case Kind::Text:
      AppendEscaped(out, value.As<std::string>());
      break;
    case Kind::Bytes:
      out += Base64Encode(value.As<Value::Bytes>());
      break;
    default:
      throw sys::ArgumentException("Records cannot be sent as request values.");
  }
}

bool IsReferenceKind(Kind kind) {
  return kind >= Kind::Text;
}

void AppendParam(std::string& out, const ParamInfo& param, const Value& value) {
  out += '<';
  out += param.name;
  if (value.IsAbsent()) {
    if (!IsReferenceKind(param.kind))
      value.As<bool>();  // a value kind is never absent: raises the invalid cast
    out += " xsi:nil=\"true\"/>";
    return;
  }
  out += '>';
  if (param.kind == Kind::GuidArray) {
    for (const auto& g : value.As<Value::GuidArray>()) {
      out += "<guid>";
      out += g.ToString();
      out += "</guid>";
    }
  } else if (param.kind == Kind::DoubleArray) {
    for (double d : value.As<Value::DoubleArray>()) {
      out += "<double>";
      out += FormatFloating(d);
      out += "</double>";
    }
  } else {
    AppendSimple(out, value, param.kind);
  }
  out += "</";
  out += param.name;
  out += '>';
}

// ---- reading --------------------------------------------------------------------------------

using DocPtr = fdn::XmlDocHandle;

DocPtr ParseXml(std::string_view body) {
  return fdn::ReadXml(body);
}

std::string_view Sv(const xmlChar* s) {
  return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

bool Is(const xmlNode* node, std::string_view ns, std::string_view local) {
  return node && node->type == XML_ELEMENT_NODE && Sv(node->name) == local && node->ns &&
         Sv(node->ns->href) == ns;
}

const xmlNode* FirstElement(const xmlNode* parent) {
  for (const xmlNode* n = parent ? parent->children : nullptr; n; n = n->next) {
    if (n->type == XML_ELEMENT_NODE) return n;
  }
  return nullptr;
}

const xmlNode* NextElement(const xmlNode* node) {
  for (const xmlNode* n = node->next; n; n = n->next) {
    if (n->type == XML_ELEMENT_NODE) return n;
  }
  return nullptr;
}

const xmlNode* ChildElement(const xmlNode* parent, std::string_view ns, std::string_view local) {
  for (const xmlNode* n = FirstElement(parent); n; n = NextElement(n)) {
    if (Is(n, ns, local)) return n;
  }
  return nullptr;
}

// Text content of a simple element without copying in the common one-text-node case.
class Content {
 public:
  explicit Content(const xmlNode* node) {
    const xmlNode* c = node->children;
    if (!c) {
      return;
    }
    if (!c->next && (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE)) {
      view_ = Sv(c->content);
      return;
    }
    owned_ = xmlNodeGetContent(node);
    view_ = Sv(owned_);
  }
  ~Content() {
    if (owned_) xmlFree(owned_);
  }
  Content(const Content&) = delete;
  Content& operator=(const Content&) = delete;
  std::string_view View() const { return view_; }

 private:
  xmlChar* owned_ = nullptr;
  std::string_view view_;
};

std::string_view Trim(std::string_view s) {
  while (!s.empty() &&
         (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

template <class T>
T ParseInteger(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range) throw sys::OverflowException();
  if (ec != std::errc() || end != text.data() + text.size() || text.empty())
    throw sys::FormatException();
  return value;
}

template <class T>
T ParseFloating(std::string_view text) {
  text = Trim(text);
  if (text == "INF") return std::numeric_limits<T>::infinity();
  if (text == "-INF") return -std::numeric_limits<T>::infinity();
  if (text == "NaN") return std::numeric_limits<T>::quiet_NaN();
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) ||
                        text.front() == '-' || text.front() == '.'))
    throw sys::FormatException();
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) throw sys::FormatException();
  return value;
}

bool ParseBool(std::string_view text) {
  text = Trim(text);
  if (text == "true" || text == "1") return true;
  if (text == "false" || text == "0") return false;
  throw sys::FormatException();
}

bool IsNilAttribute(const xmlAttr* a) {
  if (a->ns) return Sv(a->name) == "nil" && Sv(a->ns->href) == kSchemaInstanceNamespace;
  // Some toolkits write xsi:nil without declaring the prefix; the parser then keeps the
  // attribute under its literal name. Read it as meant, as we are lenient about member order.
  return Sv(a->name) == "xsi:nil";
}

bool IsNil(const xmlNode* node) {
  for (const xmlAttr* a = node->properties; a; a = a->next) {
    if (IsNilAttribute(a)) {
      auto v = Trim(Sv(a->children ? a->children->content : nullptr));
      return v == "true" || v == "1";
    }
  }
  return false;
}

// A value kind announced by xsi:type, when it names an XML Schema simple type.
std::optional<Kind> AnnouncedKind(const xmlNode* node) {
  for (const xmlAttr* a = node->properties; a; a = a->next) {
    if (Sv(a->name) != "type" || !a->ns || Sv(a->ns->href) != kSchemaInstanceNamespace) continue;
    std::string_view qname = Trim(Sv(a->children ? a->children->content : nullptr));
    std::string_view prefix;
    if (auto colon = qname.find(':'); colon != std::string_view::npos) {
      prefix = qname.substr(0, colon);
      qname.remove_prefix(colon + 1);
    }
    std::string prefixText(prefix);
    xmlNs* ns = xmlSearchNs(
        node->doc, const_cast<xmlNode*>(node),
        prefix.empty() ? nullptr : reinterpret_cast<const xmlChar*>(prefixText.c_str()));
    if (!ns || Sv(ns->href) != kSchemaNamespace) return std::nullopt;
    static constexpr std::pair<std::string_view, Kind> kTypes[] = {
        {"string", Kind::Text},        {"boolean", Kind::Bool},
        {"short", Kind::Int16},        {"unsignedShort", Kind::Char16},
        {"int", Kind::Int32},          {"long", Kind::Int64},
        {"float", Kind::Float},        {"double", Kind::Double},
        {"dateTime", Kind::DateTime},  {"decimal", Kind::Decimal},
        {"base64Binary", Kind::Bytes},
    };
    for (const auto& [name, kind] : kTypes) {
      if (name == qname) return kind;
    }
  }
  return std::nullopt;
}

class Reader {
 public:
  explicit Reader(std::string_view ns) : ns_(ns) {}

  Value Read(const xmlNode* node, Kind kind, const RecordType* type) const {
    if (IsNil(node)) return Value();
    if (kind != Kind::Record && kind != Kind::RecordArray) {
      if (auto announced = AnnouncedKind(node)) kind = *announced;
    }
    switch (kind) {
      case Kind::Record:
        return Value(ReadRecord(node, *type));
      case Kind::RecordArray:
        return Value(ReadRecordArray(node, *type));
      case Kind::GuidArray: {
        Value::GuidArray out;
        for (const xmlNode* c = FirstElement(node); c; c = NextElement(c))
          out.push_back(sys::Guid::Parse(Content(c).View()));
        return Value(std::move(out));
      }
      case Kind::DoubleArray: {
        Value::DoubleArray out;
        for (const xmlNode* c = FirstElement(node); c; c = NextElement(c))
          out.push_back(ParseFloating<double>(Content(c).View()));
        return Value(std::move(out));
      }
      default:
        break;
    }
    Content content(node);
    std::string_view text = content.View();
    switch (kind) {
      case Kind::Bool:
        return Value(ParseBool(text));
      case Kind::Char16:
        return Value(static_cast<char16_t>(ParseInteger<uint16_t>(text)));
      case Kind::Int16:
        return Value(ParseInteger<int16_t>(text));
      case Kind::Int32:
        return Value(ParseInteger<int32_t>(text));
      case Kind::Int64:
        return Value(ParseInteger<int64_t>(text));
      case Kind::Float:
        return Value(ParseFloating<float>(text));
      case Kind::Double:
        return Value(ParseFloating<double>(text));
      case Kind::DateTime:
        return Value(ParseDateTime(text));
      case Kind::Decimal:
        return Value(sys::Decimal::Parse(text));
      case Kind::Guid:
        return Value(sys::Guid::Parse(text));
      case Kind::Text:
        return Value(std::string(text));
      case Kind::Bytes:
        return Value(Base64Decode(text));
      default:
        throw sys::FormatException();
    }
  }

 private:
  bool InOurNamespace(const xmlNode* node) const { return !node->ns || Sv(node->ns->href) == ns_; }

  RecordValue ReadRecord(const xmlNode* node, const RecordType& type) const {
    auto object = type.create();
    size_t cursor = 0;
    const size_t count = type.members.size();
    for (const xmlNode* c = FirstElement(node); c; c = NextElement(c)) {
      if (!InOurNamespace(c)) continue;
      std::string_view name = Sv(c->name);
      // Members usually come in declaration order: look from the last match on.
      for (size_t i = 0; i < count; ++i) {
        size_t index = (cursor + i) % count;
        const MemberInfo& member = type.members[index];
        if (member.name != name) continue;
        member.set(object.get(),
                   Read(c, member.kind, member.recordType ? &member.recordType() : nullptr));
        cursor = index + 1;
        break;
      }
    }
    return RecordValue{std::move(object), &type};
  }

  RecordArrayValue ReadRecordArray(const xmlNode* node, const RecordType& type) const {
    auto items = std::make_shared<std::vector<std::shared_ptr<void>>>();
    for (const xmlNode* c = FirstElement(node); c; c = NextElement(c)) {
      // Only elements named as the item are items; anything else is ignored like an unknown
      // member, never read as a record of zeros.
      if (!InOurNamespace(c) || Sv(c->name) != type.name) continue;
      items->push_back(IsNil(c) ? nullptr : ReadRecord(c, type).object);
    }
    return RecordArrayValue{std::move(items), &type};
  }

  std::string_view ns_;
};

const xmlNode* BodyOf(const xmlDoc* doc) {
  const xmlNode* root = xmlDocGetRootElement(const_cast<xmlDoc*>(doc));
  if (!Is(root, kEnvelopeNamespace, "Envelope")) return nullptr;
  return ChildElement(root, kEnvelopeNamespace, "Body");
}

void ThrowFault(const xmlNode* fault) {
  std::string code;
  std::string text = "The service reported a failure.";
  for (const xmlNode* c = FirstElement(fault); c; c = NextElement(c)) {
    // SOAP 1.1 fault children are unqualified.
    if (Sv(c->name) == "faultcode")
      code = std::string(Trim(Content(c).View()));
    else if (Sv(c->name) == "faultstring" && !Trim(Content(c).View()).empty())
      text = std::string(Content(c).View());
  }
  throw FaultException(text, code);
}

[[noreturn]] void ThrowUnreadable() {
  throw CommunicationException(CommunicationException::kUnreadableMessage);
}

}  // namespace

std::string EncodeRequest(const ContractDescription& contract, const OperationInfo& operation,
                          const ValueArray* values) {
  const size_t count = operation.params.size();
  if (count > 0 && (!values || values->size() < count)) throw sys::IndexOutOfRangeException();
  std::string out;
  out.reserve(512 + 64 * count);
  out +=
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
      "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><s:Body><";
  out += operation.name;
  out += " xmlns=\"";
  out += contract.ns;
  out += "\">";
  for (size_t i = 0; i < count; ++i) AppendParam(out, operation.params[i], (*values)[i]);
  out += "</";
  out += operation.name;
  out += "></s:Body></s:Envelope>";
  return out;
}

Value DecodeReply(const ContractDescription& contract, const OperationInfo& operation,
                  std::string_view body) {
  auto doc = ParseXml(body);
  if (!doc) ThrowUnreadable();
  const xmlNode* soapBody = BodyOf(doc.get());
  const xmlNode* reply = FirstElement(soapBody);
  if (!reply) ThrowUnreadable();
  if (Is(reply, kEnvelopeNamespace, "Fault")) ThrowFault(reply);
  std::string replyName = std::string(operation.name) + "Response";
  if (!Is(reply, contract.ns, replyName)) ThrowUnreadable();
  const xmlNode* result = ChildElement(reply, contract.ns, std::string(operation.name) + "Result");
  if (!result) return Value();
  try {
    const RecordType* type = operation.result.recordType ? &operation.result.recordType() : nullptr;
    return Reader(contract.ns).Read(result, operation.result.kind, type);
  } catch (const sys::FormatException&) {
    ThrowUnreadable();
  } catch (const sys::OverflowException&) {
    ThrowUnreadable();
  } catch (const sys::ArgumentException&) {  // a date that does not exist
    ThrowUnreadable();
  }
}

void ThrowIfFault(std::string_view body) {
  auto doc = ParseXml(body);
  if (!doc) return;
  const xmlNode* first = FirstElement(BodyOf(doc.get()));
  if (Is(first, kEnvelopeNamespace, "Fault")) ThrowFault(first);
}

// ---- value forms ----------------------------------------------------------------------------

std::string FormatDateTime(const sys::DateTime& value) {
  char buffer[48];
  int n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", value.Year(),
                        value.Month(), value.Day(), value.Hour(), value.Minute(), value.Second());
  std::string out(buffer, static_cast<size_t>(n));
  if (int64_t fraction = value.Ticks() % sys::TimeSpan::TicksPerSecond; fraction != 0) {
    std::snprintf(buffer, sizeof buffer, ".%07lld", static_cast<long long>(fraction));
    std::string_view f(buffer);
    while (f.back() == '0') f.remove_suffix(1);
    out += f;
  }
  switch (value.Kind()) {
    case sys::DateTimeKind::Unspecified:
      break;
    case sys::DateTimeKind::Utc:
      out += 'Z';
      break;
    case sys::DateTimeKind::Local: {
      const sys::DateTime utc = value.ToUniversalTime();
      int64_t offset = value.Ticks() - utc.Ticks();
      // An offset with seconds (old local mean time) has no written form: the instant goes as
      // UTC instead of losing the seconds.
      if (offset % sys::TimeSpan::TicksPerMinute != 0) return FormatDateTime(utc);
      offset /= sys::TimeSpan::TicksPerMinute;
      char sign = offset < 0 ? '-' : '+';
      offset = offset < 0 ? -offset : offset;
      std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", sign, static_cast<int>(offset / 60),
                    static_cast<int>(offset % 60));
      out += buffer;
      break;
    }
  }
  return out;
}

sys::DateTime ParseDateTime(std::string_view text) {
  text = Trim(text);
  auto digits = [&](size_t pos, size_t count) {
    if (pos + count > text.size()) throw sys::FormatException();
    int v = 0;
    for (size_t i = pos; i < pos + count; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(text[i]))) throw sys::FormatException();
      v = v * 10 + (text[i] - '0');
    }
    return v;
  };
  auto expect = [&](size_t pos, char c) {
    if (pos >= text.size() || text[pos] != c) throw sys::FormatException();
  };
  int year = digits(0, 4);
  expect(4, '-');
  int month = digits(5, 2);
  expect(7, '-');
  int day = digits(8, 2);
  expect(10, 'T');
  int hour = digits(11, 2);
  expect(13, ':');
  int minute = digits(14, 2);
  expect(16, ':');
  int second = digits(17, 2);
  size_t pos = 19;
  int64_t fraction = 0;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    int64_t scale = sys::TimeSpan::TicksPerSecond;
    size_t start = pos;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
      scale /= 10;
      fraction += (text[pos] - '0') * scale;  // digits beyond ticks fall away
      ++pos;
    }
    if (pos == start) throw sys::FormatException();
  }
  bool endOfDay = hour == 24 && minute == 0 && second == 0 && fraction == 0;
  sys::DateTime local(year, month, day, endOfDay ? 0 : hour, minute, second);
  int64_t ticks = local.Ticks() + fraction + (endOfDay ? sys::TimeSpan::TicksPerDay : 0);
  if (pos == text.size()) return sys::DateTime::FromTicks(ticks, sys::DateTimeKind::Unspecified);
  if (text[pos] == 'Z' && pos + 1 == text.size())
    return sys::DateTime::FromTicks(ticks, sys::DateTimeKind::Utc);
  if ((text[pos] != '+' && text[pos] != '-') || pos + 6 != text.size())
    throw sys::FormatException();
  int offsetMinutes = digits(pos + 1, 2) * 60;
  expect(pos + 3, ':');
  offsetMinutes += digits(pos + 4, 2);
  if (text[pos] == '-') offsetMinutes = -offsetMinutes;
  // A time with an offset is an instant; it is kept as local time, as people read it here.
  int64_t utc = ticks - offsetMinutes * sys::TimeSpan::TicksPerMinute;
  if (utc < 0 || utc > sys::DateTime::MaxTicks) throw sys::FormatException();
  return sys::DateTime::FromTicks(utc, sys::DateTimeKind::Utc).ToLocalTime();
}

std::string FormatDouble(double value) {
  return FormatFloating(value);
}

namespace {
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::string Base64Encode(const std::vector<uint8_t>& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kBase64[v >> 18];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += kBase64[v & 63];
  }
  if (size_t rest = bytes.size() - i; rest > 0) {
    uint32_t v = bytes[i] << 16;
    if (rest == 2) v |= bytes[i + 1] << 8;
    out += kBase64[v >> 18];
    out += kBase64[(v >> 12) & 63];
    out += rest == 2 ? kBase64[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::vector<uint8_t> Base64Decode(std::string_view text) {
  static const auto table = [] {
    std::array<int8_t, 256> t{};
    t.fill(-1);
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kBase64[i])] = static_cast<int8_t>(i);
    return t;
  }();
  std::vector<uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  uint32_t acc = 0;
  int bits = 0;
  size_t padding = 0;
  size_t symbols = 0;
  for (unsigned char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '=') {
      ++padding;
      ++symbols;
      continue;
    }
    if (padding > 0 || table[c] < 0) throw sys::FormatException();
    acc = (acc << 6) | static_cast<uint32_t>(table[c]);
    bits += 6;
    ++symbols;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>((acc >> bits) & 0xFF));
    }
  }
  if (symbols % 4 != 0 || padding > 2) throw sys::FormatException();
  return out;
}

}  // namespace soap
