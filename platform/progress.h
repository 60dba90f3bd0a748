#pragma once

#include <cstddef>
#include <string>

namespace Platform {

// Tells the user how far a long piece of work has come, and carries the user's wish to stop it.
// Called from any thread.
class Progress {
 public:
  virtual ~Progress() = default;
  // `done` of the `total` steps of the work named `what` have ended; a batch says 0 before its
  // first step, so that whoever shows progress knows from when the work runs.
  virtual void advance(const std::string& what, size_t done, size_t total) = 0;
  // The work named `what` waits for another batch to end before it starts.
  virtual void waiting(const std::string& /*what*/) {}
  // Some steps of the work failed; `why` is what the user is told of it. Said before end().
  virtual void failed(const std::string& /*why*/) {}
  // The work has ended: whatever shows its progress goes away. Work whose last word was not
  // `done` == `total` ended before its last step, which is a stop.
  virtual void end() {}
  // Whether the user asked the work to stop. A batch asks between its items, ends after the
  // current one and keeps what it finished.
  virtual bool stopRequested() const { return false; }
};

}  // namespace Platform
