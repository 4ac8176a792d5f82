// The three ways merovant-stability works: run a study (plan, run every
// line, collect), only plan it, or only collect it.
#ifndef STABILITY_STUDY_H_
#define STABILITY_STUDY_H_

#include <string>

#include "stability/stability_options.h"

namespace text {
class Platform;
}

namespace stability {

// `selfPath` is this program's own path (for the merovant beside it),
// `cwd` the directory relative paths are taken from. Returns the exit code.
int RunStudy(text::Platform& platform, const StabilityOptions& options, const std::string& cwd,
             const std::string& selfPath);
int PlanOnly(text::Platform& platform, const StabilityOptions& options, const std::string& cwd,
             const std::string& selfPath);
int CollectOnly(text::Platform& platform, const StabilityOptions& options,
                const std::string& cwd);

}  // namespace stability

#endif  // STABILITY_STUDY_H_
