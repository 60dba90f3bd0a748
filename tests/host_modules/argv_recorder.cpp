// Stands in for `tandrel`: writes its arguments, each followed by a NUL byte, to the file named
// by TANDREL_RECORD. The file appears whole (written beside it, then renamed).
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  const char* record = std::getenv("TANDREL_RECORD");
  if (record == nullptr) return 2;
  const std::string partial = std::string(record) + ".partial";
  FILE* out = std::fopen(partial.c_str(), "wb");
  if (out == nullptr) return 1;
  for (int i = 0; i < argc; ++i) std::fwrite(argv[i], 1, std::char_traits<char>::length(argv[i]) + 1, out);
  if (std::fclose(out) != 0) return 1;
  return std::rename(partial.c_str(), record) == 0 ? 0 : 1;
}
