#include "images/picture_kind.h"

namespace Images {

std::optional<PictureKind> pictureKind(std::string_view head) {
  using namespace std::string_view_literals;
  head = head.substr(0, pictureKindBytes);
  const auto at = [&](std::size_t offset, std::string_view signature) {
    return head.size() >= offset + signature.size() && head.substr(offset, signature.size()) == signature;
  };
  if (at(0, "\x89PNG\r\n\x1a\n"sv)) return PictureKind::png;
  if (at(0, "\xff\xd8\xff"sv)) return PictureKind::jpeg;
  if (at(0, "GIF87a"sv) || at(0, "GIF89a"sv)) return PictureKind::gif;
  if (at(0, "RIFF"sv) && at(8, "WEBP"sv)) return PictureKind::webp;
  // Classic and big TIFF, in either byte order.
  if (at(0, "II*\0"sv) || at(0, "MM\0*"sv) || at(0, "II+\0"sv) || at(0, "MM\0+"sv)) return PictureKind::tiff;
  // HEIC, HEIF and AVIF open with their file-type box; libheif judges the brand.
  if (at(4, "ftyp"sv)) return PictureKind::heif;
  // A JP2 file's signature box, or a bare codestream.
  if (at(0, "\0\0\0\x0cjP  \r\n\x87\n"sv) || at(0, "\xff\x4f\xff\x51"sv)) return PictureKind::jpeg2000;
  if (at(0, "BM"sv)) return PictureKind::bmp;
  // An icon directory of at least one picture.
  if (at(0, "\0\0\1\0"sv) && head.size() >= 6 && (head[4] != '\0' || head[5] != '\0')) return PictureKind::ico;
  return std::nullopt;
}

}  // namespace Images
