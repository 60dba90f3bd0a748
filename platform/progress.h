#pragma once

#include <cstddef>
#include <string>

namespace Platform {

// Tells the user how far a long piece of work has come. Called from any thread.
class Progress {
 public:
  virtual ~Progress() = default;
  // `done` of the `total` steps of the work named `what` have ended.
  virtual void advance(const std::string& what, size_t done, size_t total) = 0;
};

}  // namespace Platform
