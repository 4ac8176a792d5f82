#include "workbench/variable_list.h"

#include "text/file_table.h"
#include "text/number_text.h"
#include "text/run_time_error.h"
#include "workbench/file_numbers.h"

namespace workbench {

namespace {

// A width other than 1..3 or a start column outside 1..32767 would leave a
// variable without a place in the pass tables; such a list is refused
// before any pair is examined.
void CheckRecord(const text::InputTextFile& file, int record, const Variable& variable) {
  std::string field;
  if (!(variable.startColumn >= 1.0f && variable.startColumn <= 32767.0f)) {
    field = "startColumn";
  } else if (!(variable.width == 1.0f || variable.width == 2.0f || variable.width == 3.0f)) {
    field = "width";
  }
  if (field.empty()) return;
  text::RunTimeError(text::kErrIllegalFunctionCall,
                     {text::FileAction::kReading, file.name(), file.host_path(),
                      "record" + text::NumberText(record) + ", " + field});
}

// The six items of record `record`, checked as soon as they are read.
Variable ReadRecord(text::InputTextFile& file, int record) {
  Variable variable;
  variable.name = file.ReadTextItem();
  variable.startColumn = static_cast<float>(file.ReadNumberItem());
  variable.width = static_cast<float>(file.ReadNumberItem());
  variable.specialCode = file.ReadTextItem();
  variable.topCode = static_cast<float>(file.ReadNumberItem());
  variable.remark = file.ReadTextItem();
  CheckRecord(file, record, variable);
  return variable;
}

}  // namespace

void LoadVariableList(text::FileTable& files, const std::string& path, int count,
                      VariableList* list) {
  files.OpenInput(kVariableListFile, path);
  text::InputTextFile& file = files.Input(kVariableListFile);
  for (int k = 1; k <= count; ++k) (*list)[static_cast<std::size_t>(k)] = ReadRecord(file, k);
  files.CloseFile(kVariableListFile);
}

int CountVariableRecords(text::FileTable& files, const std::string& path, int limit) {
  files.OpenInput(kVariableListFile, path);
  text::InputTextFile& file = files.Input(kVariableListFile);
  int count = 0;
  // Blank lines after the last record are no record of their own.
  while (count <= limit && !file.OnlyBlanksLeft()) ReadRecord(file, ++count);
  files.CloseFile(kVariableListFile);
  return count;
}

}  // namespace workbench
