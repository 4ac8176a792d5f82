// The two command lines that end a complete run, carried out in-process: a
// descending sort of a text file by the text from a fixed column, and a byte
// copy. No shell is started and nothing is printed.
#ifndef WORKBENCH_COMMAND_INTERPRETER_H_
#define WORKBENCH_COMMAND_INTERPRETER_H_

#include <string_view>

namespace text {
class FileTable;
}

namespace workbench {

// Carries out one command line of either form
//   sort [/r][/+N]<IN>OUT   (lines ordered by their text from column N)
//   copy A B
// with every name mapped through `files`. The output replaces its file only
// once it is complete, so an interrupted command leaves the old one. Read and
// write failures end the program like any other file operation; any other
// command line is an illegal function call.
void RunCommandLine(text::FileTable& files, std::string_view commandLine);

}  // namespace workbench

#endif  // WORKBENCH_COMMAND_INTERPRETER_H_
