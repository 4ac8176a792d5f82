#include "labels/label_converter.h"

#include <cstdint>
#include <string>

#include "text/answers.h"
#include "text/console.h"
#include "text/drives.h"
#include "text/file_table.h"
#include "text/program_body.h"
#include "text/run_time_error.h"
#include "text/text_ops.h"
#include "text/text_writer.h"

namespace labels {

namespace {

constexpr char kAskMenu[] = ".lab-Datei erstellen (1), ausdrucken(2)";
constexpr char kCreateHint[] = ".txt direkt aus Velk3.bas mit DATA... kopieren";
constexpr char kAskTextFile[] = ".txt-Datei, die .lab werden soll";
constexpr char kAskCount[] = "Anzahl der Labels";
constexpr char kPrintHint[] = ".lab aus Basic verliert V (erstes Zeichen) in Pascal";
constexpr char kAskLabelFile[] = ".lab-Datei, die .lst wird";

// Mode 1 reads the text under 1 and writes the records under 2; mode 2
// reads the records under 1 and writes the listing under 2.
constexpr int kFirstFile = 1;
constexpr int kSecondFile = 2;

// True when writing `output` would overwrite the file that `input` names:
// the same name, the same host path, or the same file under another name.
bool SameFile(text::FileTable& files, std::string_view input, const std::string& input_host,
              std::string_view output) {
  if (input == output) return true;
  std::string output_host = files.HostPath(output);
  if (input_host == output_host) return true;
  return files.platform().SameFile(input_host, output_host);
}

[[noreturn]] void RefuseSameFile(text::FileTable& files, std::string_view input,
                                 std::string_view output) {
  text::RunTimeError(text::kErrPathFileAccess,
                     {text::FileAction::kOpening, std::string(output), files.HostPath(output),
                      "same file as " + std::string(input)});
}

void CreateLabelFile(text::Console& console, text::FileTable& files) {
  text::TextWriter& out = console.writer();
  out.WriteLiteral(kCreateHint);
  out.EndLine();
  std::string txtFileName = text::AskText(console, kAskTextFile);
  files.OpenInput(kFirstFile, txtFileName);
  float labelCount = text::AskReal(console, kAskCount);
  std::string labFileName = DerivedName(txtFileName, "lab");
  // The input was opened through the case-insensitive lookup, so compare
  // against the file actually being read.
  if (SameFile(files, txtFileName, files.Input(kFirstFile).host_path(), labFileName)) {
    RefuseSameFile(files, txtFileName, labFileName);
  }
  files.OpenRecord(kSecondFile, labFileName, kRecordLength);

  text::InputTextFile& labelText = files.Input(kFirstFile);
  text::RecordFile& labelFile = files.Record(kSecondFile);
  for (std::int64_t n = 1; static_cast<float>(n) <= labelCount; ++n) {
    std::string line = labelText.ReadLine();
    // A line without a capital V leaves the position at 0, which Mid
    // refuses: the conversion stops there.
    int position = text::Find(1, line, "V");
    std::string record = text::FitToWidth(text::Mid(line, position), kRecordLength);
    out.WriteItem("");
    out.NextZone();
    out.WriteItem(record);
    out.EndLine();
    labelFile.PutNext(record);
  }
}

void PrintLabelFile(text::Console& console, text::FileTable& files) {
  text::TextWriter& out = console.writer();
  out.WriteLiteral(kPrintHint);
  out.EndLine();
  std::string labFileName = text::AskText(console, kAskLabelFile);
  std::string lstFileName = DerivedName(labFileName, "lst");
  // The record open comes first and creates a missing label file, so the
  // comparison below always sees an existing file. That has always been how
  // the file is opened; a mistyped name should not pass unnoticed, though.
  bool labFileExisted = files.platform().Exists(files.HostPath(labFileName));
  files.OpenRecord(kFirstFile, labFileName, kRecordLength);
  if (!labFileExisted) {
    files.platform().ErrorWrite("quillon: " + labFileName +
                                " did not exist and was created empty\n");
  }
  if (SameFile(files, labFileName, files.HostPath(labFileName), lstFileName)) {
    RefuseSameFile(files, labFileName, lstFileName);
  }
  files.OpenOutput(kSecondFile, lstFileName);

  text::RecordFile& labelFile = files.Record(kFirstFile);
  text::TextWriter& listing = files.Writer(kSecondFile);
  // A trailing piece shorter than a record is never printed.
  std::int64_t recordCount = labelFile.Length() / kRecordLength;
  for (std::int64_t n = 1; n <= recordCount; ++n) {
    std::string record = labelFile.Get(n);
    out.WriteItem(record);
    out.EndLine();
    listing.WriteItem(record);
    listing.EndLine();
  }
}

}  // namespace

std::string DerivedName(std::string_view typed, std::string_view extension) {
  std::size_t separator = typed.find_last_of("/\\");
  std::size_t component = separator == std::string_view::npos ? 0 : separator + 1;
  std::size_t dot = typed.find('.', component);
  std::size_t keep = dot == std::string_view::npos ? component : dot + 1;
  std::string name(typed.substr(0, keep));
  name += extension;
  return name;
}

int RunLabelConverter(text::Platform& platform) {
  text::Console console(&platform);
  // Names are host paths exactly as typed; no drive letters are mapped.
  text::FileTable files(&platform, text::DriveMap(".", ".", /*map_drives=*/false));
  return text::RunProgramBody(console, files, [&] {
    float menuChoice = text::AskReal(console, kAskMenu);
    if (menuChoice == 1.0f) {
      CreateLabelFile(console, files);
    } else {
      PrintLabelFile(console, files);
    }
  });
}

}  // namespace labels
