// The handler behind every item of the image submenu.
#include <string>
#include <vector>

#include "actions/failure.h"
#include "extension/finder_sync.h"
#include "extension/tags.h"
#include "images/format.h"
#include "images/operations.h"
#include "storage/log.h"

namespace {

// Image codes of the submenu's items.
constexpr long resizeHalf = 11, resizeQuarter = 12, side2048 = 13, side1024 = 14, side512 = 15;
constexpr long scales = 21, icns = 22;
constexpr long copySizes = 31, copyBase64 = 32;

// The work of one code for one picture; returns the number of files made.
size_t runCode(long code, const std::filesystem::path& picture) {
  if (const auto format = Images::Format::fromRawValue(code)) {
    Images::convert(picture, *format);
    return 1;
  }
  switch (code) {
    case resizeHalf: Images::resize(picture, Images::Resize::percent(50)); return 1;
    case resizeQuarter: Images::resize(picture, Images::Resize::percent(25)); return 1;
    case side2048: Images::resize(picture, Images::Resize::maxSide(2048)); return 1;
    case side1024: Images::resize(picture, Images::Resize::maxSide(1024)); return 1;
    case side512: Images::resize(picture, Images::Resize::maxSide(512)); return 1;
    case scales: return Images::exportScales(picture).size();
    case icns: Images::makeICNS(picture); return 1;
    default: return 0;
  }
}

std::string joinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return text;
}

}  // namespace

void FinderSync::imageAction(const MenuItem* sender) {
  const long code = Tags::entry(Tags::of(sender), Tags::imageTools);

  std::vector<std::filesystem::path> pictures;
  for (const auto& url : targets(true))
    if (Images::isImage(url)) pictures.push_back(url);
  if (pictures.empty()) return;

  if (code < copySizes) {
    // One work item per choice, pictures one after another; a failed picture does not stop
    // the others. The host keeps this object alive until background work has ended.
    desktop_.background.async([this, code, pictures = std::move(pictures)] {
      size_t made = 0;
      std::vector<std::string> problems;
      for (size_t done = 0; done < pictures.size(); ++done) {
        try {
          made += runCode(code, pictures[done]);
        } catch (const Actions::Failure& failure) {
          problems.push_back(failure.description);
        } catch (const std::exception& error) {
          problems.push_back(error.what());
        }
        if (desktop_.progress) desktop_.progress->advance("图片", done + 1, pictures.size());
      }
      Log::write("image action " + std::to_string(code) + ": made " + std::to_string(made) + " file(s), " +
                 std::to_string(problems.size()) + " problem(s)");
      if (!problems.empty()) report(Actions::Failure(joinedLines(problems)));
    });
    return;
  }

  std::string text;
  if (code == copySizes) {
    text = Images::sizeText(pictures);
  } else {
    const bool dataURI = code != copyBase64;
    std::vector<std::string> texts;
    for (const auto& picture : pictures) {
      try {
        texts.push_back(Images::base64(picture, dataURI));
      } catch (const std::exception& error) {
        report(error);  // the clipboard keeps what it held
        return;
      }
    }
    text = joinedLines(texts);
  }
  desktop_.pasteboard.clearContents();
  desktop_.pasteboard.setString(text);
}
