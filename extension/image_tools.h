#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "actions/failure.h"
#include "extension/tags.h"
#include "images/clipboard_texts.h"
#include "images/codec_module.h"

// The entries of the image submenu, in menu order. The menu builder makes one item per row and
// the imageAction: handler runs the row whose code the chosen item's tag carries. A new tool is
// one row here, plus one Images::Codec method where it needs a codec.
namespace ImageTools {

using Pictures = std::vector<std::filesystem::path>;

struct Tool {
  long code;               // the entry within the image section of the tag
  std::string_view title;
  std::string_view symbol;
  std::string_view group;  // the title of the group it starts, after a separator; empty inside a group
  bool background;         // runs picture by picture on the background queue, else at once
  // Background tools: makes files from one picture and returns how many. Throws.
  size_t (*makeFiles)(Images::Codec& codec, const std::filesystem::path& picture);
  // Other tools: the text for the clipboard. Throws at the first picture that fails.
  std::string (*copyText)(const Pictures& pictures);
};

namespace detail {

template <Images::Format::Case format>
size_t convert(Images::Codec& codec, const std::filesystem::path& picture) {
  codec.convert(picture, format);
  return 1;
}

template <Images::Resize::Kind kind, long value>
size_t shrink(Images::Codec& codec, const std::filesystem::path& picture) {
  codec.resize(picture, {kind, value});
  return 1;
}

inline size_t exportScales(Images::Codec& codec, const std::filesystem::path& picture) {
  return codec.exportScales(picture).size();
}

inline size_t makeICNS(Images::Codec& codec, const std::filesystem::path& picture) {
  codec.makeICNS(picture);
  return 1;
}

// No picture measured: an empty clipboard would pass for a copy, so it keeps what it held and
// the user hears why.
inline std::string sizes(const Pictures& pictures) {
  std::string text = Images::sizeText(pictures);
  if (text.empty()) throw Actions::Failure("没有量出任何图片的尺寸，剪贴板没有改动");
  return text;
}

template <bool dataURI>
std::string base64(const Pictures& pictures) {
  return Images::base64Lines(pictures, dataURI);
}

using Images::Format;
using Images::Resize;
inline constexpr std::string_view convertSymbol = "arrow.triangle.2.circlepath";
inline constexpr std::string_view shrinkSymbol = "arrow.down.right.and.arrow.up.left";

}  // namespace detail

namespace Code = Tags::ImageCode;
static_assert(Code::png == Images::Format::png && Code::jpg == Images::Format::jpg &&
              Code::heic == Images::Format::heic && Code::avif == Images::Format::avif);

// The convert rows' codes are the raw values of Images::Format, titled "转为 " + its name.
inline constexpr Tool tools[] = {
    {Code::png, "转为 PNG", detail::convertSymbol, "", true, detail::convert<detail::Format::png>, nullptr},
    {Code::jpg, "转为 JPG", detail::convertSymbol, "", true, detail::convert<detail::Format::jpg>, nullptr},
    {Code::heic, "转为 HEIC", detail::convertSymbol, "", true, detail::convert<detail::Format::heic>, nullptr},
    {Code::avif, "转为 AVIF", detail::convertSymbol, "", true, detail::convert<detail::Format::avif>, nullptr},
    {Code::percent50, "缩小到 50%", detail::shrinkSymbol, "缩小", true, detail::shrink<detail::Resize::Kind::percent, 50>, nullptr},
    {Code::percent25, "缩小到 25%", detail::shrinkSymbol, "", true, detail::shrink<detail::Resize::Kind::percent, 25>, nullptr},
    {Code::side2048, "长边缩到 2048", detail::shrinkSymbol, "", true, detail::shrink<detail::Resize::Kind::maxSide, 2048>, nullptr},
    {Code::side1024, "长边缩到 1024", detail::shrinkSymbol, "", true, detail::shrink<detail::Resize::Kind::maxSide, 1024>, nullptr},
    {Code::side512, "长边缩到 512", detail::shrinkSymbol, "", true, detail::shrink<detail::Resize::Kind::maxSide, 512>, nullptr},
    {Code::scales, "导出 @1x @2x @3x", "square.stack.3d.up", "导出", true, detail::exportScales, nullptr},
    {Code::icns, "生成 icns 图标", "app.dashed", "", true, detail::makeICNS, nullptr},
    {Code::sizes, "拷贝尺寸", "ruler", "拷贝", false, nullptr, detail::sizes},
    {Code::base64, "拷贝 Base64", "number", "", false, nullptr, detail::base64<false>},
    {Code::dataURI, "拷贝 Data URI", "link", "", false, nullptr, detail::base64<true>},
};

static_assert(std::end(tools)[-1].code == Code::dataURI, "codes above the last row are taken for a data URI");

// The tool a code names, or none (a background run that makes nothing).
inline const Tool* toolFor(long code) {
  for (const Tool& tool : tools)
    if (tool.code == Code::known(code)) return &tool;
  return nullptr;
}

}  // namespace ImageTools
