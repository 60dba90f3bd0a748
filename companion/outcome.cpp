#include <string>
#include <vector>

#include "companion/ombrix.h"

namespace Ombrix {

std::string Outcome::summary() const {
  std::vector<std::string> pieces;
  if (added >= 1) pieces.push_back("导入 " + std::to_string(added) + " 项");
  if (duplicates >= 1) pieces.push_back(std::to_string(duplicates) + " 项库里已有");
  if (failed >= 1) pieces.push_back(std::to_string(failed) + " 项失败");
  if (pieces.empty()) return "没有可导入的内容";

  std::string text = pieces.front();
  for (size_t i = 1; i < pieces.size(); ++i) text += "，" + pieces[i];
  return text;
}

}  // namespace Ombrix
