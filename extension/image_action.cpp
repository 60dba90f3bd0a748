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

  std::vector<std::filesystem::path> pictures;
  std::vector<std::filesystem::path> folder;
  for (const auto& url : targets(true, folder))
    if (Images::isImage(url)) pictures.push_back(url);
  if (pictures.empty()) return;

  const ImageTools::Tool* tool = ImageTools::toolFor(code);
  if (tool == nullptr || tool->background()) {
    // One work item per choice, pictures one after another; a failed picture does not stop
    // the others. The host keeps this object alive until background work has ended.
    desktop_.background.async([this, tool, code, pictures = std::move(pictures)] {
      Platform::Progress* progress = desktop_.progress;
      const std::string what = Tr::tr(tool ? tool->title : "图片");
      // HEIC and AVIF encodes take gigabytes each: one such batch of this user runs at a time.
      std::optional<Paths::HeavyWorkLock> turn;
      if (tool && (tool->code == Images::Format::heic || tool->code == Images::Format::avif))
        turn.emplace(what, progress);
      size_t made = 0;
      size_t done = 0;
      std::vector<std::string> problems;
      for (; done < pictures.size() && (!turn || turn->held()); ++done) {
        if (progress) {
          if (progress->stopRequested()) break;
          progress->advance(what, done, pictures.size());
        }
        try {
          if (tool) made += makeFiles(*tool, pictures[done]);
        } catch (const Actions::Failure& failure) {
          problems.push_back(failure.description);
        } catch (const std::exception& error) {
          problems.push_back(error.what());
        }
      }
      turn.reset();
      std::string text;
      for (size_t i = 0; i < problems.size(); ++i) text += (i ? "\n" : "") + problems[i];
      if (progress) {
        if (done == pictures.size()) progress->advance(what, done, pictures.size());
        if (!problems.empty()) progress->failed(text);
        progress->end();
      }
      if (done < pictures.size())
        Log::write("image action " + std::to_string(code) + ": stopped after " + std::to_string(done) + " of " +
                   std::to_string(pictures.size()) + " picture(s)");
      Log::write("image action " + std::to_string(code) + ": made " + std::to_string(made) + " file(s), " +
                 std::to_string(problems.size()) + " problem(s)");
      if (!problems.empty()) report(Actions::Failure(text));
    });
    return;
  }

  std::string text;
  try {
    text = tool->copyText(pictures);
  } catch (const std::exception& error) {
    report(error);  // the clipboard keeps what it held
    return;
  }
  putOnClipboard(text);
}
