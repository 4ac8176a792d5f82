// Hand-made cross tables for tests of single stages.
#ifndef TESTING_PASS_BUILDER_H_
#define TESTING_PASS_BUILDER_H_

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "workbench/pass_state.h"

namespace testing_support {

using Row = std::pair<int, std::vector<int>>;  // scaled code, counts over `refs`

// A pass over two-digit variables with empty per-code tables.
inline workbench::PassState EmptyTwoDigitPass() {
  workbench::PassState pass;
  pass.scaledCodeMax = 99;
  pass.referenceCodeMax = 99;
  pass.CrossCounts = workbench::Table2<std::int32_t>(100, 100);
  pass.ScaledSeen.assign(100, 0.0f);
  pass.ReferenceSeen.assign(100, 0);
  pass.CyclesPresent.assign(100, 0.0f);
  return pass;
}

// A pass over two-digit variables whose cross table holds `rows`, each
// counted over the reference codes `refs`.
inline workbench::PassState PassWithRows(const std::vector<int>& refs,
                                         const std::vector<Row>& rows) {
  workbench::PassState pass = EmptyTwoDigitPass();
  for (int x : refs) pass.ReferenceSeen[static_cast<std::size_t>(x)] = 1;
  for (const auto& [code, counts] : rows) {
    pass.ScaledSeen[static_cast<std::size_t>(code)] = 1.0f;
    for (std::size_t i = 0; i < counts.size(); ++i) pass.CrossCounts(code, refs[i]) = counts[i];
  }
  return pass;
}

}  // namespace testing_support

#endif  // TESTING_PASS_BUILDER_H_
