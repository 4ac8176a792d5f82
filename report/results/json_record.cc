/*
 * Parser events append nodes to one flat vector in document order, while string and key bytes go
 * to one shared text buffer. Nodes refer to each other and to their bytes by index, since both
 * buffers can move as they grow. Closing a container records where its subtree ends, which lets
 * iteration step over nested values, and lists an object's direct entries for key lookup.
 * JsonValue is a tree pointer with a node index, so it reads what the last parse left.
 */
#include "report/results/json_record.h"

#include <map>

#include <nlohmann/json.hpp>

namespace report {

namespace {

// Reals are the run's 32-bit values written as their shortest decimal;
// parsing them straight into float gives the stored value back exactly
// (going through double could round twice).
using Json = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t,
                                  std::uint64_t, float>;

// Unsigned is tested before integer because is_number_integer holds for both; the other order
// would turn large unsigned values negative. A repeated key is assigned again, so its last value
// stays.
Json ToJson(const JsonValue& value) {
  if (value.is_null()) return nullptr;
  if (value.is_boolean()) return value.Bool();
  if (value.is_number_unsigned()) return value.Unsigned();
  if (value.is_number_integer()) return value.Signed();
  if (value.is_number_float()) return value.Float();
  if (value.is_string()) return std::string(value.Text());
  if (value.is_array()) {
    Json array = Json::array();
    for (JsonValue entry : value) array.push_back(ToJson(entry));
    return array;
  }
  Json object = Json::object();
  for (JsonValue entry : value) object[std::string(entry.Key())] = ToJson(entry);
  return object;
}

}  // namespace

// The library's events, each appending its node to the tree.
class JsonEvents {
 public:
  explicit JsonEvents(JsonTree& tree) : tree_(tree) {}

  bool null() { return Add(JsonTree::Kind::kNull) != nullptr; }
  bool boolean(bool value) {
    Add(JsonTree::Kind::kBool)->boolean = value;
    return true;
  }
  // The library reports negative integers here and the others as unsigned. The cast keeps the
  // bits, and Signed() casts them back.
  bool number_integer(std::int64_t value) {
    Add(JsonTree::Kind::kSigned)->integer = static_cast<std::uint64_t>(value);
    return true;
  }
  bool number_unsigned(std::uint64_t value) {
    Add(JsonTree::Kind::kUnsigned)->integer = value;
    return true;
  }
  bool number_float(float value, const std::string&) {
    Add(JsonTree::Kind::kFloat)->real = value;
    return true;
  }
  bool string(std::string& value) {
    JsonTree::Node* node = Add(JsonTree::Kind::kString);
    // Store grows texts_ and leaves nodes_ alone, so `node` still points at its element here.
    // Another Add could move it.
    node->text = Store(value, &node->textSize);
    return true;
  }
  bool binary(Json::binary_t&) { return false; }  // JSON text has none
  bool start_object(std::size_t) { return Open(JsonTree::Kind::kObject); }
  bool key(std::string& value) {
    // The key arrives before its value has a node. It waits here until the next Add, which is that
    // value's, before a nested key can overwrite it.
    tree_.pendingKey_ = Store(value, &tree_.pendingKeySize_);
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(JsonTree::Kind::kArray); }
  bool end_array() { return Close(); }
  // Returning false makes sax_parse return false, which Parse passes on.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

 private:
  std::uint32_t Store(const std::string& bytes, std::uint32_t* size) {
    const auto at = static_cast<std::uint32_t>(tree_.texts_.size());
    tree_.texts_ += bytes;
    *size = static_cast<std::uint32_t>(bytes.size());
    return at;
  }

  // Appends a node and counts it in the innermost open container. The end set here is final for a
  // scalar; Close replaces it for a container. The returned pointer holds until the next Add.
  JsonTree::Node* Add(JsonTree::Kind kind) {
    const auto at = static_cast<std::uint32_t>(tree_.nodes_.size());
    JsonTree::Node& node = tree_.nodes_.emplace_back();
    node.kind = kind;
    node.end = at + 1;
    if (!tree_.open_.empty()) {
      // Fetched after emplace_back, which may have moved the parent.
      JsonTree::Node& parent = tree_.nodes_[tree_.open_.back()];
      ++parent.size;
      if (parent.kind == JsonTree::Kind::kObject) {
        node.key = tree_.pendingKey_;
        node.keySize = tree_.pendingKeySize_;
      }
    }
    return &node;
  }
  bool Open(JsonTree::Kind kind) {
    // Added before it is pushed, so the container counts as an entry of its parent and not of
    // itself.
    Add(kind);
    tree_.open_.push_back(static_cast<std::uint32_t>(tree_.nodes_.size() - 1));
    return true;
  }
  // For {"a":{"b":1},"c":2} the nodes are root 0, a 1, b 2 and c 3. The inner object closes first
  // with end 3 and lists 2; the root then gets end 4 and lists 1 and 3, jumping over b. entries_
  // is now 2, 1, 3, and the root's list starts at 1. Writing the list in one go at the close keeps
  // it contiguous.
  bool Close() {
    const std::uint32_t at = tree_.open_.back();
    JsonTree::Node& node = tree_.nodes_[at];
    node.end = static_cast<std::uint32_t>(tree_.nodes_.size());
    if (node.kind == JsonTree::Kind::kObject) {
      node.entries = static_cast<std::uint32_t>(tree_.entries_.size());
      for (std::uint32_t entry = at + 1; entry < node.end; entry = tree_.nodes_[entry].end) {
        tree_.entries_.push_back(entry);
      }
    }
    tree_.open_.pop_back();
    return true;
  }

  JsonTree& tree_;
};

// Clearing keeps the capacity for the next record. After false, nodes of a partly read text may
// remain, so Root() is meaningful only after true.
bool JsonTree::Parse(std::string_view text) {
  nodes_.clear();
  texts_.clear();
  entries_.clear();
  open_.clear();
  JsonEvents events(*this);
  return Json::sax_parse(text.begin(), text.end(), &events) && !nodes_.empty();
}

bool JsonValue::is_null() const { return tree_->node(at_).kind == JsonTree::Kind::kNull; }
bool JsonValue::is_boolean() const { return tree_->node(at_).kind == JsonTree::Kind::kBool; }
bool JsonValue::is_number_integer() const {
  const JsonTree::Kind kind = tree_->node(at_).kind;
  return kind == JsonTree::Kind::kSigned || kind == JsonTree::Kind::kUnsigned;
}
bool JsonValue::is_number_unsigned() const {
  return tree_->node(at_).kind == JsonTree::Kind::kUnsigned;
}
bool JsonValue::is_number_float() const { return tree_->node(at_).kind == JsonTree::Kind::kFloat; }
bool JsonValue::is_string() const { return tree_->node(at_).kind == JsonTree::Kind::kString; }
bool JsonValue::is_array() const { return tree_->node(at_).kind == JsonTree::Kind::kArray; }
bool JsonValue::is_object() const { return tree_->node(at_).kind == JsonTree::Kind::kObject; }

bool JsonValue::Bool() const { return tree_->node(at_).boolean; }
// An unsigned value above the signed range comes back negative: 18446744073709551615 gives -1.
std::int64_t JsonValue::Signed() const {
  return static_cast<std::int64_t>(tree_->node(at_).integer);
}
std::uint64_t JsonValue::Unsigned() const { return tree_->node(at_).integer; }
float JsonValue::Float() const { return tree_->node(at_).real; }
std::string_view JsonValue::Text() const {
  const JsonTree::Node& node = tree_->node(at_);
  return tree_->TextOf(node.text, node.textSize);
}

std::string_view JsonValue::Key() const {
  const JsonTree::Node& node = tree_->node(at_);
  return tree_->TextOf(node.key, node.keySize);
}

// A scalar has size 1, null included, so empty() is true only for an array or object without
// entries.
std::size_t JsonValue::size() const {
  const JsonTree::Node& node = tree_->node(at_);
  return node.kind == JsonTree::Kind::kArray || node.kind == JsonTree::Kind::kObject ? node.size
                                                                                     : 1;
}

JsonValue::Iterator& JsonValue::Iterator::operator++() {
  // The end of a subtree is where the next sibling starts, or the end of the container after its
  // last entry.
  at_ = tree_->node(at_).end;
  return *this;
}
// The first entry directly follows its container. An empty container ends at that same index, and
// a scalar starts at its own end, so loops over either do nothing.
JsonValue::Iterator JsonValue::begin() const {
  const JsonTree::Node& node = tree_->node(at_);
  const bool container = node.kind == JsonTree::Kind::kArray || node.kind == JsonTree::Kind::kObject;
  return Iterator(*tree_, container ? at_ + 1 : node.end);
}
JsonValue::Iterator JsonValue::end() const { return Iterator(*tree_, tree_->node(at_).end); }

bool JsonValue::Find(std::string_view key, JsonValue* value) const {
  if (!is_object()) return false;
  const JsonTree::Node& object = tree_->node(at_);
  // From the last entry back: a repeated key's last value is found first.
  for (std::uint32_t k = object.size; k-- > 0;) {
    const std::uint32_t entry = tree_->Entry(object.entries + k);
    const JsonTree::Node& node = tree_->node(entry);
    // `value` may be this very object, as when a caller descends in place: it is written last,
    // just before returning.
    if (node.keySize == key.size() && tree_->TextOf(node.key, node.keySize) == key) {
      *value = JsonValue(*tree_, entry);
      return true;
    }
  }
  return false;
}

std::string JsonValue::Dump() const { return ToJson(*this).dump(); }

}  // namespace report
