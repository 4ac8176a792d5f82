// Walking a table of seen flags by code. Most flags of a width-3 variable's
// thousand codes are 0, so eight flags whose bits are all zero are passed
// over in one step.
#ifndef WORKBENCH_SEEN_FLAGS_H_
#define WORKBENCH_SEEN_FLAGS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace workbench {

// Calls visit(code) for every code 0..end - 1 whose flag is not 0 (a float
// -0 counts as 0), in ascending order.
template <typename Flag, typename Visit>
void ForEachSeen(const std::vector<Flag>& seen, std::size_t end, Visit&& visit) {
  static_assert(sizeof(Flag) == sizeof(std::uint32_t));
  if (end > seen.size()) end = seen.size();
  std::size_t c = 0;
  for (; c + 8 <= end; c += 8) {
    std::uint32_t bits[8];
    std::memcpy(bits, seen.data() + c, sizeof bits);
    if ((bits[0] | bits[1] | bits[2] | bits[3] | bits[4] | bits[5] | bits[6] | bits[7]) == 0) continue;
    for (std::size_t k = c; k < c + 8; ++k) {
      if (seen[k] != Flag{0}) visit(k);
    }
  }
  for (; c < end; ++c) {
    if (seen[c] != Flag{0}) visit(c);
  }
}

// The codes 0..codeMax whose flag is not 0, ascending; none for a codeMax
// below 0.
template <typename Code, typename Flag>
std::vector<Code> SeenCodes(const std::vector<Flag>& seen, int codeMax) {
  std::vector<Code> codes;
  if (codeMax >= 0) {
    ForEachSeen(seen, static_cast<std::size_t>(codeMax) + 1, [&](std::size_t c) { codes.push_back(static_cast<Code>(c)); });
  }
  return codes;
}

}  // namespace workbench

#endif  // WORKBENCH_SEEN_FLAGS_H_
