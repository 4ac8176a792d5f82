// Text file reading on arbitrary bytes (CR, LF, Ctrl-Z, NUL and all the
// rest): ReadLine, ReadTextItem, ReadNumberItem and AtEnd, called in an
// order the input chooses and compared with a model of the file rules:
//   - a line ends at CR LF, a lone CR or a lone LF; the last line may lack
//     its end; a Ctrl-Z ends the data;
//   - a text item skips leading blanks (not line ends), is quoted or runs to
//     "," or a line end, and loses its trailing blanks; after a closing quote
//     the rest up to "," or the line end is dropped;
//   - a number item skips blanks, tabs and line ends, its text runs to a
//     blank, "," or line end and is read as a whole number;
//   - after an item blanks are skipped and one "," or one line end is taken;
//   - reading with no data left is error 62, a number too large error 6.
//
// Input: byte 0 is the number of operation bytes that follow (at most 64),
// each choosing one call; the rest is the file.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/text_model.h"
#include "text/answers.h"
#include "text/run_time_error.h"
#include "text/text_file.h"

namespace {

using fuzz_model::FileModel;

const char kName[] = "d:FUZZ";
const char kHost[] = "data/FUZZ";

void ExpectPastEnd(const text::RunTimeFailure& failure, int number, std::string_view bytes) {
  if (failure.number != number) fuzz_support::Fail("read failed with the wrong error", bytes);
  if (failure.where.name != kName || failure.where.host_path != kHost ||
      failure.where.action != text::FileAction::kReading) {
    fuzz_support::Fail("read error does not name the file", bytes);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::size_t op_count = data[0] % 65;
  if (op_count > size - 1) op_count = size - 1;
  const std::uint8_t* ops = data + 1;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1 + op_count, size - 1 - op_count);

  // Whole file line by line.
  {
    text::InputTextFile file(std::string(bytes), kName, kHost);
    std::vector<std::string> want = fuzz_model::SplitLines(bytes);
    std::size_t n = 0;
    while (!file.AtEnd()) {
      if (n >= want.size()) fuzz_support::Fail("more lines than the file holds", bytes);
      std::string line = file.ReadLine();
      if (line != want[n]) fuzz_support::Fail("line differs from the line rules", bytes);
      ++n;
    }
    if (n != want.size()) fuzz_support::Fail("fewer lines than the file holds", bytes);
    try {
      file.ReadLine();
      fuzz_support::Fail("a line was read past the end", bytes);
    } catch (const text::RunTimeFailure& failure) {
      ExpectPastEnd(failure, text::kErrInputPastEnd, bytes);
    }
  }

  // Mixed calls against the model.
  text::InputTextFile file(std::string(bytes), kName, kHost);
  FileModel model(bytes);
  for (std::size_t k = 0; k < op_count; ++k) {
    if (file.AtEnd() != model.AtEnd()) fuzz_support::Fail("AtEnd differs from the model", bytes);
    switch (ops[k] % 4) {
      case 0: {
        std::string want;
        bool ok = model.ReadLine(&want);
        try {
          std::string got = file.ReadLine();
          if (!ok) fuzz_support::Fail("ReadLine read past the end", bytes);
          if (got != want) fuzz_support::Fail("ReadLine differs from the model", bytes);
        } catch (const text::RunTimeFailure& failure) {
          if (ok) fuzz_support::Fail("ReadLine failed with data left", bytes);
          ExpectPastEnd(failure, text::kErrInputPastEnd, bytes);
          return 0;
        }
        break;
      }
      case 1: {
        std::string want;
        bool ok = model.ReadText(&want);
        try {
          std::string got = file.ReadTextItem();
          if (!ok) fuzz_support::Fail("ReadTextItem read past the end", bytes);
          if (got != want) fuzz_support::Fail("ReadTextItem differs from the model", bytes);
        } catch (const text::RunTimeFailure& failure) {
          if (ok) fuzz_support::Fail("ReadTextItem failed with data left", bytes);
          ExpectPastEnd(failure, text::kErrInputPastEnd, bytes);
          return 0;
        }
        break;
      }
      case 2: {
        std::int32_t want = 0;
        int error = model.ReadNumber(&want);
        try {
          std::int32_t got = file.ReadNumberItem();
          if (error != 0) fuzz_support::Fail("ReadNumberItem should have failed", bytes);
          if (got != want) fuzz_support::Fail("ReadNumberItem differs from the model", bytes);
        } catch (const text::RunTimeFailure& failure) {
          if (error == 0) fuzz_support::Fail("ReadNumberItem failed on a readable item", bytes);
          ExpectPastEnd(failure, error, bytes);
          return 0;
        }
        break;
      }
      default:
        break;  // AtEnd alone, compared at the top of the loop
    }
  }
  return 0;
}
