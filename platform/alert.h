#pragma once

#include <string>

namespace Platform {

// A message for the user; returns when the user has seen it (or at once where nothing modal exists).
class Alert {
 public:
  virtual ~Alert() = default;
  virtual void show(const std::string& title, const std::string& message) = 0;
};

}  // namespace Platform
