/*
 * Turns a list of pictures into size text by asking the codec module about each in turn; a picture
 * without a size is skipped.
 */
#include "images/clipboard_texts.h"

#include <exception>

#include "images/codec_module.h"

namespace Images {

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
    // Depends on the pictures asked for, not those read: of two with one unreadable, the other
    // keeps its name.
    if (urls.size() != 1) text += url.filename().string() + " ";
    text += std::to_string(size->width) + "\u00d7" + std::to_string(size->height);
  }
  return text;
}

}  // namespace Images
