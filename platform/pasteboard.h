#pragma once

#include <string>

namespace Platform {

// The general clipboard.
class Pasteboard {
 public:
  virtual ~Pasteboard() = default;
  virtual void clearContents() = 0;
  virtual void setString(const std::string& text) = 0;
};

}  // namespace Platform
