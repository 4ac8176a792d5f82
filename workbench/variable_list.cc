#include "workbench/variable_list.h"

#include "text/file_table.h"
#include "text/number_text.h"
#include "text/run_time_error.h"
#include "workbench/file_numbers.h"
#include "workbench/run_state.h"

namespace workbench {

namespace {

// A width other than 1..3 or a start column outside 1..32767 would leave a
// variable without a place in the pass tables; such a list is refused
// before any pair is examined.
void CheckRecord(const text::InputTextFile& file, int record, const VariableSpec& spec) {
  std::string field;
  if (!(spec.startColumn >= 1.0f && spec.startColumn <= 32767.0f)) {
    field = "startColumn";
  } else if (!(spec.width == 1.0f || spec.width == 2.0f || spec.width == 3.0f)) {
    field = "width";
  }
  if (field.empty()) return;
  text::RunTimeError(text::kErrIllegalFunctionCall,
                     {text::FileAction::kReading, file.name(), file.host_path(),
                      "record" + text::NumberText(record) + ", " + field});
}

}  // namespace

void LoadVariableList(text::FileTable& files, const std::string& path, int count,
                      VariableList* list) {
  files.OpenInput(kVariableListFile, path);
  text::InputTextFile& file = files.Input(kVariableListFile);
  for (int k = 1; k <= count; ++k) {
    VariableSpec& spec = (*list)[static_cast<std::size_t>(k)];
    spec.name = file.ReadTextItem();
    spec.startColumn = static_cast<float>(file.ReadNumberItem());
    spec.width = static_cast<float>(file.ReadNumberItem());
    spec.specialCode = file.ReadTextItem();
    spec.topCode = static_cast<float>(file.ReadNumberItem());
    spec.remark = file.ReadTextItem();
    CheckRecord(file, k, spec);
  }
  files.CloseFile(kVariableListFile);
}

}  // namespace workbench
