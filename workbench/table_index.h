// The slot of a pass table: tables are indexed from 0 by int counters.
#ifndef WORKBENCH_TABLE_INDEX_H_
#define WORKBENCH_TABLE_INDEX_H_

#include <cstddef>

namespace workbench {

inline std::size_t At(int i) { return static_cast<std::size_t>(i); }

}  // namespace workbench

#endif  // WORKBENCH_TABLE_INDEX_H_
