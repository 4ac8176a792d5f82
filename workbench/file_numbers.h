// File numbers under which the workbench keeps its files open.
#ifndef WORKBENCH_FILE_NUMBERS_H_
#define WORKBENCH_FILE_NUMBERS_H_

namespace workbench {

inline constexpr int kVariableListFile = 1;
inline constexpr int kListingFile = 3;
inline constexpr int kSummaryFile = 4;
inline constexpr int kCollationInputFile = 1;
inline constexpr int kCollatedFile = 2;

inline constexpr const char* kSummaryName = "e:summe.txt";

}  // namespace workbench

#endif  // WORKBENCH_FILE_NUMBERS_H_
