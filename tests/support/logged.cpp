/*
 * Turns the text of the log file back into separate messages by testing each line against the
 * fixed layout of a time stamp.
 */
#include "support/logged.h"

#include <cctype>

#include "storage/log.h"
#include "storage/paths.h"
#include "support/temp_dir.h"

namespace TestSupport {
namespace {

// Whether a line starts with a time stamp such as "2024-05-01T08:30:00Z ".
bool stamped(const std::string& line) {
  // A 'd' stands for a digit and other characters must match exactly. The shape has 21 characters,
  // the same 21 that loggedMessages cuts off, so change both together.
  const std::string shape = "dddd-dd-ddTdd:dd:ddZ ";
  if (line.size() < shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i)
    if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != shape[i]) return false;
  return true;
}

}  // namespace

std::vector<std::string> loggedMessages() {
  Log::flush();
  const std::string text = readFile(Paths::log());
  std::vector<std::string> messages;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A last line without a newline ends with the text; the step past it then ends the loop.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    // Lines ahead of the first stamped one have no message to join and are dropped.
    if (stamped(line))
      messages.push_back(line.substr(21));
    else if (!messages.empty())
      messages.back() += "\n" + line;
    at = end + 1;
  }
  return messages;
}

}  // namespace TestSupport
