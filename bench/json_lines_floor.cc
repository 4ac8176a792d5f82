// The yardstick of merovant-report's reading: a results file read in
// chunks, split into lines, and every line parsed by the same JSON library
// with the same number types, nothing else. Prints the records read.
//   json_lines_floor RESULTS
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

using Json = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t,
                                  std::uint64_t, float>;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: json_lines_floor RESULTS\n");
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "rb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::string buffer;
  std::size_t at = 0;
  std::int64_t records = 0;
  std::size_t objects = 0;
  for (;;) {
    const std::size_t stop = buffer.find('\n', at);
    if (stop == std::string::npos) {
      buffer.erase(0, at);
      at = 0;
      const std::size_t had = buffer.size();
      buffer.resize(had + (1 << 20));
      const std::size_t got = std::fread(buffer.data() + had, 1, 1 << 20, file);
      buffer.resize(had + got);
      if (got == 0) break;
      continue;
    }
    Json record = Json::parse(buffer.begin() + static_cast<std::ptrdiff_t>(at),
                              buffer.begin() + static_cast<std::ptrdiff_t>(stop), nullptr, false);
    objects += record.is_object() ? record.size() : 0;
    ++records;
    at = stop + 1;
  }
  std::fclose(file);
  std::printf("%lld records, %zu keys\n", static_cast<long long>(records), objects);
  return 0;
}
