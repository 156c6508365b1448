#include "foundation/Json.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "system/Exceptions.h"

namespace fdn {

namespace {

constexpr const char* kNotJsonMessage = "The JSON document is not valid.";
constexpr const char* kNotObjectMessage = "The JSON value is not an object.";
constexpr const char* kNotArrayMessage = "The JSON value is not an array.";
constexpr const char* kNotStringMessage = "The JSON value is not a string.";
constexpr const char* kNotNumberMessage = "The JSON value is not a number.";
constexpr const char* kNotBoolMessage = "The JSON value is not a boolean.";
constexpr const char* kNoNumberInTextMessage = "The JSON text does not hold a number.";
constexpr const char* kTooDeepMessage = "The JSON document is nested too deeply.";

const nlohmann::json& NullJson() {
  static const nlohmann::json null;
  return null;
}

// Invariant number text: optional sign, digits with an optional '.' fraction, optional exponent,
// surrounding white space allowed. No infinities or NaN.
bool ParseInvariantDouble(std::string_view text, double& value) {
  size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return false;
  size_t last = text.find_last_not_of(" \t\r\n");
  text = text.substr(first, last - first + 1);
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() ||
      !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.'))
    return false;
  auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return false;
  if (negative) value = -value;
  return true;
}

// Whether arrays and objects nest deeper than JsonValue::kMaxDepth anywhere in the text. A plain
// scan (brackets inside strings do not count), so it runs before the parser and the serialiser,
// which recurse per level.
bool NestsTooDeeply(std::string_view text) {
  std::size_t depth = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        if (++depth > JsonValue::kMaxDepth) return true;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return false;
}

// The parser's filter that keeps the first entries of every array. The parser reports each
// value, and each array or object as it opens, with the number of containers around it.
class ArrayEntryLimit {
 public:
  explicit ArrayEntryLimit(std::size_t limit) : limit_(limit) {}

  bool operator()(int depth, nlohmann::json::parse_event_t event, nlohmann::json& /*value*/) {
    using Event = nlohmann::json::parse_event_t;
    const auto level = static_cast<std::size_t>(depth);
    switch (event) {
      case Event::object_start:
      case Event::array_start: {
        const bool keep = KeepEntry(level);
        open_.resize(level);
        open_.push_back({event == Event::array_start, 0});
        return keep;
      }
      case Event::value:
        return KeepEntry(level);
      default:  // keys and ends: decided when they began
        return true;
    }
  }

 private:
  struct Container {
    bool array = false;
    std::size_t entries = 0;
  };

  // Counts a value at this level as an entry of its array, if its container is one.
  bool KeepEntry(std::size_t level) {
    if (level == 0 || open_.size() < level) return true;
    Container& parent = open_[level - 1];
    if (!parent.array) return true;
    return ++parent.entries <= limit_;
  }

  std::size_t limit_;
  // The containers around the current value, outermost first.
  std::vector<Container> open_;
};

}  // namespace

JsonValue::JsonValue() : node_(&NullJson()) {}

JsonValue::JsonValue(std::shared_ptr<const nlohmann::json> root, const nlohmann::json* node)
    : root_(std::move(root)), node_(node) {}

JsonValue JsonValue::Parse(std::string_view text) {
  return Parse(text, std::numeric_limits<std::size_t>::max());
}

JsonValue JsonValue::Parse(std::string_view text, std::size_t maxArrayEntries) {
  if (NestsTooDeeply(text)) throw sys::FormatException(kTooDeepMessage);
  // Without a limit the parser needs no filter.
  auto root = std::make_shared<nlohmann::json>(
      maxArrayEntries == std::numeric_limits<std::size_t>::max()
          ? nlohmann::json::parse(text, nullptr, false)
          : nlohmann::json::parse(text, ArrayEntryLimit(maxArrayEntries), false));
  if (root->is_discarded()) throw sys::FormatException(kNotJsonMessage);
  const nlohmann::json* node = root.get();
  return JsonValue(std::move(root), node);
}

JsonValue JsonValue::operator[](std::string_view key) const {
  if (!node_->is_object()) throw sys::InvalidCastException(kNotObjectMessage);
  auto found = node_->find(key);
  if (found == node_->end())
    throw sys::IndexOutOfRangeException("The JSON object has no member \"" + std::string(key) +
                                        "\".");
  return JsonValue(root_, &*found);
}

JsonValue JsonValue::operator[](std::size_t index) const {
  if (!node_->is_array()) throw sys::InvalidCastException(kNotArrayMessage);
  if (index >= node_->size()) throw sys::IndexOutOfRangeException();
  return JsonValue(root_, &(*node_)[index]);
}

std::size_t JsonValue::Size() const {
  return node_->is_array() || node_->is_object() ? node_->size() : 0;
}

bool JsonValue::Has(std::string_view key) const {
  return node_->is_object() && node_->find(key) != node_->end();
}

bool JsonValue::IsNull() const {
  return node_->is_null();
}
bool JsonValue::IsObject() const {
  return node_->is_object();
}
bool JsonValue::IsArray() const {
  return node_->is_array();
}
bool JsonValue::IsString() const {
  return node_->is_string();
}
bool JsonValue::IsNumber() const {
  return node_->is_number();
}
bool JsonValue::IsBool() const {
  return node_->is_boolean();
}

std::string JsonValue::ToString() const {
  return node_->dump();
}

std::string JsonValue::AsString() const {
  if (!node_->is_string()) throw sys::InvalidCastException(kNotStringMessage);
  return node_->get<std::string>();
}

double JsonValue::ToDouble() const {
  if (node_->is_number()) return node_->get<double>();
  if (!node_->is_string()) throw sys::InvalidCastException(kNotNumberMessage);
  double value = 0;
  if (!ParseInvariantDouble(node_->get_ref<const std::string&>(), value))
    throw sys::FormatException(kNoNumberInTextMessage);
  return value;
}

bool JsonValue::AsBool() const {
  if (!node_->is_boolean()) throw sys::InvalidCastException(kNotBoolMessage);
  return node_->get<bool>();
}

}  // namespace fdn
