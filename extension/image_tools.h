#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "actions/failure.h"
#include "extension/tags.h"
#include "images/clipboard_texts.h"
#include "images/codec.h"
#include "platform/translation.h"

// The entries of the image submenu, in menu order. The menu builder makes one item per row and
// the imageAction: handler runs the row whose code the chosen item's tag carries, by its kind.
// A new tool is one row here, plus one Images::Codec method or clipboard text where it needs one.
namespace ImageTools {

using Pictures = std::vector<std::filesystem::path>;

enum class Kind {
  convert,       // one file in `format`
  shrink,        // one smaller file, as `resize` asks
  exportScales,  // @1x @2x @3x
  makeICNS,      // an icns icon
  copyText,      // a text for the clipboard, from `copyText`
};

struct Tool {
  long code;               // the entry within the image section of the tag
  const char* title;       // marked for translation, translated where it is shown (Tr::tr)
  std::string_view symbol;
  const char* group;       // the title of the group it starts, after a separator; empty inside a group
  Kind kind;
  Images::Format::Case format = Images::Format::png;  // convert
  Images::Resize resize = {};                         // shrink
  // copyText: the text for the clipboard. Throws at the first picture that fails.
  std::string (*copyText)(const Pictures& pictures) = nullptr;

  // Files are made picture by picture on the background queue; a text is made at once.
  constexpr bool background() const { return kind != Kind::copyText; }
};

namespace detail {

// No picture measured: an empty clipboard would pass for a copy, so it keeps what it held and
// the user hears why.
inline std::string sizes(const Pictures& pictures) {
  std::string text = Images::sizeText(pictures);
  if (text.empty()) throw Actions::Failure(Tr::tr("没有量出任何图片的尺寸，剪贴板没有改动"));
  return text;
}

inline std::string base64(const Pictures& pictures) { return Images::base64Lines(pictures, false); }
inline std::string dataURI(const Pictures& pictures) { return Images::base64Lines(pictures, true); }

inline constexpr std::string_view convertSymbol = "arrow.triangle.2.circlepath";
inline constexpr std::string_view shrinkSymbol = "arrow.down.right.and.arrow.up.left";

}  // namespace detail

namespace Code = Tags::ImageCode;
static_assert(Code::png == Images::Format::png && Code::jpg == Images::Format::jpg &&
              Code::heic == Images::Format::heic && Code::avif == Images::Format::avif);

using Images::Format, Images::Resize;
using detail::convertSymbol, detail::shrinkSymbol;

// The convert rows' codes are the raw values of Images::Format, titled "转为 " + its name.
// The titles of the menu, of progress and of the groups are translated where they are shown.
inline constexpr Tool tools[] = {
    {Code::png, Tr::trNoop("转为 PNG"), convertSymbol, "", Kind::convert, Format::png},
    {Code::jpg, Tr::trNoop("转为 JPG"), convertSymbol, "", Kind::convert, Format::jpg},
    {Code::heic, Tr::trNoop("转为 HEIC"), convertSymbol, "", Kind::convert, Format::heic},
    {Code::avif, Tr::trNoop("转为 AVIF"), convertSymbol, "", Kind::convert, Format::avif},
    {Code::percent50, Tr::trNoop("缩小到 50%"), shrinkSymbol, Tr::trNoop("缩小"), Kind::shrink, {}, Resize::percent(50)},
    {Code::percent25, Tr::trNoop("缩小到 25%"), shrinkSymbol, "", Kind::shrink, {}, Resize::percent(25)},
    {Code::side2048, Tr::trNoop("长边缩到 2048"), shrinkSymbol, "", Kind::shrink, {}, Resize::maxSide(2048)},
    {Code::side1024, Tr::trNoop("长边缩到 1024"), shrinkSymbol, "", Kind::shrink, {}, Resize::maxSide(1024)},
    {Code::side512, Tr::trNoop("长边缩到 512"), shrinkSymbol, "", Kind::shrink, {}, Resize::maxSide(512)},
    {Code::scales, Tr::trNoop("导出 @1x @2x @3x"), "square.stack.3d.up", Tr::trNoop("导出"), Kind::exportScales},
    {Code::icns, Tr::trNoop("生成 icns 图标"), "app.dashed", "", Kind::makeICNS},
    {Code::sizes, Tr::trNoop("拷贝尺寸"), "ruler", Tr::trNoop("拷贝"), Kind::copyText, {}, {}, detail::sizes},
    {Code::base64, Tr::trNoop("拷贝 Base64"), "number", "", Kind::copyText, {}, {}, detail::base64},
    {Code::dataURI, Tr::trNoop("拷贝 Data URI"), "link", "", Kind::copyText, {}, {}, detail::dataURI},
};

static_assert(std::end(tools)[-1].code == Code::dataURI, "codes above the last row are taken for a data URI");

// The tool a code names, or none (a background run that makes nothing).
inline const Tool* toolFor(long code) {
  for (const Tool& tool : tools)
    if (tool.code == Code::known(code)) return &tool;
  return nullptr;
}

}  // namespace ImageTools
