/*
 * Turns an import's three counts into one translated line; the error texts are not part of it.
 */
#include <string>
#include <vector>

#include "companion/ombrix.h"
#include "platform/translation.h"

namespace Ombrix {

std::string Outcome::summary() const {
  std::vector<std::string> pieces;
  if (added >= 1) pieces.push_back(Tr::format(Tr::trn("导入 %ld 项", "导入 %ld 项", added), {std::to_string(added)}));
  if (duplicates >= 1) pieces.push_back(Tr::format(Tr::trn("%ld 项库里已有", "%ld 项库里已有", duplicates), {std::to_string(duplicates)}));
  if (failed >= 1) pieces.push_back(Tr::format(Tr::trn("%ld 项失败", "%ld 项失败", failed), {std::to_string(failed)}));
  if (pieces.empty()) return Tr::tr("没有可导入的内容");

  // Counts below one added no piece, so separators only join pieces that exist: 3, 0 and 1 give
  // two pieces and one separator.
  std::string text = pieces.front();
  // TRANSLATORS: between the parts of an import's summary ("导入 3 项，2 项库里已有").
  for (size_t i = 1; i < pieces.size(); ++i) text += Tr::tr("，") + pieces[i];
  return text;
}

}  // namespace Ombrix
