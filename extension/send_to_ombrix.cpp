#include <algorithm>
#include <string>

#include "actions/failure.h"
#include "companion/ombrix.h"
#include "extension/finder_sync.h"
#include "storage/log.h"

namespace {

constexpr size_t shownErrors = 5;

// The summary, then up to five of Ombrix's error texts, one per line.
std::string outcomeMessage(const Ombrix::Outcome& outcome) {
  std::string message = outcome.summary();
  std::string details;
  const size_t count = std::min(outcome.errors.size(), shownErrors);
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) details += '\n';
    details += outcome.errors[i];
  }
  if (!details.empty()) message += "\n" + details;
  return message;
}

}  // namespace

void FinderSync::sendToOmbrix(const MenuItem*) {
  std::vector<std::filesystem::path> items = targets(true);
  if (items.empty()) return;

  // The transfer may take long; the host's thread is given back at once.
  desktop_.tasks.start([this, items = std::move(items)] {
    try {
      const Ombrix::Outcome outcome = Ombrix::importFiles(items);
      Log::write("ombrix: " + outcome.summary());
      // Only a clean success (something added, nothing failed) stays quiet.
      if (outcome.failed > 0 || outcome.added == 0) report(Actions::Failure(outcomeMessage(outcome)));
    } catch (const Ombrix::Problem& problem) {
      if (problem.kind == Ombrix::Problem::Kind::notRunning) {
        openLaunching(std::string(Ombrix::appPath));
        report(Actions::Failure("Ombrix 没有在运行，已经帮你打开了，等它启动好再试一次。"));
      } else {
        report(Actions::Failure("发送到 Ombrix 失败：" + problem.message));
      }
    } catch (const std::exception& error) {
      report(error);
    }
  });
}
