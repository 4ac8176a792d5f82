#include <string>
#include <string_view>

#include "text/console.h"
#include "text/file_table.h"
#include "text/number_text.h"
#include "workbench/pair_effects.h"
#include "workbench/command_interpreter.h"
#include "workbench/file_numbers.h"
#include "workbench/stages.h"

namespace workbench {

namespace {

// The collation names the summary in the root of drive e:, where the
// appending stages name it relative to the drive's current directory; with
// the drive's current directory at its root both are the same file.
constexpr const char* kSummaryRootName = "e:\\summe.txt";
constexpr const char* kCollatedName = "e:\\summzeil.lst";

constexpr const char* kSortCommand = "sort /r/+45<e:\\summzeil.lst>e:\\summsort.lst";
constexpr const char* kCopyCommand = "copy e:\\summsort.lst e:\\velk3.txt";

constexpr std::string_view kCorrelationPrefix = "r12, ";
// The correlation line's part from its 22nd character: the blank before the
// first coefficient, then the three coefficient fields.
constexpr std::size_t kCorrelationPartStart = 21;
constexpr std::size_t kCorrelationPartMin = 18;
constexpr std::size_t kHeaderPartLength = 36;

}  // namespace

void SummaryCollator(RunState& run) {
  text::FileTable& files = *run.files;

  files.OpenInput(kCollationInputFile, kSummaryRootName);
  float nonEmptyCount = 0.0f;
  {
    text::InputTextFile& in = files.Input(kCollationInputFile);
    while (!in.AtEnd()) {
      if (!in.ReadLine().empty()) nonEmptyCount = nonEmptyCount + 1.0f;
    }
  }
  files.CloseFile(kCollationInputFile);

  text::TextWriter& console = run.effects->Console();
  console.WriteItem(text::NumberPrintText(nonEmptyCount));
  console.EndLine();

  files.OpenInput(kCollationInputFile, kSummaryRootName);
  files.OpenReplacing(kCollatedFile, kCollatedName);
  text::InputTextFile& in = files.Input(kCollationInputFile);
  text::TextWriter& collated = files.Writer(kCollatedFile);
  std::string headerPart;
  // Every line is looked at, empty ones included, so lines after an empty
  // line are never left unexamined.
  while (!in.AtEnd()) {
    std::string line = in.ReadLine();
    if (line.empty()) continue;
    if (std::string_view(line).substr(0, kCorrelationPrefix.size()) == kCorrelationPrefix) {
      std::string correlationPart =
          line.size() > kCorrelationPartStart ? line.substr(kCorrelationPartStart) : std::string();
      // A cut-off correlation line is passed over; its header may still be
      // joined with a complete one that follows.
      if (correlationPart.size() >= kCorrelationPartMin) {
        collated.WriteItem(headerPart + correlationPart);
        collated.EndLine();
        headerPart.clear();
      }
    } else {
      headerPart = line.substr(0, kHeaderPartLength);
    }
  }
  files.CloseFile(kCollationInputFile);
  files.CloseFile(kCollatedFile);

  RunCommandLine(files, kSortCommand);
  RunCommandLine(files, kCopyCommand);
}

}  // namespace workbench
