// Names with drive letters: d: is the data directory, e: the output
// directory. Other names are host paths as typed.
#ifndef TEXT_DRIVES_H_
#define TEXT_DRIVES_H_

#include <string>
#include <string_view>

namespace text {

class Platform;

class DriveMap {
 public:
  // `map_drives` false: every name is a host path (quillon).
  DriveMap(std::string data_dir, std::string out_dir, bool map_drives = true)
      : data_dir_(std::move(data_dir)), out_dir_(std::move(out_dir)), map_drives_(map_drives) {}

  // "e:name" and "e:\name" both name OUT/name; "\" separates directories in
  // a mapped name.
  std::string HostPath(std::string_view name) const;

 private:
  std::string data_dir_;
  std::string out_dir_;
  bool map_drives_;
};

// For input: when `path` does not exist, a unique case-insensitive match of
// its last component in the same directory; else `path` unchanged.
std::string ResolveForInput(Platform& platform, const std::string& path);

}  // namespace text

#endif  // TEXT_DRIVES_H_
