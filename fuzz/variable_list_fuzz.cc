// The variable list loader on arbitrary list files. Each record is six
// items (name, startColumn, width, specialCode, topCode, remark); a record
// is checked as soon as its items are read: a start column outside 1..32767
// (named first) or a width other than 1, 2 or 3 is error 5 naming the
// record and the field; a record cut short is error 62; a number too large
// error 6. The outcome is compared with a model built on the item rules.
//
// The record count behind "--variables all" must be exactly the number of
// records the loader reads before only blank lines are left: loading that
// many succeeds and one more fails with error 62; a count that fails fails
// as the loader does on the same records.
//
// Input: byte 0 is M (0 to 63); the rest is the list file, served from
// memory so that the loader sees exactly these bytes.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "fuzz/text_model.h"
#include "text/drives.h"
#include "text/file_table.h"
#include "text/number_text.h"
#include "text/run_time_error.h"
#include "workbench/variable_list.h"

namespace {

constexpr const char* kListName = "d:VARS.TXT";
constexpr const char* kListHost = "data/VARS.TXT";

class MemoryPlatform : public testing_support::FakePlatform {
 public:
  std::string bytes;
  text::IoStatus ReadWholeFile(const std::string& path, std::string* out) override {
    if (path != kListHost) return {false, 2};
    *out = bytes;
    return {};
  }
  bool Exists(const std::string& path) override { return path == kListHost; }
  bool IsDirectory(const std::string&) override { return false; }
  bool ListDirectory(const std::string&, std::string*) override { return false; }
};

struct Outcome {
  int error = 0;  // 0: loaded
  std::string detail;
};

Outcome Model(std::string_view bytes, int count, workbench::VariableList* list) {
  fuzz_model::FileModel file(bytes);
  for (int k = 1; k <= count; ++k) {
    workbench::Variable& variable = (*list)[static_cast<std::size_t>(k)];
    std::int32_t n = 0;
    int e;
    if (!file.ReadText(&variable.name)) return {62, ""};
    if ((e = file.ReadNumber(&n)) != 0) return {e, ""};
    variable.startColumn = static_cast<float>(n);
    if ((e = file.ReadNumber(&n)) != 0) return {e, ""};
    variable.width = static_cast<float>(n);
    if (!file.ReadText(&variable.specialCode)) return {62, ""};
    if ((e = file.ReadNumber(&n)) != 0) return {e, ""};
    variable.topCode = static_cast<float>(n);
    if (!file.ReadText(&variable.remark)) return {62, ""};
    const std::string record = "record" + text::NumberText(k) + ", ";
    if (!(variable.startColumn >= 1.0f && variable.startColumn <= 32767.0f)) {
      return {5, record + "startColumn"};
    }
    if (!(variable.width == 1.0f || variable.width == 2.0f || variable.width == 3.0f)) {
      return {5, record + "width"};
    }
  }
  return {};
}

bool SameVariable(const workbench::Variable& a, const workbench::Variable& b) {
  return a.name == b.name && a.startColumn == b.startColumn && a.width == b.width &&
         a.specialCode == b.specialCode && a.topCode == b.topCode && a.remark == b.remark;
}

void CheckRecordCount(std::string_view bytes) {
  constexpr int kLimit = 63;
  MemoryPlatform platform;
  platform.bytes = std::string(bytes);
  text::FileTable files(&platform, text::DriveMap("data", "out"));
  int counted = -1;
  int error = 0;
  try {
    counted = workbench::CountVariableRecords(files, kListName, kLimit);
  } catch (const text::RunTimeFailure& failure) {
    error = failure.number;
  }
  workbench::VariableList list(kLimit + 2);
  if (error != 0) {
    if (Model(bytes, kLimit + 1, &list).error != error) {
      fuzz_support::Fail("record count fails otherwise than the load", bytes);
    }
    return;
  }
  if (counted > kLimit) return;
  if (Model(bytes, counted, &list).error != 0) {
    fuzz_support::Fail("the counted records do not load", bytes);
  }
  if (Model(bytes, counted + 1, &list).error != 62) {
    fuzz_support::Fail("one record more than counted would load", bytes);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int count = data[0] % 64;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  workbench::VariableList want(static_cast<std::size_t>(count) + 1);
  Outcome expected = Model(bytes, count, &want);

  MemoryPlatform platform;
  platform.bytes = std::string(bytes);
  text::FileTable files(&platform, text::DriveMap("data", "out"));
  workbench::VariableList got(static_cast<std::size_t>(count) + 1);
  Outcome actual;
  try {
    workbench::LoadVariableList(files, kListName, count, &got);
  } catch (const text::RunTimeFailure& failure) {
    actual.error = failure.number;
    actual.detail = failure.where.detail;
    if (failure.where.name != kListName || failure.where.host_path != kListHost) {
      fuzz_support::Fail("list error does not name the list file", bytes);
    }
  }
  if (actual.error != expected.error) {
    fuzz_support::Fail("list outcome differs from the record rules", bytes);
  }
  if (actual.error == 5 && actual.detail != expected.detail) {
    fuzz_support::Fail("error 5 names another record or field", bytes);
  }
  if (actual.error == 0) {
    if (files.IsOpen(1)) fuzz_support::Fail("list file left open after loading");
    if (!got[0].name.empty() || got[0].width != 0.0f) fuzz_support::Fail("entry 0 was filled");
    for (int k = 1; k <= count; ++k) {
      if (!SameVariable(got[static_cast<std::size_t>(k)], want[static_cast<std::size_t>(k)])) {
        fuzz_support::Fail("loaded record differs from the item rules", bytes);
      }
    }
  }
  CheckRecordCount(bytes);
  return 0;
}
