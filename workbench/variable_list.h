// The variable list: one six-item record per variable.
#ifndef WORKBENCH_VARIABLE_LIST_H_
#define WORKBENCH_VARIABLE_LIST_H_

#include <string>
#include <vector>

namespace text {
class FileTable;
}

namespace workbench {

// One entry of the variable list.
struct Variable {
  std::string name;
  float startColumn = 0.0f;
  float width = 0.0f;
  std::string specialCode;  // converted each time it is compared
  float topCode = 0.0f;
  std::string remark;
};

// Entries 0 to count; entry 0 is never filled.
using VariableList = std::vector<Variable>;

// Reads `count` records from the list file into entries 1 to count, checking
// each record as it is read; the file is closed afterwards.
void LoadVariableList(text::FileTable& files, const std::string& path, int count,
                      VariableList* list);

// The number of records in the list file, each read and checked as the load
// would; stops counting past `limit`.
int CountVariableRecords(text::FileTable& files, const std::string& path, int limit);

}  // namespace workbench

#endif  // WORKBENCH_VARIABLE_LIST_H_
