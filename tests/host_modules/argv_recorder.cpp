// Stands in for `tandrel`: writes its arguments, each followed by a NUL byte, to the file named
// by TANDREL_RECORD, and when given `--paths-from -` its standard input to TANDREL_RECORD.input
// first. The record appears whole (written beside it, then renamed).
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool save(const std::string& file, const std::string& bytes) {
  const std::string partial = file + ".partial";
  FILE* out = std::fopen(partial.c_str(), "wb");
  if (out == nullptr) return false;
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  return std::fclose(out) == 0 && std::rename(partial.c_str(), file.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* record = std::getenv("TANDREL_RECORD");
  if (record == nullptr) return 2;
  std::string arguments;
  bool readsInput = false;
  for (int i = 0; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--paths-from" && i + 1 < argc && std::string(argv[i + 1]) == "-") readsInput = true;
    arguments += argument;
    arguments += '\0';
  }
  if (readsInput) {
    std::string input;
    char buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) input.append(buffer, got);
    if (!save(std::string(record) + ".input", input)) return 1;
  }
  return save(record, arguments) ? 0 : 1;
}
