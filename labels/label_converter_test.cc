/*
 * Runs RunLabelConverter as a whole against a FakePlatform, which supplies the typed answers and
 * records console and error output, while the files are real ones in a fresh temporary directory.
 * Expected console bytes are put together from CreateDialogue or PrintDialogue and then
 * ShownCreated or ShownPrinted for each record. Most tables drive a fixture derived from
 * LabelConverterTest; those for DerivedName and ParseCommandLine need no files. The fixture
 * changes the current directory of the process, so its tests cannot run in parallel threads of one
 * process.
 */
#include "labels/label_converter.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "labels/command_line.h"
#include "testing/fake_platform.h"

namespace labels {
namespace {

namespace fs = std::filesystem;

// `n` must not be negative: the cast would turn it into a huge length and the string constructor
// would throw.
std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The console bytes of the dialogue, built from the prompts, the "? " after
// them and the echo of each piped answer.
const std::string kMenu = ".lab-Datei erstellen (1), ausdrucken(2)? ";
// The hints are printed as lines of their own and so carry CR LF, unlike the prompts, after which
// the answer is echoed on the same line.
const std::string kCreateHint = ".txt direkt aus Velk3.bas mit DATA... kopieren\r\n";
const std::string kAskText = ".txt-Datei, die .lab werden soll? ";
const std::string kAskCount = "Anzahl der Labels? ";
const std::string kPrintHint = ".lab aus Basic verliert V (erstes Zeichen) in Pascal\r\n";
const std::string kAskLabels = ".lab-Datei, die .lst wird? ";

// The console up to the echo of the count, with menu answer 1. Failures after the count question
// are expected to start right behind this text.
std::string CreateDialogue(const std::string& txt, const std::string& count) {
  return kMenu + "1\r\n" + kCreateHint + kAskText + txt + "\r\n" + kAskCount + count + "\r\n";
}

// The menu answer is a parameter because print mode is not tied to one answer: the converter takes
// it for whatever is not 1.
std::string PrintDialogue(const std::string& menu, const std::string& lab) {
  return kMenu + menu + "\r\n" + kPrintHint + kAskLabels + lab + "\r\n";
}

// A converted record on the console: the empty item and the zone leave 14
// blanks, the 116 characters do not fit behind them and start a new line,
// and the 80-column wrap splits them into 80 and 36.
std::string ShownCreated(const std::string& record) {
  // EXPECT rather than ASSERT, since gtest's ASSERT macros need a function that returns void. A
  // record shorter than 80 would still make substr throw below.
  EXPECT_EQ(record.size(), 116u);
  return Blanks(14) + "\r\n" + record.substr(0, 80) + "\r\n" + record.substr(80) + "\r\n";
}

// A printed record starts at column 0, so only the wrap splits it.
std::string ShownPrinted(const std::string& record) {
  EXPECT_EQ(record.size(), 116u);
  return record.substr(0, 80) + "\r\n" + record.substr(80) + "\r\n";
}

// Fills up to the record length by bytes: "V2 Alter" has 8 and gets 108 blanks. The text must not
// be longer than 116.
std::string Padded(const std::string& text) { return text + Blanks(116 - static_cast<int>(text.size())); }

using Files = std::map<std::string, std::string>;

// The name is relative, so the file lands in the test's own directory. An existing file is
// replaced, and the destructor flushes the bytes before the program runs.
void Write(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary);
  out << bytes;
}

// A missing file reads as an empty string; tests that must tell the two apart compare Contents()
// instead.
std::string Read(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the program in a fresh directory, which is the current directory
// while the test runs, so typed names are plain relative names.
class LabelConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in this string, which then holds the name of the new directory.
    std::string pattern = (fs::temp_directory_path() / "quillon.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // Saved before the change, as TearDown has to go back there.
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
  }

  void TearDown() override {
    // Leave the directory before deleting it: a process whose current directory is gone cannot ask
    // for its path, which the next SetUp does.
    fs::current_path(old_cwd_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  int Run(std::vector<std::string> answers) {
    // Replaces the queue of answers. The console text is not reset here, so a test that compares
    // it calls Run once.
    platform_.answers = std::deque<std::string>(answers.begin(), answers.end());
    return RunLabelConverter(platform_);
  }

  // Everything in the directory: file contents, directories as "<dir>".
  Files Contents() const {
    Files files;
    // Lists one level, without descending. Symbolic links are followed, so a link to a file
    // appears with the bytes of its target.
    for (const auto& entry : fs::directory_iterator(dir_)) {
      std::string name = entry.path().filename().string();
      files[name] = entry.is_directory() ? "<dir>" : Read(entry.path().string());
    }
    return files;
  }

  // gtest builds a new fixture object for each test, so recorded output does not carry over from
  // one test to the next.
  testing_support::FakePlatform platform_;
  std::string dir_;
  fs::path old_cwd_;
};

// The label is 19 characters long. On the console 61 blanks fill the 80-column line and 36 more
// follow on the next; in the file the same 97 blanks stand in one piece, with no line end after
// the record.
TEST_F(LabelConverterTest, ConvertsOneLabelLineExactly) {
  Write("v.txt", "1000 DATA V12 Alter in Jahren\r\n");
  EXPECT_EQ(Run({"1", "v.txt", "1"}), 0);
  EXPECT_EQ(platform_.console, CreateDialogue("v.txt", "1") + Blanks(14) + "\r\n" +
                                   "V12 Alter in Jahren" + Blanks(61) + "\r\n" + Blanks(36) +
                                   "\r\n");
  EXPECT_EQ(Contents(), (Files{{"v.txt", "1000 DATA V12 Alter in Jahren\r\n"},
                               {"v.lab", "V12 Alter in Jahren" + Blanks(97)}}));
  EXPECT_EQ(platform_.errors, "");
}

// One input line without its line end, which the test adds, and the 116 bytes expected in the
// label file.
struct RecordCase {
  const char* what;
  std::string line;
  std::string record;
};

// gtest finds this by argument-dependent lookup and shows the short description instead of a byte
// dump of the struct.
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.what; }

class RecordFromLineTest : public LabelConverterTest,
                           public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecordFromLineTest, RecordStartsAtFirstCapitalV) {
  const RecordCase& c = GetParam();
  // A UTF-8 console must not transcode label bytes: they are data.
  platform_.utf8 = true;
  Write("t.txt", c.line + "\r\n");
  EXPECT_EQ(Run({"1", "t.txt", "1"}), 0) << c.what;
  EXPECT_EQ(Read("t.lab"), c.record) << c.what;
  // The same record is checked in the file and on the console, so a change of bytes on just one of
  // the two ways shows.
  EXPECT_EQ(platform_.console, CreateDialogue("t.txt", "1") + ShownCreated(c.record)) << c.what;
}

// With the V in front this is exactly 116 characters. In the case that appends "REST" the text
// from the V on has 120, and the last four are cut.
const std::string k115x(115, 'x');

// In "1000 DATA V12 Alter in Jahren" the V is at position 11, counted from 1, and the record is
// the line from there on. The word DATA contains no V, so it never stops the search early.
INSTANTIATE_TEST_SUITE_P(
    Lines, RecordFromLineTest,
    ::testing::Values(
        RecordCase{"text before the V is dropped", "1000 DATA V12 Alter in Jahren",
                   Padded("V12 Alter in Jahren")},
        RecordCase{"a lower-case v does not count", "20 DATA vorher v1, dann V2 Beruf",
                   Padded("V2 Beruf")},
        RecordCase{"the first of several capitals", "30 DATA V3 Vater Verdienst",
                   Padded("V3 Vater Verdienst")},
        RecordCase{"a V at the end of the line", "40 DATA V", "V" + Blanks(115)},
        RecordCase{"longer than a record: cut after 116", "50 DATA V" + k115x + "REST",
                   "V" + k115x},
        RecordCase{"exactly a record long", "V" + std::string(115, 'y'),
                   "V" + std::string(115, 'y')},
        RecordCase{"trailing blanks are part of the label", "60 DATA V6 Ende   ",
                   Padded("V6 Ende   ")},
        RecordCase{"code page bytes pass unchanged", "70 DATA V7 m\x84nnlich",
                   Padded("V7 m\x84nnlich")}));

// The five lines end in CR LF, LF, CR, CR LF and the end of the file. If a lone CR did not end a
// line, V3 and V4 would run together and the fifth read would fail.
TEST_F(LabelConverterTest, ReadsLinesWithEveryKindOfLineEnd) {
  const std::string text =
      "10 DATA V1 Geschlecht\r\n20 DATA V2 Alter\n30 DATA V3 Beruf\r"
      "40 DATA V4 Konfession\r\n50 DATA V5 Ende";
  Write("t.txt", text);
  EXPECT_EQ(Run({"1", "t.txt", "5"}), 0);
  const std::vector<std::string> records = {Padded("V1 Geschlecht"), Padded("V2 Alter"),
                                            Padded("V3 Beruf"), Padded("V4 Konfession"),
                                            Padded("V5 Ende")};
  // The two expectations differ: the console shows each record wrapped, while the file holds the
  // five records end to end, 580 bytes without separators.
  std::string shown, file;
  for (const auto& r : records) {
    shown += ShownCreated(r);
    file += r;
  }
  EXPECT_EQ(platform_.console, CreateDialogue("t.txt", "5") + shown);
  EXPECT_EQ(Read("t.lab"), file);
}

TEST_F(LabelConverterTest, ConvertsOnlyTheCountedLines) {
  // The third line has no V: reading it would end the run.
  Write("t.txt", "10 DATA V1 Geschlecht\r\n20 DATA V2 Alter\r\nohne\r\n");
  EXPECT_EQ(Run({"1", "t.txt", "2"}), 0);
  // Two records, 232 bytes: the count alone ends the loop, not the end of the text.
  EXPECT_EQ(Read("t.lab"), Padded("V1 Geschlecht") + Padded("V2 Alter"));
}

class NoLabelsTest : public LabelConverterTest,
                     public ::testing::WithParamInterface<const char*> {};

// The loop starts at n = 1 and runs while n <= count, so neither count enters it. The label file
// is opened before the loop and therefore exists, with no bytes in it.
TEST_P(NoLabelsTest, CreatesAnEmptyLabelFileWithoutReading) {
  // The text file is empty: any read would be past its end.
  Write("t.txt", "");
  EXPECT_EQ(Run({"1", "t.txt", GetParam()}), 0);
  EXPECT_EQ(platform_.console, CreateDialogue("t.txt", GetParam()));
  EXPECT_EQ(Contents(), (Files{{"t.txt", ""}, {"t.lab", ""}}));
}

// The parameter is the answer as typed, because the expected dialogue echoes it.
INSTANTIATE_TEST_SUITE_P(Counts, NoLabelsTest, ::testing::Values("0", "-3"));

// The label file is opened for records and not cut. One new record replaces bytes 0 to 115, and
// the B and C records and the four bytes of "tail" stay, 352 bytes in all.
TEST_F(LabelConverterTest, ExistingLongerLabelFileKeepsItsLaterRecords) {
  const std::string old = std::string(116, 'A') + std::string(116, 'B') + std::string(116, 'C') +
                          "tail";
  Write("t.lab", old);
  Write("t.txt", "10 DATA V1 neu\r\n");
  EXPECT_EQ(Run({"1", "t.txt", "1"}), 0);
  EXPECT_EQ(Read("t.lab"), Padded("V1 neu") + old.substr(116));
}

TEST_F(LabelConverterTest, RefusedAnswersAreAskedAgain) {
  Write("t.txt", "10 DATA V1 Geschlecht\r\n");
  // Three answers go to the menu, one to the file name and three to the count. 1.5 is refused at
  // both number questions just like letters are.
  EXPECT_EQ(Run({"1.5", "x", "1", "t.txt", "abc", "1.5", "1"}), 0);
  const std::string redo = "Redo from start\r\n";
  // A refused answer repeats its own question alone: the hint line and the file name question each
  // appear once.
  EXPECT_EQ(platform_.console,
            kMenu + "1.5\r\n" + redo + kMenu + "x\r\n" + redo + kMenu + "1\r\n" + kCreateHint +
                kAskText + "t.txt\r\n" + kAskCount + "abc\r\n" + redo + kAskCount + "1.5\r\n" +
                redo + kAskCount + "1\r\n" + ShownCreated(Padded("V1 Geschlecht")));
  EXPECT_EQ(Read("t.lab"), Padded("V1 Geschlecht"));
}

TEST_F(LabelConverterTest, PrintsLabelFileExactly) {
  // 13 characters and 103 blanks make one record.
  const std::string first = "V1 Geschlecht" + Blanks(103);
  const std::string second = "V2 Alter in Jahren, " + std::string(90, '=') + "Ende\x84\x94";
  // 20 + 90 + 4 + 2 bytes. The assertion guards this hand-counted sum, since a wrong length would
  // shift the record borders and make the later failures hard to read.
  ASSERT_EQ(second.size(), 116u);
  Write("t.lab", first + second);
  EXPECT_EQ(Run({"2", "t.lab"}), 0);
  // Both records are split after column 80: the first into 13 + 67 and 36 blanks, the second into
  // 20 + 60 and 30 + 6. The listing file is not wrapped and has one CR LF after each 116 bytes.
  EXPECT_EQ(platform_.console,
            PrintDialogue("2", "t.lab") + "V1 Geschlecht" + Blanks(67) + "\r\n" + Blanks(36) +
                "\r\n" + "V2 Alter in Jahren, " + std::string(60, '=') + "\r\n" +
                std::string(30, '=') + "Ende\x84\x94" + "\r\n");
  EXPECT_EQ(Contents(),
            (Files{{"t.lab", first + second}, {"t.lst", first + "\r\n" + second + "\r\n"}}));
}

// `exists` separates an empty label file from a missing one. `bytes` is also the content expected
// after the run, so it has to be empty for the missing file.
struct LengthCase {
  const char* what;
  bool exists;
  std::string bytes;
  int records;
};

void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.what; }

class PrintLengthTest : public LabelConverterTest,
                        public ::testing::WithParamInterface<LengthCase> {};

TEST_P(PrintLengthTest, PrintsWholeRecordsOnly) {
  const LengthCase& c = GetParam();
  if (c.exists) Write("t.lab", c.bytes);
  EXPECT_EQ(Run({"2", "t.lab"}), 0) << c.what;
  std::string shown = PrintDialogue("2", "t.lab");
  std::string listing;
  // Record n starts at byte n * 116. Bytes behind the last whole record appear in neither
  // expectation.
  for (int n = 0; n < c.records; ++n) {
    std::string record = c.bytes.substr(static_cast<std::size_t>(n) * 116, 116);
    shown += ShownPrinted(record);
    listing += record + "\r\n";
  }
  EXPECT_EQ(platform_.console, shown) << c.what;
  // The label file is read, never changed; a missing one is created empty.
  EXPECT_EQ(Contents(), (Files{{"t.lab", c.bytes}, {"t.lst", listing}})) << c.what;
}

const std::string kThreeRecords =
    std::string(116, 'A') + std::string(116, 'B') + std::string(116, 'C');

// The number of records is the length divided by 116 without the remainder: 350 gives 3 with 2
// bytes left over, 348 gives 3, and 100 gives 0.
INSTANTIATE_TEST_SUITE_P(
    Lengths, PrintLengthTest,
    ::testing::Values(LengthCase{"350 bytes: three records and a tail", true, kThreeRecords + "ZZ", 3},
                      LengthCase{"348 bytes: three records", true, kThreeRecords, 3},
                      LengthCase{"100 bytes: less than one record", true, std::string(100, 'Q'), 0},
                      LengthCase{"an empty file", true, "", 0},
                      LengthCase{"a missing file", false, "", 0}));

// The 1000 old bytes must be gone and 118 remain. This is the opposite of the label file in mode
// 1, whose later records survive.
TEST_F(LabelConverterTest, ListingIsWrittenAfresh) {
  Write("t.lab", std::string(116, 'A'));
  Write("t.lst", std::string(1000, 'q'));
  EXPECT_EQ(Run({"2", "t.lab"}), 0);
  EXPECT_EQ(Read("t.lst"), std::string(116, 'A') + "\r\n");
}

// `creates` tells which second question is expected: the text file's for creation, or the label
// file's for printing.
struct MenuCase {
  std::string answer;
  bool creates;
};

void PrintTo(const MenuCase& c, std::ostream* os) { *os << "[" << c.answer << "]"; }

class MenuTest : public LabelConverterTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuTest, OnlyOneSelectsCreation) {
  const MenuCase& c = GetParam();
  // Input ends at the second question, which shows the mode taken.
  EXPECT_EQ(Run({c.answer}), 255);
  std::string expected = kMenu + c.answer + "\r\n" +
                         (c.creates ? kCreateHint + kAskText : kPrintHint + kAskLabels);
  EXPECT_EQ(platform_.console, expected);
  EXPECT_NE(platform_.errors, "");
  // Neither mode may touch a file before it has a name, so the directory stays empty.
  EXPECT_EQ(Contents(), Files{});
}

// The answer is compared as a number, so a sign or blanks around 1 still select creation, while 11
// does not. An empty answer is accepted without being asked again and leads to printing.
INSTANTIATE_TEST_SUITE_P(Answers, MenuTest,
                         ::testing::Values(MenuCase{"1", true}, MenuCase{"+1", true},
                                           MenuCase{" 1 ", true}, MenuCase{"2", false},
                                           MenuCase{"0", false}, MenuCase{"7", false},
                                           MenuCase{"", false}, MenuCase{"-1", false},
                                           MenuCase{"11", false}));

// One failing run. An empty `named` skips the check for a file name in the report, and a null
// `setup` leaves the directory empty at the start.
struct ErrorCase {
  const char* what;
  // A function, not a list of files written at once: the table is built before any fixture exists,
  // and the files must be created after SetUp has entered the test directory.
  std::function<void()> setup;
  std::vector<std::string> answers;
  std::string dialogue;  // the console before the report
  int number;
  std::string named;     // the file the report must name
  Files after;           // the whole directory afterwards
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.what; }

class ErrorTest : public LabelConverterTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ErrorTest, EndsWithTheErrorReport) {
  const ErrorCase& c = GetParam();
  if (c.setup) c.setup();
  EXPECT_EQ(Run(c.answers), 255) << c.what;
  // The report shows at least two digits, so error 5 is expected as "Error 05 occurred" and 53 as
  // "Error 53 occurred".
  std::string head = c.number < 10 ? "Error 0" : "Error ";
  head += std::to_string(c.number) + " occurred";
  const std::string& console = platform_.console;
  // The 2 stands for the CR LF that separates the dialogue from the report. ASSERT is needed
  // because the substr below would throw on a console text shorter than this prefix.
  ASSERT_EQ(console.substr(0, c.dialogue.size() + 2 + head.size()), c.dialogue + "\r\n" + head)
      << c.what << "\n" << console;
  // One report line, ended by CR LF, and nothing after it.
  std::string rest = console.substr(c.dialogue.size() + 2 + head.size());
  ASSERT_GE(rest.size(), 2u) << c.what;
  EXPECT_EQ(rest.substr(rest.size() - 2), "\r\n") << c.what;
  // The first CR being the one in the closing CR LF proves that the report is a single line.
  EXPECT_EQ(rest.find('\r'), rest.size() - 2) << c.what;
  if (!c.named.empty()) {
    // With a blank on both sides the name must stand as a word of its own, so "t.lab" would not be
    // found inside a longer path.
    EXPECT_NE(rest.find(" " + c.named + " "), std::string::npos) << c.what << ": " << rest;
  }
  // The screen is not a terminal, so the report goes to stderr as well, as
  // a line of its own (a note may stand before it).
  EXPECT_NE(("\n" + platform_.errors).find("\n" + head), std::string::npos) << c.what;
  EXPECT_EQ(Contents(), c.after) << c.what;
}

const std::string kOneLine = "10 DATA V1 Geschlecht\r\n";
// What kOneLine converts to, also used as a ready label file in the print cases.
const std::string kFirstRecord = Padded("V1 Geschlecht");

// Error 53 is a text file that is not there, 5 a line without V, 62 a read past the end, and 75 a
// refused or impossible open. Records written before the failure stay, as do files already
// created: a missing v.lst is left behind empty because the record open precedes the comparison of
// names.
INSTANTIATE_TEST_SUITE_P(
    Failures, ErrorTest,
    ::testing::Values(
        ErrorCase{"missing text file: before the count question", nullptr,
                  {"1", "fehlt.txt", "3"},
                  kMenu + "1\r\n" + kCreateHint + kAskText + "fehlt.txt\r\n", 53, "fehlt.txt",
                  {}},
        ErrorCase{"a line without a capital V",
                  [] { Write("t.txt", kOneLine + "20 DATA ohne grosses v\r\n"); },
                  {"1", "t.txt", "2"},
                  CreateDialogue("t.txt", "2") + ShownCreated(kFirstRecord), 5, "",
                  {{"t.txt", kOneLine + "20 DATA ohne grosses v\r\n"}, {"t.lab", kFirstRecord}}},
        ErrorCase{"an empty line", [] { Write("t.txt", "\r\n"); }, {"1", "t.txt", "1"},
                  CreateDialogue("t.txt", "1"), 5, "", {{"t.txt", "\r\n"}, {"t.lab", ""}}},
        ErrorCase{"more labels than lines", [] { Write("t.txt", kOneLine); },
                  {"1", "t.txt", "3"},
                  CreateDialogue("t.txt", "3") + ShownCreated(kFirstRecord), 62, "t.txt",
                  {{"t.txt", kOneLine}, {"t.lab", kFirstRecord}}},
        ErrorCase{"a text file named like its label file", [] { Write("a.lab", kOneLine); },
                  {"1", "a.lab", "1"}, CreateDialogue("a.lab", "1"), 75, "a.lab",
                  {{"a.lab", kOneLine}}},
        ErrorCase{"a label file linked to the text file",
                  [] {
                    Write("h.txt", kOneLine);
                    // A hard link gives one file two names. The names differ, so the refusal rests
                    // on the platform's comparison of the files, and both names must still show
                    // the old text.
                    ASSERT_EQ(link("h.txt", "h.lab"), 0);
                  },
                  {"1", "h.txt", "1"}, CreateDialogue("h.txt", "1"), 75, "h.lab",
                  {{"h.txt", kOneLine}, {"h.lab", kOneLine}}},
        ErrorCase{"a text file found under another case is its own label file",
                  [] { Write("d.lab", kOneLine); }, {"1", "d.LAB", "1"},
                  CreateDialogue("d.LAB", "1"), 75, "d.lab", {{"d.lab", kOneLine}}},
        ErrorCase{"a directory where the label file goes",
                  [] {
                    Write("t.txt", kOneLine);
                    // Here the names belong to different files, so the same-file check lets them
                    // pass and the opening of the label file itself fails.
                    fs::create_directory("t.lab");
                  },
                  {"1", "t.txt", "1"}, CreateDialogue("t.txt", "1"), 75, "t.lab",
                  {{"t.txt", kOneLine}, {"t.lab", "<dir>"}}},
        ErrorCase{"a missing label file named like its listing", nullptr, {"2", "v.lst"},
                  PrintDialogue("2", "v.lst"), 75, "v.lst", {{"v.lst", ""}}},
        ErrorCase{"an existing label file named like its listing",
                  [] { Write("v.lst", kFirstRecord); }, {"2", "v.lst"},
                  PrintDialogue("2", "v.lst"), 75, "v.lst", {{"v.lst", kFirstRecord}}},
        ErrorCase{"a listing linked to the label file",
                  [] {
                    Write("s.lab", kFirstRecord);
                    // The link sits beside its target, so the relative target name resolves.
                    // Without the refusal, opening the listing would empty the label file through
                    // the link.
                    fs::create_symlink("s.lab", "s.lst");
                  },
                  {"2", "s.lab"}, PrintDialogue("2", "s.lab"), 75, "s.lst",
                  {{"s.lab", kFirstRecord}, {"s.lst", kFirstRecord}}},
        ErrorCase{"a label file in a missing directory", nullptr, {"2", "fehlt/t.lab"},
                  PrintDialogue("2", "fehlt/t.lab"), 75, "fehlt/t.lab", {}}));

// A file system that cannot tell two names apart by device and inode: the
// names alone must still stop the program from overwriting its input.
class NoInodePlatform : public testing_support::FakePlatform {
 public:
  // Switches off the last of the converter's three comparisons. What remains is the equality of
  // the typed names and of their host paths.
  bool SameFile(const std::string&, const std::string&) override { return false; }
};

// Like ErrorCase but without dialogue and error number, since each of these runs has to end with
// error 75.
struct SameNameCase {
  const char* what;
  std::function<void()> setup;
  std::vector<std::string> answers;
  Files after;
};

void PrintTo(const SameNameCase& c, std::ostream* os) { *os << c.what; }

class SameNameTest : public LabelConverterTest,
                     public ::testing::WithParamInterface<SameNameCase> {};

TEST_P(SameNameTest, NamesAloneAreRefused) {
  const SameNameCase& c = GetParam();
  if (c.setup) c.setup();
  // Run() always uses the fixture's platform_, so the test sets up its own platform and calls the
  // converter directly.
  NoInodePlatform platform;
  platform.answers = std::deque<std::string>(c.answers.begin(), c.answers.end());
  EXPECT_EQ(RunLabelConverter(platform), 255) << c.what;
  EXPECT_NE(platform.console.find("\r\nError 75 occurred"), std::string::npos) << c.what;
  EXPECT_EQ(Contents(), c.after) << c.what;
}

// The first and third cases match on the typed names. In the second, d.LAB and d.lab differ as
// typed, but the lookup has opened d.lab, so the host paths are equal. Linked files are left out
// because names cannot reveal them.
INSTANTIATE_TEST_SUITE_P(
    Names, SameNameTest,
    ::testing::Values(
        SameNameCase{"the typed text name is its label name", [] { Write("a.lab", kOneLine); },
                     {"1", "a.lab", "1"}, {{"a.lab", kOneLine}}},
        SameNameCase{"the text file found under another case has the label name",
                     [] { Write("d.lab", kOneLine); }, {"1", "d.LAB", "1"},
                     {{"d.lab", kOneLine}}},
        SameNameCase{"the typed label name is its listing name", nullptr, {"2", "v.lst"},
                     {{"v.lst", ""}}}));

// A typed name, the new extension without its dot, and the expected result.
struct NameCase {
  std::string typed;
  std::string extension;
  std::string derived;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.typed << " + " << c.extension; }

class DerivedNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(DerivedNameTest, CutsAtFirstDotOfLastComponent) {
  const NameCase& c = GetParam();
  EXPECT_EQ(DerivedName(c.typed, c.extension), c.derived);
}

// For "D:\\V1.0\\VAR.TXT" the last component starts behind the second backslash, so the dot in
// V1.0 is not considered and "VAR." is kept. "A.B.TXT" is cut at its first dot. With no dot the
// whole component goes, so "VAR" becomes "lab". "v.lst" with "lst" gives itself, the situation the
// same-file refusal exists for.
INSTANTIATE_TEST_SUITE_P(
    Names, DerivedNameTest,
    ::testing::Values(NameCase{"./v.txt", "lab", "./v.lab"},
                      NameCase{"D:\\LISTEN\\VAR.TXT", "lab", "D:\\LISTEN\\VAR.lab"},
                      NameCase{"D:\\V1.0\\VAR.TXT", "lab", "D:\\V1.0\\VAR.lab"},
                      NameCase{"x.d\\y", "lab", "x.d\\lab"},
                      NameCase{"A.B.TXT", "lab", "A.lab"},
                      NameCase{"VAR", "lab", "lab"},
                      NameCase{"dir/x", "lab", "dir/lab"},
                      NameCase{"dir.d/x", "lab", "dir.d/lab"},
                      NameCase{"a.b\\c.d/e.f.g", "lab", "a.b\\c.d/e.lab"},
                      NameCase{"x.", "lab", "x.lab"},
                      NameCase{".hidden", "lab", ".lab"},
                      NameCase{"", "lab", "lab"},
                      NameCase{"dir/", "lab", "dir/lab"},
                      NameCase{"v.lab", "lst", "v.lst"},
                      NameCase{"v.lst", "lst", "v.lst"},
                      NameCase{"/tmp/LABELS", "lst", "/tmp/lst"}));

// `problem` is the full message of a usage error and empty for the other actions.
struct ArgsCase {
  std::vector<std::string> args;
  CommandAction action;
  std::string problem;
};

void PrintTo(const ArgsCase& c, std::ostream* os) {
  // The brackets make an empty argument visible as [], distinct from having no arguments.
  for (const auto& a : c.args) *os << "[" << a << "]";
  if (c.args.empty()) *os << "no arguments";
}

class CommandLineTest : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(CommandLineTest, FirstArgumentDecides) {
  const ArgsCase& c = GetParam();
  text::OptionReading reading = ParseCommandLine(c.args);
  EXPECT_EQ(reading.action, c.action);
  EXPECT_EQ(reading.problem, c.problem);
}

// What follows a decisive argument is not looked at: "--help x" is still help, while "x --help"
// fails at x. An empty string is an argument like any other and is refused, whereas an empty list
// starts the program. A value attached to --help has its own message.
INSTANTIATE_TEST_SUITE_P(
    Args, CommandLineTest,
    ::testing::Values(ArgsCase{{}, CommandAction::kRun, ""},
                      ArgsCase{{"--help"}, CommandAction::kHelp, ""},
                      ArgsCase{{"--version"}, CommandAction::kVersion, ""},
                      ArgsCase{{"--help", "x"}, CommandAction::kHelp, ""},
                      ArgsCase{{"--version", "--bogus"}, CommandAction::kVersion, ""},
                      ArgsCase{{"x", "--help"}, CommandAction::kUsageError,
                               "unexpected argument 'x'"},
                      ArgsCase{{"--bogus", "--version"}, CommandAction::kUsageError,
                               "unknown option --bogus"},
                      ArgsCase{{"--data-dir", "d"}, CommandAction::kUsageError,
                               "unknown option --data-dir"},
                      ArgsCase{{"--help=1"}, CommandAction::kUsageError, "--help takes no value"},
                      ArgsCase{{"-h"}, CommandAction::kUsageError, "unknown option -h"},
                      ArgsCase{{""}, CommandAction::kUsageError, "unexpected argument ''"}));

}  // namespace
}  // namespace labels
