/*
 * Writes SOAP requests as text and reads replies back into typed values, together with the text
 * forms of dates, floating-point numbers and base64 that this needs. EncodeRequest appends the
 * request values in contract order. DecodeReply runs a ReplyReader over the reply: Parse pushes
 * the body through libxml2, whose callbacks grow and shrink a stack of frames, and Finish then
 * returns the result or throws. Finish has to come after Parse, since failures met on the way are
 * only stored. ThrowIfFault uses the same reader without a contract and looks for nothing but a
 * fault.
 */
#include "soap/Envelope.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <optional>

#include "foundation/XmlRead.h"
#include "soap/Errors.h"

namespace soap {

namespace {

// ---- writing --------------------------------------------------------------------------------

void AppendEscaped(std::string& out, std::string_view text) {
  // Bytes are read as unsigned, so those of a multi-byte UTF-8 character, 0x80 and up, pass the
  // control-character test and go out unchanged. Quotes are not escaped: the output fits element
  // content, not an attribute value.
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
  // 32 characters are enough for the types used here, so ec is not looked at: an int64_t takes at
  // most 20 and the shortest form of a double at most 24.
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, end);
}

template <class T>
std::string FormatFloating(T value) {
  // XML Schema spells these values NaN, INF and -INF, unlike to_chars. T stays float for a float:
  // 0.1f gives 0.1, where widening it to double first would give 0.10000000149011612.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  std::string out;
  AppendNumber(out, value);  // shortest text that reads back to the same value
  return out;
}

void AppendSimple(std::string& out, const Value& value, Kind kind) {
  // The kind comes from the contract, not from the value, so the value is asked for exactly the
  // type that the operation declares.
  switch (kind) {
    case Kind::Bool:
      out += value.As<bool>() ? "true" : "false";
      break;
    case Kind::Char16:
      // A character travels as its code number, 'A' as 65; SimpleValue reads it back the same way.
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
  // Relies on the order of the Kind enumeration: Text and whatever follows it may be absent. A new
  // kind must be declared on the right side of Text, or AppendParam misjudges its absence.
  return kind >= Kind::Text;
}

void AppendParam(std::string& out, const ParamInfo& param, const Value& value) {
  out += '<';
  out += param.name;
  // Absent and empty stay distinct on the wire: an absent array becomes one element marked nil, an
  // empty one a start and an end tag with nothing between them. The name has no prefix, so it
  // falls into the default namespace that EncodeRequest declares on the operation element.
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
//
// A reply is read in one pass over libxml2's SAX2 callbacks straight into the records: no tree
// is built, and the reply is pushed to the parser in slices, never copied whole. A frame per open
// element says what its content becomes. The outcome is only known at the end: a document that
// turns out not to be well-formed is unreadable whatever was read before, as a failure found on the
// way (the first one) is kept until then.

std::string_view Trim(std::string_view s) {
  // Cuts only the four characters that XML counts as white space. Text made of nothing else comes
  // back empty, which the number parsers then refuse.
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
  // from_chars takes no plus sign although XML Schema allows one, so " +42 " is cut down to "42"
  // first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too large for T is told apart from text that is no number: as int16_t, "70000"
  // overflows, while "12x" leaves end before the x and is a format error. Finish reports both as
  // an unreadable reply.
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
  // The test of the first character keeps out bare words such as inf or nan, which from_chars
  // would accept but XML Schema does not know.
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) ||
                        text.front() == '-' || text.front() == '.'))
    throw sys::FormatException();
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Unlike in ParseInteger, a value out of range is a format error here too.
  if (ec != std::errc() || end != text.data() + text.size()) throw sys::FormatException();
  return value;
}

bool ParseBool(std::string_view text) {
  text = Trim(text);
  // Case matters: True is refused.
  if (text == "true" || text == "1") return true;
  if (text == "false" || text == "0") return false;
  throw sys::FormatException();
}

std::string_view Sv(const xmlChar* s) {
  return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

// The largest text a value may have: libxml2's own bound on one text node without its huge-text
// mode, which the tree reader applied.
constexpr size_t kMaxValueText = 10'000'000;

Value SimpleValue(Kind kind, std::string_view text) {
  // Text is kept as it stands, white space included, whereas the number, bool and date parsers
  // trim for themselves. Records and arrays are built from frames and never from one text, hence
  // the throw for them.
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

// One element's attributes as SAX2 hands them over: five pointers each.
class Attributes {
 public:
  // The five are local name, prefix, namespace URI, and the begin and end of the value. The value
  // is not zero-terminated, so Text takes its length from the two pointers. The views point into
  // the parser's memory and hold only during the callback.
  Attributes(const xmlChar** values, int count) : values_(values), count_(count) {}
  int Count() const { return count_; }
  std::string_view Local(int i) const { return Sv(values_[5 * i]); }
  std::string_view Prefix(int i) const { return Sv(values_[5 * i + 1]); }
  const xmlChar* Uri(int i) const { return values_[5 * i + 2]; }
  std::string_view Text(int i) const {
    const xmlChar* begin = values_[5 * i + 3];
    const xmlChar* end = values_[5 * i + 4];
    return begin ? std::string_view(reinterpret_cast<const char*>(begin),
                                    static_cast<size_t>(end - begin))
                 : std::string_view();
  }

 private:
  const xmlChar** values_;
  int count_;
};

// xsi:nil="true" (or "1"); the first nil attribute decides. Some toolkits write xsi:nil without
// declaring the prefix; read it as meant, as we are lenient about member order.
bool IsNil(const Attributes& attributes) {
  for (int i = 0; i < attributes.Count(); ++i) {
    if (attributes.Local(i) != "nil") continue;
    const xmlChar* uri = attributes.Uri(i);
    // A bound prefix is judged by its namespace, whatever it is called; the literal prefix xsi
    // counts only when no namespace is bound to it.
    bool nil = uri ? Sv(uri) == kSchemaInstanceNamespace : attributes.Prefix(i) == "xsi";
    if (!nil) continue;
    auto v = Trim(attributes.Text(i));
    return v == "true" || v == "1";
  }
  return false;
}

// The namespace bound to `prefix` (empty: the default one) where the parser stands.
std::optional<std::string_view> NamespaceInScope(const xmlParserCtxt* parser,
                                                 std::string_view prefix) {
  if (prefix == "xml") return Sv(XML_XML_NAMESPACE);
  // nsTab holds pairs of prefix and URI with the innermost declarations last, so walking back from
  // the end gives a redeclared prefix its nearest meaning. Sv turns a null prefix into empty text,
  // hence the extra null test: the default namespace is the entry whose prefix is null.
  for (int i = parser->nsNr - 2; i >= 0; i -= 2) {
    if (Sv(parser->nsTab[i]) == prefix && (parser->nsTab[i] != nullptr) == !prefix.empty())
      return Sv(parser->nsTab[i + 1]);
  }
  return std::nullopt;
}

// A value kind announced by xsi:type, when it names an XML Schema simple type.
std::optional<Kind> AnnouncedKind(const xmlParserCtxt* parser, const Attributes& attributes) {
  for (int i = 0; i < attributes.Count(); ++i) {
    if (attributes.Local(i) != "type" || Sv(attributes.Uri(i)) != kSchemaInstanceNamespace)
      continue;
    // For example, xs:int splits into the prefix xs and the name int, which gives Int32 if xs is
    // bound to the XML Schema namespace. A name without a colon is looked up in the default
    // namespace.
    std::string_view qname = Trim(attributes.Text(i));
    std::string_view prefix;
    if (auto colon = qname.find(':'); colon != std::string_view::npos) {
      prefix = qname.substr(0, colon);
      qname.remove_prefix(colon + 1);
    }
    auto ns = NamespaceInScope(parser, prefix);
    // A type from another namespace announces nothing, and the kind from the contract stands.
    if (!ns || *ns != kSchemaNamespace) return std::nullopt;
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

// A state machine driven by the parser's callbacks. frames_ has one frame per open element that is
// being read, skip_ counts the open elements that are not, and text_ gathers one simple value at a
// time while collecting_ is set. Until reading fails or stops, each start tag must either push one
// frame or raise skip_ by one, because its end tag undoes exactly one of the two. An object reads
// one body only: nothing resets its flags.
class ReplyReader {
 public:
  // faultOnly: only a fault matters (ThrowIfFault); reading ends at the first element of the body.
  ReplyReader(const ContractDescription* contract, const OperationInfo* operation, bool faultOnly,
              size_t maxRecords = std::numeric_limits<size_t>::max())
      : contract_(contract), operation_(operation), faultOnly_(faultOnly), maxRecords_(maxRecords) {
    if (operation_) {
      replyName_ = std::string(operation_->name) + "Response";
      resultName_ = std::string(operation_->name) + "Result";
    }
  }

  // Parses the whole body; false when it is not a well-formed document.
  bool Parse(std::string_view body);

  // An array past its bound ends reading where it is found, the reply refused whatever follows.
  Value Finish(bool wellFormed) {
    // The order decides what the caller learns. The record bound comes first because reading was
    // stopped for it, so the document is incomplete. A fault comes before a stored failure.
    if (tooManyRecords_) throw CommunicationException(CommunicationException::kTooLargeMessage);
    if (!wellFormed || !readable_ || !bodySeen_ || !replySeen_) ThrowUnreadable();
    if (fault_) throw FaultException(faultText_, faultCode_);
    if (failure_) {
      // Only bad content is turned into the unreadable error; an exception of another type leaves
      // as it is.
      try {
        std::rethrow_exception(failure_);
      } catch (const sys::FormatException&) {
        ThrowUnreadable();
      } catch (const sys::OverflowException&) {
        ThrowUnreadable();
      } catch (const sys::ArgumentException&) {  // a date that does not exist
        ThrowUnreadable();
      }
    }
    // Without a result element result_ is still the default Value, the same as for a nil result.
    // It is moved out, so Finish is good for one call.
    return std::move(result_);
  }

  void ThrowFaultIfAny() const {
    if (fault_) throw FaultException(faultText_, faultCode_);
  }

 private:
  enum class Role : uint8_t {
    Envelope,
    Body,
    Reply,
    Fault,
    FaultCode,
    FaultString,
    Text,     // a simple value, or an item of a guid or double array
    Record,   // a record: members by name
    Records,  // an array of records: items named as the record type
    Items,    // a guid or double array
  };
  // Where a finished value goes.
  enum class Target : uint8_t { None, Result, Member, Record, Item };

  // What an open element will become. role decides how its children and its end tag are treated,
  // while target and member say where the finished value goes. The fields after them serve only
  // the roles named beside them.
  struct Frame {
    explicit Frame(Role r, Target t = Target::None, Kind k = Kind::Text,
                   const RecordType* ty = nullptr, const MemberInfo* m = nullptr)
        : role(r), target(t), kind(k), type(ty), member(m) {}

    Role role;
    Target target;
    Kind kind;
    const RecordType* type;
    const MemberInfo* member;      // Target::Member: the parent record's member
    std::shared_ptr<void> object;  // Role::Record
    size_t cursor = 0;             // Role::Record: where the next member is looked for
    std::shared_ptr<std::vector<std::shared_ptr<void>>> records;  // Role::Records
    Value::GuidArray guids;                                       // Role::Items
    Value::DoubleArray doubles;
  };

  [[noreturn]] static void ThrowUnreadable() {
    throw CommunicationException(CommunicationException::kUnreadableMessage);
  }

  static ReplyReader& Of(void* context) {
    // The parser is created without user data, so libxml2 passes its own context to the callbacks.
    // Parse stores the reader in _private before the first slice is pushed.
    return *static_cast<ReplyReader*>(static_cast<xmlParserCtxt*>(context)->_private);
  }

  static void OnStart(void* context, const xmlChar* local, const xmlChar* prefix,
                      const xmlChar* uri, int, const xmlChar**, int attributeCount, int,
                      const xmlChar** attributes) {
    auto& reader = Of(context);
    // After a failure new elements are only counted, up here and down in OnEnd. Those already open
    // at that point find skip_ at 0 in OnEnd and return at its failure test, so no half-read frame
    // is delivered.
    if (reader.skip_ > 0 || reader.failure_) {
      ++reader.skip_;
      return;
    }
    try {
      reader.Start(Sv(local), prefix != nullptr, uri, Attributes(attributes, attributeCount));
    } catch (...) {
      // libxml2 is C code that a C++ exception must not unwind through, so it is stored here and
      // thrown by Finish.
      reader.Fail();
    }
  }

  static void OnEnd(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto& reader = Of(context);
    if (reader.skip_ > 0) {
      --reader.skip_;
      return;
    }
    if (reader.failure_) return;
    try {
      reader.End();
    } catch (...) {
      reader.Fail();
    }
  }

  static void OnText(void* context, const xmlChar* text, int length) {
    auto& reader = Of(context);
    if (!reader.collecting_ || reader.failure_) return;
    // One text may arrive in several pieces, so the bound is tested on the sum, and before the
    // piece is appended. The failure is stored directly rather than thrown into the parser.
    if (reader.text_.size() + static_cast<size_t>(length) > kMaxValueText) {
      reader.failure_ = std::make_exception_ptr(sys::FormatException());
      return;
    }
    reader.text_.append(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
  }

  // Takes libxml2's messages and drops them; Parse reads the outcome from wellFormed.
  static void OnError(void*, xmlErrorPtr) {}

  void Fail() {
    // Must be called inside a catch block, since current_exception is empty elsewhere.
    if (!failure_) failure_ = std::current_exception();
  }

  // Anything that can no longer be a reply: unreadable whatever else the text holds.
  void StopUnreadable() {
    // Kept as a flag of its own, so that Finish need not rely on what a stopped parser reports.
    readable_ = false;
    xmlStopParser(parser_);
  }

  bool InOurNamespace(bool prefixed, const xmlChar* uri) const {
    // An element with an undeclared prefix keeps its prefixed name, which matches no member.
    if (!uri) return !prefixed;
    return Sv(uri) == contract_->ns;
  }

  static bool Is(const xmlChar* uri, std::string_view local, std::string_view ns,
                 std::string_view name) {
    // An element without a namespace never matches, even if its local name does.
    return uri && local == name && Sv(uri) == ns;
  }

  void Push(Frame frame) { frames_.push_back(std::move(frame)); }

  void PushRecord(Frame frame) {
    // The object exists from the start tag on, so each member can be set as soon as its own
    // element ends. Members that never arrive keep what create gave them.
    frame.object = frame.type->create();
    Push(std::move(frame));
  }

  void StartText(Frame frame) {
    // One shared buffer is enough because simple values do not nest: Start pushes no frame while
    // collecting_ is set.
    text_.clear();
    collecting_ = true;
    Push(std::move(frame));
  }

  void Start(std::string_view local, bool prefixed, const xmlChar* uri,
             const Attributes& attributes) {
    if (frames_.empty()) {
      if (rootSeen_ || !Is(uri, local, kEnvelopeNamespace, "Envelope")) return StopUnreadable();
      rootSeen_ = true;
      return Push(Frame(Role::Envelope));
    }
    // OnText does not look at skip_, so text inside the inner element is still gathered: 12
    // followed by an element holding 3 reads as 123.
    if (collecting_) {  // an element inside a simple value: its text counts, as in a tree's
      ++skip_;
      return;
    }
    // The reference is into frames_ and dies with the next push, so the branches below take what
    // they need from it before they push.
    Frame& parent = frames_.back();
    switch (parent.role) {
      case Role::Envelope:
        // Header blocks and a second body leave the switch here and are skipped whole.
        if (bodySeen_ || !Is(uri, local, kEnvelopeNamespace, "Body")) break;
        bodySeen_ = true;
        return Push(Frame(Role::Body));
      case Role::Body:
        // Only the first child of the body counts. A fault sets replySeen_ as well, otherwise
        // Finish would call the reply unreadable before it came to the fault.
        if (replySeen_) break;
        replySeen_ = true;
        if (Is(uri, local, kEnvelopeNamespace, "Fault")) return Push(Frame(Role::Fault));
        // Has to stay ahead of the next test: with faultOnly_ set, ThrowIfFault has passed no
        // contract, and contract_ is null.
        if (faultOnly_) return xmlStopParser(parser_);
        if (!Is(uri, local, contract_->ns, replyName_)) return StopUnreadable();
        return Push(Frame(Role::Reply));
      case Role::Reply:
        // Other children of the reply, and a second result, are skipped.
        if (resultSeen_ || !Is(uri, local, contract_->ns, resultName_)) break;
        resultSeen_ = true;
        return StartValue(
            attributes, operation_->result.kind,
            operation_->result.recordType ? &operation_->result.recordType() : nullptr,
            Target::Result, nullptr);
      case Role::Fault:
        // SOAP 1.1 fault children are unqualified; any namespace is taken.
        if (prefixed && !uri) break;
        if (local == "faultcode") return StartText(Frame(Role::FaultCode));
        if (local == "faultstring") return StartText(Frame(Role::FaultString));
        break;
      case Role::Record:
        if (!InOurNamespace(prefixed, uri)) break;
        if (const MemberInfo* member = FindMember(parent, local)) {
          return StartValue(attributes, member->kind,
                            member->recordType ? &member->recordType() : nullptr, Target::Member,
                            member);
        }
        break;
      case Role::Records:
        // Only elements named as the item are items; anything else is ignored like an unknown
        // member, never read as a record of zeros.
        if (!InOurNamespace(prefixed, uri) || local != parent.type->name) break;
        // Tested before the item is added: with a bound of 2, the third item finds two records and
        // stops reading, while exactly two are accepted.
        if (parent.records->size() >= maxRecords_) {
          tooManyRecords_ = true;
          return xmlStopParser(parser_);
        }
        // A nil item keeps its place in the array as a null pointer and counts towards the bound.
        if (IsNil(attributes)) {
          parent.records->push_back(nullptr);
          break;
        }
        return PushRecord(Frame(Role::Record, Target::Record, Kind::Record, parent.type));
      case Role::Items:
        // Items are accepted under any element name; AddItem parses them by the kind of the
        // array's frame.
        return StartText(Frame(Role::Text, Target::Item, parent.kind));
      default:
        break;
    }
    ++skip_;  // nothing of this element is read
  }

  // Members usually come in declaration order: look from the last match on.
  static const MemberInfo* FindMember(Frame& record, std::string_view name) {
    // With members A, B and C, a match on B sets cursor to 2, so the next search tries C, A, B.
    // The wrap-around finds members that come out of order or twice. A type without members never
    // enters the loop, so there is no division by zero.
    const auto& members = record.type->members;
    const size_t count = members.size();
    for (size_t i = 0; i < count; ++i) {
      size_t index = (record.cursor + i) % count;
      if (members[index].name != name) continue;
      record.cursor = index + 1;
      return &members[index];
    }
    return nullptr;
  }

  void StartValue(const Attributes& attributes, Kind kind, const RecordType* type, Target target,
                  const MemberInfo* member) {
    // The absent value is delivered at the start tag, while the parent is still on top of frames_,
    // where Deliver expects it. No frame is pushed, so skip_ has to absorb the end tag.
    if (IsNil(attributes)) {
      Deliver(target, member, Value());
      ++skip_;
      return;
    }
    // A schema type announced in the reply overrides the contract's kind for simple values and for
    // guid and double arrays. Records and record arrays always follow the contract.
    if (kind != Kind::Record && kind != Kind::RecordArray) {
      if (auto announced = AnnouncedKind(parser_, attributes)) kind = *announced;
    }
    switch (kind) {
      case Kind::Record:
        return PushRecord(Frame(Role::Record, target, kind, type, member));
      case Kind::RecordArray: {
        Frame frame(Role::Records, target, kind, type, member);
        // Created at once, so an array element without items gives an empty array and not an
        // absent one.
        frame.records = std::make_shared<std::vector<std::shared_ptr<void>>>();
        return Push(std::move(frame));
      }
      case Kind::GuidArray:
      case Kind::DoubleArray:
        return Push(Frame(Role::Items, target, kind, nullptr, member));
      default:
        return StartText(Frame(Role::Text, target, kind, nullptr, member));
    }
  }

  void End() {
    // Taken off the stack before anything is delivered: AddItem and Deliver expect the parent on
    // top of frames_.
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    switch (frame.role) {
      case Role::FaultCode:
        collecting_ = false;
        faultCode_ = std::string(Trim(text_));
        return;
      case Role::FaultString:
        collecting_ = false;
        // A blank fault string leaves the default message in place. Otherwise the text is kept
        // untrimmed.
        if (!Trim(text_).empty()) faultText_ = text_;
        return;
      case Role::Fault:
        // Set at the end tag, when the fault's code and text have been read.
        fault_ = true;
        return;
      case Role::Text:
        collecting_ = false;
        if (frame.target == Target::Item) return AddItem(text_);
        return Deliver(frame.target, frame.member, SimpleValue(frame.kind, text_));
      case Role::Record:
        if (frame.target == Target::Record) {
          // The parent is the array's frame; the record joins it only now, with its members set.
          frames_.back().records->push_back(std::move(frame.object));
          return;
        }
        return Deliver(frame.target, frame.member,
                       Value(RecordValue{std::move(frame.object), frame.type}));
      case Role::Records:
        return Deliver(frame.target, frame.member,
                       Value(RecordArrayValue{std::move(frame.records), frame.type}));
      case Role::Items:
        if (frame.kind == Kind::GuidArray)
          return Deliver(frame.target, frame.member, Value(std::move(frame.guids)));
        return Deliver(frame.target, frame.member, Value(std::move(frame.doubles)));
      default:
        return;
    }
  }

  void AddItem(std::string_view text) {
    Frame& items = frames_.back();
    if (items.kind == Kind::GuidArray)
      items.guids.push_back(sys::Guid::Parse(text));
    else
      items.doubles.push_back(ParseFloating<double>(text));
  }

  void Deliver(Target target, const MemberInfo* member, Value value) {
    if (target == Target::Result) {
      result_ = std::move(value);
      return;
    }
    // The top frame is the record that owns the member. If set throws, OnEnd stores the failure.
    member->set(frames_.back().object.get(), std::move(value));
  }

  const ContractDescription* contract_;
  const OperationInfo* operation_;
  bool faultOnly_;
  size_t maxRecords_;
  bool tooManyRecords_ = false;
  std::string replyName_;
  std::string resultName_;
  xmlParserCtxt* parser_ = nullptr;

  std::vector<Frame> frames_;
  size_t skip_ = 0;  // depth inside elements that are not read
  bool collecting_ = false;
  std::string text_;

  bool readable_ = true;
  bool rootSeen_ = false;
  bool bodySeen_ = false;
  bool replySeen_ = false;
  bool resultSeen_ = false;
  bool fault_ = false;
  std::string faultCode_;
  std::string faultText_ = "The service reported a failure.";
  std::exception_ptr failure_;
  Value result_;
};

bool ReplyReader::Parse(std::string_view body) {
  fdn::EnsureLibxmlInitialised();
  // A refused body is reported as not well-formed, before any parser is created.
  if (body.size() > static_cast<size_t>(INT_MAX) || !fdn::WithinMarkupLimits(body)) return false;

  xmlSAXHandler handler{};
  // libxml2 calls the namespace-aware element callbacks only if this mark is set.
  handler.initialized = XML_SAX2_MAGIC;
  handler.startElementNs = &OnStart;
  handler.endElementNs = &OnEnd;
  handler.characters = &OnText;
  // White space and CDATA sections go the same way as plain text, so no part of a value is lost
  // through the way it was written.
  handler.ignorableWhitespace = &OnText;
  handler.cdataBlock = &OnText;
  // SOAP forbids a document type too.
  fdn::RefuseDocumentType(handler);
  handler.serror = &OnError;

  struct ParserFree {
    void operator()(xmlParserCtxt* parser) const {
      // xmlFreeParserCtxt does not free a document attached to the context, so that goes first.
      if (parser->myDoc) xmlFreeDoc(parser->myDoc);
      xmlFreeParserCtxt(parser);
    }
  };
  // Pushed in slices: the parser holds only the part of the reply it has not read yet, never a
  // copy of the whole.
  constexpr size_t kSlice = 256 * 1024;
  std::unique_ptr<xmlParserCtxt, ParserFree> parser(
      xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, nullptr));
  if (!parser) return false;
  parser->_private = this;
  parser_ = parser.get();
  // As every reader of outside XML here, with libxml2's default size limits.
  xmlCtxtUseOptions(parser.get(), fdn::kXmlReadOptions);
  size_t offset = 0;
  do {
    // A body of 600,000 bytes goes in as 262,144, 262,144 and 75,712 bytes, with last set on the
    // third. The loop tests at its end so that even an empty body gets its one terminating push,
    // without which the parser would not judge it.
    const size_t length = std::min(kSlice, body.size() - offset);
    const bool last = offset + length == body.size();
    if (xmlParseChunk(parser.get(), body.data() + offset, static_cast<int>(length), last) != 0)
      break;
    offset += length;
  } while (offset < body.size());
  // Used by the callbacks only while slices are pushed; the context itself is freed on return.
  parser_ = nullptr;
  return parser->wellFormed != 0;
}

}  // namespace

std::string EncodeRequest(const ContractDescription& contract, const OperationInfo& operation,
                          const ValueArray* values) {
  const size_t count = operation.params.size();
  // Checked before anything is written. Surplus values are ignored, and an operation without
  // request values accepts a null pointer.
  if (count > 0 && (!values || values->size() < count)) throw sys::IndexOutOfRangeException();
  std::string out;
  out.reserve(512 + 64 * count);
  out +=
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
      "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><s:Body><";
  // Operation name and namespace go out unescaped, so the contract must hold text that is valid in
  // these places.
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
                  std::string_view body, std::size_t maxRecords) {
  // The reader keeps pointers to the contract and the operation, which must outlive it; both do,
  // as it lives only in this call.
  ReplyReader reader(&contract, &operation, false, maxRecords);
  const bool wellFormed = reader.Parse(body);
  return reader.Finish(wellFormed);
}

void ThrowIfFault(std::string_view body) {
  ReplyReader reader(nullptr, nullptr, true);
  // Returning normally means that no fault could be read, not that the call went well: EndInvoke
  // then reports the HTTP status.
  if (!reader.Parse(body)) return;
  reader.ThrowFaultIfAny();
}

// ---- value forms ----------------------------------------------------------------------------

std::string FormatDateTime(const sys::DateTime& value) {
  char buffer[48];
  int n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", value.Year(),
                        value.Month(), value.Day(), value.Hour(), value.Minute(), value.Second());
  std::string out(buffer, static_cast<size_t>(n));
  // Seven digits, one per power of ten down to a tick: half a second is 5,000,000 ticks, printed
  // as .5000000 and cut to .5. The fraction is not zero, so the cutting stops at a digit before it
  // reaches the point.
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
      // The sign is taken before the offset is made positive, because division and remainder would
      // both carry a minus: -210 minutes are written as -03:30.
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
  // Reads exactly count digits and checks the length first, so a text that ends early is a format
  // error and not a read past its end.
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
  // The fixed part, such as 2001-02-03T04:05:06, is 19 characters long; a fraction and a zone may
  // follow.
  size_t pos = 19;
  int64_t fraction = 0;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    int64_t scale = sys::TimeSpan::TicksPerSecond;
    size_t start = pos;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
      // For .25 the scale goes to 1,000,000 and then 100,000, which adds up to 2,500,000 ticks.
      // After seven digits it is 0, so longer fractions are accepted and cut off.
      scale /= 10;
      fraction += (text[pos] - '0') * scale;  // digits beyond ticks fall away
      ++pos;
    }
    if (pos == start) throw sys::FormatException();
  }
  // XML Schema allows 24:00:00 for the end of a day. It is built as hour 0 with one day added,
  // which makes it midnight of the next day.
  bool endOfDay = hour == 24 && minute == 0 && second == 0 && fraction == 0;
  sys::DateTime local(year, month, day, endOfDay ? 0 : hour, minute, second);
  int64_t ticks = local.Ticks() + fraction + (endOfDay ? sys::TimeSpan::TicksPerDay : 0);
  // Without a zone the time is kept as written and marked Unspecified, with no conversion.
  if (pos == text.size()) return sys::DateTime::FromTicks(ticks, sys::DateTimeKind::Unspecified);
  if (text[pos] == 'Z' && pos + 1 == text.size())
    return sys::DateTime::FromTicks(ticks, sys::DateTimeKind::Utc);
  // An offset is exactly six characters, as in +02:30, and nothing may follow it.
  if ((text[pos] != '+' && text[pos] != '-') || pos + 6 != text.size())
    throw sys::FormatException();
  // Local time is ahead of UTC by the offset, so it is subtracted: 12:00+02:30 is 150 minutes and
  // gives 09:30 UTC.
  int offsetMinutes = digits(pos + 1, 2) * 60;
  expect(pos + 3, ':');
  offsetMinutes += digits(pos + 4, 2);
  if (text[pos] == '-') offsetMinutes = -offsetMinutes;
  // A time with an offset is an instant; it is kept as local time, as people read it here.
  int64_t utc = ticks - offsetMinutes * sys::TimeSpan::TicksPerMinute;
  // The offset can push a time near either end of the calendar out of range: the first hour of
  // year 1 at +01:00 falls below zero.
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
  // Every started group of three bytes takes four characters: 4 bytes need 8.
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
    // One or two bytes are left, placed at the top of the 24 bits with zeros below. The bytes 4D
    // 61 give the symbols T, W and E and one padding sign, TWE=; a single byte gives two symbols
    // and two signs.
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
    // Characters outside the alphabet, the padding sign included, map to -1.
    t.fill(-1);
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kBase64[i])] = static_cast<int8_t>(i);
    return t;
  }();
  auto symbol = [&](size_t at) { return table[static_cast<unsigned char>(text[at])]; };
  // Six bits per symbol: never more bytes than three per four characters of text.
  std::vector<uint8_t> out(text.size() / 4 * 3 + 3);
  size_t written = 0;
  uint32_t acc = 0;
  int bits = 0;
  size_t padding = 0;
  size_t symbols = 0;
  for (size_t i = 0; i < text.size();) {
    // Whole groups of four symbols, the common case, go at once.
    if (bits == 0 && padding == 0 && i + 4 <= text.size()) {
      const int a = symbol(i), b = symbol(i + 1), c = symbol(i + 2), d = symbol(i + 3);
      // An entry of -1 has all its bits set, so one test on the combined value finds any of the
      // four that is no symbol. Such a group goes through the slower path below, which returns
      // here once bits is 0 again.
      if ((a | b | c | d) >= 0) {
        const auto v = static_cast<uint32_t>(a << 18 | b << 12 | c << 6 | d);
        out[written++] = static_cast<uint8_t>(v >> 16);
        out[written++] = static_cast<uint8_t>(v >> 8);
        out[written++] = static_cast<uint8_t>(v);
        symbols += 4;
        i += 4;
        continue;
      }
    }
    const auto c = static_cast<unsigned char>(text[i++]);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '=') {
      ++padding;
      ++symbols;
      continue;
    }
    // No symbol may follow the padding; white space still may.
    if (padding > 0 || table[c] < 0) throw sys::FormatException();
    // Old bits are shifted out at the top of acc, which does no harm: only the lowest bits are
    // still unused. For TWE= the count goes 6, 12, 10, giving a byte at 12 and at 10, and the 2
    // bits left over are dropped.
    acc = (acc << 6) | static_cast<uint32_t>(table[c]);
    bits += 6;
    ++symbols;
    if (bits >= 8) {
      bits -= 8;
      out[written++] = static_cast<uint8_t>((acc >> bits) & 0xFF);
    }
  }
  // Padding counts as a symbol, so the total must be a multiple of four: TWE without its padding
  // sign is refused.
  if (symbols % 4 != 0 || padding > 2) throw sys::FormatException();
  out.resize(written);
  return out;
}

}  // namespace soap
