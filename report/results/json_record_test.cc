#include "report/results/json_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace report {
namespace {

using Json = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t,
                                  std::uint64_t, float>;

// The tree must hold what the library's own document holds, and refuse
// what it refuses: each text is read both ways, one after the other into
// the same tree (whatever the previous record left must not show).
TEST(JsonTree, HoldsWhatTheLibraryDocumentHolds) {
  const std::vector<std::string> texts = {
      R"({"record": "pair", "i": 1, "j": 2})",
      R"({})",
      R"([])",
      R"({"a": {"b": {"c": [1, [2, [3, {}]], {"d": null}]}}, "e": true, "f": false})",
      R"({"neg": -5, "big": 18446744073709551615, "low": -9223372036854775808})",
      R"({"real": 0.1, "exp": 1e-7, "whole": 3.0, "huge": 1e300})",
      R"({"text": "\u00e9\n\"q\"", "empty": "", "key with \"quote\"": 1})",
      R"({"twice": 1, "other": [1, 2], "twice": {"x": 2}})",
      R"([{"a": 1}, {"a": 2}, [], [[]], "s", 4])",
      "{\"a\": 1} trailing",
      "{\"a\": 1",
      "{\"a\": \"\xff\"}",
      "",
      "   ",
      "nul",
      "{\"a\": 1e99999}",
  };
  JsonTree tree;
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const Json document = Json::parse(text, nullptr, false);
    const bool read = tree.Parse(text);
    ASSERT_EQ(read, !document.is_discarded());
    if (read) {
      EXPECT_EQ(tree.Root().Dump(), document.dump());
    }
  }
}

TEST(JsonTree, FindsKeysOfItsOwnObjectOnly) {
  JsonTree tree;
  ASSERT_TRUE(tree.Parse(R"({"outer": {"inner": 1}, "n": 7, "n": -8, "list": [{"n": 9}]})"));
  const JsonValue root = tree.Root();
  JsonValue value = root;
  EXPECT_FALSE(root.Find("inner", &value));  // a key of a nested object
  ASSERT_TRUE(root.Find("n", &value));       // the last of a repeated key
  ASSERT_TRUE(value.is_number_integer());
  EXPECT_FALSE(value.is_number_unsigned());
  EXPECT_EQ(value.Signed(), -8);
  ASSERT_TRUE(root.Find("list", &value));
  EXPECT_EQ(value.size(), 1u);
  JsonValue entry = *value.begin();
  EXPECT_TRUE(entry.is_object());
  EXPECT_FALSE(value.Find("n", &entry));  // arrays have no keys
  ASSERT_TRUE(root.Find("outer", &value));
  ASSERT_TRUE(value.Find("inner", &value));
  EXPECT_EQ(value.Unsigned(), 1u);
}

}  // namespace
}  // namespace report
