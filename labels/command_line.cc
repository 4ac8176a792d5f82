/*
 * Handles the quillon command line by giving text::ReadOptions an empty option list, and supplies
 * the program's texts.
 */
#include "labels/command_line.h"

namespace labels {

namespace {

// Shared by Texts and UsageText, so the synopsis is the same in both.
const char kSynopsis[] =
    "Usage: quillon\n"
    "       quillon --help | --version\n";

}  // namespace

text::OptionReading ParseCommandLine(const std::vector<std::string>& args) {
  return text::ReadOptions(args, {});
}

text::ProgramTexts Texts() { return {"quillon", kSynopsis, "what it does"}; }

std::string UsageText() {
  return std::string(kSynopsis) +
         "\n"
         "Turns a text list of variable labels into a file of 116-byte label records,\n"
         "or prints such a file as a listing. The answers are asked on standard input;\n"
         "file names are used as typed.\n";
}

}  // namespace labels
