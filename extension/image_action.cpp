// The handler behind every item of the image submenu.
#include <optional>
#include <string>
#include <vector>

#include "actions/failure.h"
#include "extension/finder_sync.h"
#include "extension/image_tools.h"
#include "extension/tags.h"
#include "images/codec_module.h"
#include "images/format.h"
#include "platform/short_message.h"
#include "platform/translation.h"
#include "storage/heavy_work_lock.h"
#include "storage/log.h"

namespace {

// Makes the tool's files from one picture and returns how many. Throws.
size_t makeFiles(const ImageTools::Tool& tool, const std::filesystem::path& picture) {
  Images::Codec& codec = Images::codecFor(picture);
  switch (tool.kind) {
    case ImageTools::Kind::convert: codec.convert(picture, tool.format); return 1;
    case ImageTools::Kind::shrink: codec.resize(picture, tool.resize); return 1;
    case ImageTools::Kind::exportScales: return codec.exportScales(picture).size();
    case ImageTools::Kind::makeICNS: codec.makeICNS(picture); return 1;
    case ImageTools::Kind::copyText: return 0;
  }
  return 0;
}

}  // namespace

void FinderSync::imageAction(const MenuItem* sender) {
  const long code = Tags::entry(Tags::of(sender), Tags::Section::imageTools);

  std::vector<std::filesystem::path> folder;
  const auto& listed = targets(true, folder);
  const bool lent = &listed != &folder;
  // Where the pictures are in the list, not copies of them: a long selection costs hundreds of
  // megabytes a copy.
  std::vector<size_t> pictures;
  for (size_t at = 0; at < listed.size(); ++at)
    if (Images::isImage(listed[at])) pictures.push_back(at);
  if (pictures.empty()) return;

  const ImageTools::Tool* tool = ImageTools::toolFor(code);
  if (tool == nullptr || tool->background()) {
    // One work item per choice, pictures one after another; a failed picture does not stop
    // the others. The host keeps this object alive until background work has ended, and the
    // controller its selection.
    desktop_.background.async([this, tool, code, lent, folder = std::move(folder), pictures = std::move(pictures)] {
      const auto& items = lent ? *desktop_.controller.selectedItemURLs() : folder;
      Platform::Progress* progress = desktop_.progress;
      const std::string what = Tr::tr(tool ? tool->title : "图片");
      // HEIC and AVIF encodes take gigabytes each: one such batch of this user runs at a time.
      std::optional<Paths::HeavyWorkLock> turn;
      if (tool && (tool->code == Images::Format::heic || tool->code == Images::Format::avif))
        turn.emplace(what, progress);
      size_t made = 0;
      size_t done = 0;
      // Of thousands of problems, one a picture, only the lines a message shows are kept.
      Platform::ShortLines problems;
      size_t failed = 0;
      for (; done < pictures.size() && (!turn || turn->held()); ++done) {
        if (progress) {
          if (progress->stopRequested()) break;
          progress->advance(what, done, pictures.size());
        }
        try {
          if (tool) made += makeFiles(*tool, items[pictures[done]]);
        } catch (const Actions::Failure& failure) {
          problems.add(failure.description);
          ++failed;
        } catch (const std::exception& error) {
          problems.add(error.what());
          ++failed;
        }
      }
      turn.reset();
      const std::string text = problems.text();
      if (progress) {
        if (done == pictures.size()) progress->advance(what, done, pictures.size());
        if (failed > 0) progress->failed(text);
        progress->end();
      }
      if (done < pictures.size())
        Log::write("image action " + std::to_string(code) + ": stopped after " + std::to_string(done) + " of " +
                   std::to_string(pictures.size()) + " picture(s)");
      Log::write("image action " + std::to_string(code) + ": made " + std::to_string(made) + " file(s), " +
                 std::to_string(failed) + " problem(s)");
      if (failed > 0) report(Actions::Failure(text));
    });
    return;
  }

  // The list is lent whole when it holds nothing but pictures, as it mostly does.
  std::vector<std::filesystem::path> only;
  if (pictures.size() < listed.size())
    for (const size_t at : pictures) only.push_back(listed[at]);
  std::string text;
  try {
    text = tool->copyText(only.empty() ? listed : only);
  } catch (const std::exception& error) {
    report(error);  // the clipboard keeps what it held
    return;
  }
  putOnClipboard(text);
}
