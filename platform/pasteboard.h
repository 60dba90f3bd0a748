#pragma once

#include <optional>
#include <string>

namespace Platform {

// The general clipboard.
class Pasteboard {
 public:
  virtual ~Pasteboard() = default;
  virtual void clearContents() = 0;
  // Nothing when the text is on the clipboard; else why it is not, in the user's words
  // ("没有图形会话"), to follow "无法访问剪贴板：".
  virtual std::optional<std::string> setString(const std::string& text) = 0;
};

}  // namespace Platform
