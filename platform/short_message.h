#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// A message as a notification or a terminal shows it: its first ten lines, each cut after 300
// characters with "…"; of a longer one, the first nine and a line saying how many more were left
// out. A batch's problems are one line per item; thousands of them make a text no notification
// shows whole and a program argument the kernel refuses (E2BIG past 128 KiB). A shortened
// message is at most ten lines, so it stays as it is when shortened again.
std::string shortMessage(const std::string& message);

// The lines of a message given a part at a time, of which only those shortMessage shows are kept:
// a batch of thousands of problems is told without ever holding them all.
class ShortLines {
 public:
  // Adds `text` as one line, or as several when it holds line breaks.
  void add(std::string_view text);
  size_t count() const { return count_; }
  // What shortMessage shows of all the lines added.
  std::string text() const;

 private:
  std::vector<std::string> kept_;  // the first ten lines, cut
  size_t count_ = 0;
};

}  // namespace Platform
