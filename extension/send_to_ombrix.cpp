#include <algorithm>
#include <string>

#include "actions/failure.h"
#include "companion/ombrix.h"
#include "extension/finder_sync.h"
#include "platform/translation.h"
#include "storage/log.h"

namespace {

constexpr size_t shownErrors = 5;
constexpr size_t namedItems = 5;
constexpr size_t shownCharacters = 2000;

// An error text from Ombrix as shown and logged: at most 2,000 characters, then "…". Its texts
// are UTF-8 (the answer's parser refuses anything else), so it is cut between characters.
std::string shortened(const std::string& text) {
  size_t characters = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;  // inside a character
    if (characters++ == shownCharacters) return text.substr(0, at) + "…";
  }
  return text;
}

// The summary, then up to five of Ombrix's error texts, one per line.
std::string outcomeMessage(const Ombrix::Outcome& outcome) {
  std::string message = outcome.summary();
  std::string details;
  const size_t count = std::min(outcome.errors.size(), shownErrors);
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) details += '\n';
    details += shortened(outcome.errors[i]);
  }
  if (!details.empty()) message += "\n" + details;
  return message;
}

// "发送到 Ombrix 失败：" with the items named in front when they are few enough to read.
std::string failedSendMessage(const std::vector<std::filesystem::path>& items, const std::string& why) {
  std::string names;
  if (items.size() <= namedItems)
    for (const auto& item : items) {
      // TRANSLATORS: between the quoted names of the items a send to Ombrix failed for.
      if (!names.empty()) names += Tr::tr("、");
      // TRANSLATORS: one item's name in quotes, as the other messages quote file names.
      names += Tr::format(Tr::tr("“%s”"), {item.filename().string()});
    }
  if (names.empty()) return Tr::format(Tr::tr("发送到 Ombrix 失败：%s"), {shortened(why)});
  return Tr::format(Tr::tr("%s 发送到 Ombrix 失败：%s"), {names, shortened(why)});
}

}  // namespace

void FinderSync::startOmbrix() {
  const auto application = Ombrix::application();
  if (!application) {  // removed since the menu was shown
    Log::write("launch ombrix failed: not installed");
    report(Actions::Failure(Tr::tr("Ombrix 没有在运行，也没能打开它：找不到 ombrix.desktop")));
    return;
  }
  // The start's outcome comes as soon as the program runs or cannot be run; the user is told
  // then, never that Ombrix was opened when it was not.
  desktop_.workspace.launch(application->string(), [this, app = application->string()](const auto& error) {
    if (!error) {
      report(Actions::Failure(Tr::tr("Ombrix 没有在运行，已经帮你打开了，等它启动好再试一次。")));
      return;
    }
    Log::write("launch " + app + " failed: " + *error);
    // The user knows which application this is about: only the reason is shown.
    std::string why = *error;
    // The launcher's own message, as it words it in this language, up to its reason.
    const std::string about = Tr::format(Tr::tr("无法启动这个应用：%s：%s"), {app, ""});
    if (why.starts_with(about)) why.erase(0, about.size());
    report(Actions::Failure(Tr::format(Tr::tr("Ombrix 没有在运行，也没能打开它：%s"), {why})));
  });
}

void FinderSync::sendToOmbrix(const MenuItem*) {
  std::vector<std::filesystem::path> folder;
  const bool lent = &targets(true, folder) != &folder;
  if (!lent && folder.empty()) return;

  // The transfer may take long; the host's thread is given back at once. A selection is read
  // where the controller holds it, which it keeps until this work has ended: a long one costs
  // hundreds of megabytes a copy.
  desktop_.tasks.start([this, lent, folder = std::move(folder)] {
    const auto& items = lent ? *desktop_.controller.selectedItemURLs() : folder;
    Platform::Progress* progress = desktop_.progress;
    // Ombrix answers once for the whole send: the progress shows from when it runs to its answer.
    const char* what = Tr::tr("发送到 Ombrix");
    if (progress != nullptr) progress->advance(what, 0, items.size());
    struct EndProgress {
      Platform::Progress* progress;
      ~EndProgress() {
        if (progress != nullptr) progress->end();
      }
    } endProgress{progress};
    Ombrix::StopRequested stopRequested;
    if (progress != nullptr) stopRequested = [progress] { return progress->stopRequested(); };
    // The progress hears of a failure before it ends, so that it can end as failed.
    const auto failed = [progress](const std::string& message) {
      if (progress != nullptr) progress->failed(message);
    };
    try {
      const Ombrix::Outcome outcome = Ombrix::importFiles(items, stopRequested);
      if (progress != nullptr) progress->advance(what, items.size(), items.size());
      Log::write("ombrix: " + outcome.summary());
      // Only a clean success (something added, nothing failed) stays quiet.
      if (outcome.failed > 0 || outcome.added == 0) {
        failed(outcomeMessage(outcome));
        report(Actions::Failure(outcomeMessage(outcome)));
      }
    } catch (const Ombrix::Problem& problem) {
      if (problem.kind == Ombrix::Problem::Kind::notRunning) {
        startOmbrix();
      } else if (problem.kind == Ombrix::Problem::Kind::stopped) {
        // A stop asked for is no failure; what Ombrix had read before may still be added.
        Log::write("ombrix: send of " + std::to_string(items.size()) +
                   " item(s) stopped before Ombrix answered; it may still add what it received");
      } else {
        failed(failedSendMessage(items, problem.message));
        report(Actions::Failure(failedSendMessage(items, problem.message)));
      }
    } catch (const std::exception& error) {
      failed(error.what());
      report(error);
    }
  });
}
