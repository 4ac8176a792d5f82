/*
 * Keeps up to `jobs` shell children running and records how each ended. RunLines starts lines
 * until the places are full, waits for a child, files its result under the line's index through
 * the pid map, then fills the free place.
 */
#include "stability/replicate_runner.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <map>

extern char** environ;

namespace stability {

namespace {

// Starts `line`; the pid, or -1.
pid_t StartLine(const std::string& line) {
  std::string shell = "/bin/sh", flag = "-c", command = line;
  char* argv[] = {shell.data(), flag.data(), command.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) != 0) return -1;
  return pid;
}

}  // namespace

std::vector<LineEnd> RunLines(const std::vector<std::string>& lines, int jobs,
                              const ProgressHook& progress) {
  std::vector<LineEnd> ends(lines.size());
  std::map<pid_t, std::size_t> running;
  std::size_t next = 0;
  int ended = 0;
  const auto total = static_cast<int>(lines.size());
  while (next < lines.size() || !running.empty()) {
    // A job count below 1 is taken as 1; otherwise no line would start and the outer loop would
    // never end.
    while (next < lines.size() && static_cast<int>(running.size()) < std::max(jobs, 1)) {
      const pid_t pid = StartLine(lines[next]);
      // A line that cannot be started counts as ended at once, and its LineEnd keeps the defaults.
      if (pid < 0) {
        ++ended;
        if (progress) progress(ended, total);
      } else {
        ends[next].started = true;
        running[pid] = next;
      }
      ++next;
    }
    if (running.empty()) continue;
    int status = 0;
    // This takes any child of the process, so a pid missing from the map is passed over below.
    const pid_t pid = waitpid(-1, &status, 0);
    if (pid < 0) {
      if (errno == EINTR) continue;
      break;  // no child left to wait for: none of ours is running
    }
    auto it = running.find(pid);
    if (it == running.end()) continue;
    LineEnd& end = ends[it->second];
    if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    running.erase(it);
    ++ended;
    if (progress) progress(ended, total);
  }
  return ends;
}

}  // namespace stability
