// One line of a JSON Lines file read through the JSON library's event
// interface into a flat tree of its values, without the library's own
// document: no map or string of a value is allocated, and the tree's
// storage is kept from one record to the next, so a file of many records
// costs what the parse itself costs.
#ifndef REPORT_JSON_RECORD_H_
#define REPORT_JSON_RECORD_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace report {

class JsonTree;

// A value of a JsonTree; valid until the tree reads its next record.
class JsonValue {
 public:
  JsonValue(const JsonTree& tree, std::uint32_t at) : tree_(&tree), at_(at) {}

  bool is_null() const;
  bool is_boolean() const;
  bool is_number_integer() const;  // signed or unsigned
  bool is_number_unsigned() const;
  bool is_number_float() const;
  bool is_string() const;
  bool is_array() const;
  bool is_object() const;

  bool Bool() const;
  std::int64_t Signed() const;  // an integer, unsigned ones cast
  std::uint64_t Unsigned() const;
  float Float() const;
  std::string_view Text() const;
  // An entry of an object: its key.
  std::string_view Key() const;

  // Arrays and objects: the number of entries, and the entries in order.
  std::size_t size() const;
  bool empty() const { return size() == 0; }
  class Iterator {
   public:
    Iterator(const JsonTree& tree, std::uint32_t at) : tree_(&tree), at_(at) {}
    JsonValue operator*() const { return JsonValue(*tree_, at_); }
    Iterator& operator++();
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }

   private:
    const JsonTree* tree_;
    std::uint32_t at_;
  };
  Iterator begin() const;
  Iterator end() const;

  // Objects: the value of `key`, the last one when the key is repeated (as
  // the library's own document keeps it); false when it has none.
  bool Find(std::string_view key, JsonValue* value) const;

  // The value as the library writes it, for messages.
  std::string Dump() const;

 private:
  friend class JsonTree;
  const JsonTree* tree_;
  std::uint32_t at_;
};

class JsonTree {
 public:
  // Parses `text`, one whole JSON value; false when it is not one.
  bool Parse(std::string_view text);
  JsonValue Root() const { return JsonValue(*this, 0); }

  enum class Kind : std::uint8_t { kNull, kBool, kSigned, kUnsigned, kFloat, kString, kArray, kObject };
  struct Node {
    Kind kind = Kind::kNull;
    bool boolean = false;
    float real = 0.0f;
    std::uint64_t integer = 0;  // kSigned: the bits of the signed value
    std::uint32_t text = 0;     // kString: its bytes in texts_
    std::uint32_t textSize = 0;
    std::uint32_t key = 0;  // in an object: its key in texts_
    std::uint32_t keySize = 0;
    std::uint32_t size = 0;  // kArray, kObject: entries
    std::uint32_t end = 0;   // one past the last node of its subtree
    std::uint32_t entries = 0;  // kObject: where its entries' nodes are listed in entries_
  };

  const Node& node(std::uint32_t at) const { return nodes_[at]; }
  std::string_view TextOf(std::uint32_t at, std::uint32_t size) const {
    return std::string_view(texts_).substr(at, size);
  }
  std::uint32_t Entry(std::uint32_t at) const { return entries_[at]; }

 private:
  friend class JsonEvents;
  // Nodes in document order; an array's or object's entries follow it.
  std::vector<Node> nodes_;
  std::string texts_;
  // The nodes of each object's entries side by side, for its key lookups.
  std::vector<std::uint32_t> entries_;
  std::vector<std::uint32_t> open_;  // the arrays and objects not yet closed
  std::uint32_t pendingKey_ = 0;
  std::uint32_t pendingKeySize_ = 0;
};

}  // namespace report

#endif  // REPORT_JSON_RECORD_H_
