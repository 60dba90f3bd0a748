// The codec-free part of the image tools: wording, labels, the clipboard size text, and the
// way to the codec module.
#include "images/operations.h"

#include <exception>

#include "platform/own_module.h"

namespace Images {

std::string Resize::label() const {
  return kind == Kind::percent ? std::to_string(value) + "%" : std::to_string(value);
}

Actions::Failure fail(const std::filesystem::path& url, std::string_view message) {
  return Actions::Failure("\u201c" + url.filename().string() + "\u201d" + std::string(message));
}

Codec& codecModule() { return Platform::ownModule<Codec>(); }

Codec& codecFor(const std::filesystem::path& source) {
  try {
    return codecModule();
  } catch (const std::exception& error) {
    throw fail(source, "读取失败：图片模块无法载入（" + std::string(error.what()) + "）");
  }
}

std::string sizeText(const std::vector<std::filesystem::path>& urls) {
  Codec* loaded = nullptr;
  try {
    loaded = &codecModule();
  } catch (const std::exception&) {
    return {};  // without a codec no picture can be measured
  }
  std::string text;
  for (const auto& url : urls) {
    const std::optional<PixelSize> size = loaded->pixelSize(url);
    if (!size) continue;
    if (!text.empty()) text += '\n';
    if (urls.size() != 1) text += url.filename().string() + " ";
    text += std::to_string(size->width) + "\u00d7" + std::to_string(size->height);
  }
  return text;
}

}  // namespace Images
