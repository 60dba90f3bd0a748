/*
 * Reaches the codec module through Platform::ownModule and, for work on one picture, rewords a
 * load failure so that it names that picture.
 */
#include "images/codec_module.h"

#include <exception>
#include <string>

#include "images/named_failure.h"
#include "platform/own_module.h"
#include "platform/translation.h"

namespace Images {

// Needs only the request itself, so making a label loads no codec.
std::string Resize::label() const {
  return kind == Kind::percent ? std::to_string(value) + "%" : std::to_string(value);
}

Codec& codecModule() { return Platform::ownModule<Codec>(); }

Codec& codecFor(const std::filesystem::path& source) {
  try {
    return codecModule();
  } catch (const std::exception& error) {
    throw fail(source, Tr::tr("“%s”读取失败：图片模块无法载入（%s）"), error.what());
  }
}

}  // namespace Images
