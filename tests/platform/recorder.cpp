// A stand-in application for the platform tests: records how it was started into the file named
// by TDL_RECORDER_OUT, as NUL-terminated fields: program name, working directory, pid, parent pid,
// session id, standard input (read only when TDL_RECORDER_STDIN is set), then each argument.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  const char* out = std::getenv("TDL_RECORDER_OUT");
  if (out == nullptr) return 2;

  std::string input;
  if (std::getenv("TDL_RECORDER_STDIN") != nullptr)
    input.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());

  std::string record;
  auto field = [&record](const std::string& value) {
    record += value;
    record += '\0';
  };
  field(std::filesystem::path(argv[0]).filename().string());
  field(std::filesystem::current_path().string());
  field(std::to_string(getpid()));
  field(std::to_string(getppid()));
  field(std::to_string(getsid(0)));
  field(input);
  for (int i = 1; i < argc; ++i) field(argv[i]);

  // Written aside and renamed, so a test that polls for the file never sees half of it.
  const std::string part = std::string(out) + ".part" + std::to_string(getpid());
  {
    std::ofstream file(part, std::ios::binary);
    file << record;
    if (!file) return 3;
  }
  std::filesystem::rename(part, out);
  return std::getenv("TDL_RECORDER_FAIL") != nullptr ? 1 : 0;
}
