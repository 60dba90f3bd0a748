#pragma once

#include <string>
#include <vector>

namespace TestSupport {

// The messages in this process's log (Paths::log), after flushing it, without their time
// stamps, in order. A message may span lines: a line without a stamp continues the one before.
std::vector<std::string> loggedMessages();

}  // namespace TestSupport
