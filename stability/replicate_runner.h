// Runs the shell lines of a study's plan, up to `jobs` at once, and says
// how each ended. Each line is one process, so the replicates share no
// memory and the machine's cores take them as they come.
#ifndef STABILITY_REPLICATE_RUNNER_H_
#define STABILITY_REPLICATE_RUNNER_H_

#include <functional>
#include <string>
#include <vector>

namespace stability {

struct LineEnd {
  bool started = false;  // the shell could be started
  int exitCode = -1;     // its exit code, or -1
  int signal = 0;        // the signal that ended it, or 0
};

// Called after each line that ends, with the lines ended so far; the one
// place a progress display hooks in.
using ProgressHook = std::function<void(int ended, int total)>;

// Runs every line with /bin/sh -c, at most `jobs` at a time, in the order
// given as places free up; returns how each ended, in the same order.
std::vector<LineEnd> RunLines(const std::vector<std::string>& lines, int jobs,
                              const ProgressHook& progress);

}  // namespace stability

#endif  // STABILITY_REPLICATE_RUNNER_H_
