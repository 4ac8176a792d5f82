// Builds a run state whose console and pair listing are captured in memory,
// for tests that run one stage of a pass on hand-made tables.
#ifndef TESTING_STAGE_FIXTURE_H_
#define TESTING_STAGE_FIXTURE_H_

#include <stdio.h>
#include <stdlib.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "testing/fake_platform.h"
#include "text/console.h"
#include "text/drives.h"
#include "text/file_table.h"
#include "text/text_writer.h"
#include "workbench/file_numbers.h"
#include "workbench/pair_output.h"
#include "workbench/pass_state.h"
#include "workbench/run_state.h"

namespace testing_support {

// A fresh directory that both drives map to; removed with the fixture.
inline std::string MakeTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "wbtest.XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  return made ? std::string(made) : std::string(".");
}

struct StageFixture {
  std::string dir = MakeTempDir();
  FakePlatform platform;
  text::Console console{&platform};
  text::FileTable files{&platform, text::DriveMap(dir, dir)};
  text::StringSink listing;
  text::StringSink summary;
  workbench::RunState run;
  workbench::DirectEffects effects{run};

  StageFixture() {
    run.console = &console;
    run.files = &files;
    run.effects = &effects;
    files.AttachWriter(workbench::kListingFile, &listing, "e:TEST.LST");
    files.AttachWriter(workbench::kSummaryFile, &summary, "e:summe.txt");
  }

  // The carried tables as a test sets and reads them, untracked.
  float Map(int pass, int code) const {
    return run.carried.Read(workbench::CarriedTable::kRecodeMap, pass, code);
  }
  float ChangeCount(int pass) const {
    return std::bit_cast<float>(run.carried.EntryBits(workbench::CarriedState::CounterId(pass)));
  }
  void SetChangeCount(int pass, float value) {
    run.carried.SetEntryBits(workbench::CarriedState::CounterId(pass), std::bit_cast<std::uint32_t>(value));
  }

  ~StageFixture() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // Writes a file into the drive directory.
  void WriteFile(const std::string& name, const std::string& bytes) {
    FILE* f = fopen((dir + "/" + name).c_str(), "wb");
    if (f) {
      fwrite(bytes.data(), 1, bytes.size(), f);
      fclose(f);
    }
  }

  std::string Console() {
    console.Flush();
    return platform.console;
  }
};

}  // namespace testing_support

#endif  // TESTING_STAGE_FIXTURE_H_
