#pragma once

#include <string_view>

#include "platform/linux/application_display.h"
#include "platform/queues.h"
#include "platform/workspace.h"

namespace Platform::Linux {

// The workspace on Linux. Starts applications named by a .desktop file (launched through GIO with
// the items as URIs) or by an executable (spawned with the items as arguments), always by the
// program's absolute path. A terminal given one folder is started in that folder instead, with no
// argument. Every start runs as a task of `tasks`, so a host that waits for its tasks also waits
// for the completion, which carries a finished message when the start failed; started programs
// live on by themselves.
class Launcher : public Platform::Workspace {
 public:
  // Without `reveals`, reveal() does nothing (see revealsFrom).
  explicit Launcher(TaskRunner& tasks, bool reveals = true) : tasks_(tasks), reveals_(reveals) {}

  void open(const std::vector<std::filesystem::path>& items, const std::string& application,
            Completion done) override;
  void launch(const std::string& application, Completion done) override;
  std::optional<std::string> reveal(const std::vector<std::filesystem::path>& items) override;
  // As applicationName and applicationIcon give them.
  std::string displayName(const std::string& application) override;
  std::string icon(const std::string& application) override;

 private:
  TaskRunner& tasks_;
  bool reveals_;
};

// Whether items made from `host`'s menu ("nemo", …; empty for a command line) are revealed
// through org.freedesktop.FileManager1. GNOME Files and Dolphin select them in the window that
// already shows their folder. Nemo, Caja and Thunar answer with a new window each time, while
// the window the user clicked in lists the new item by itself, so they are not asked.
bool revealsFrom(std::string_view host);

}  // namespace Platform::Linux
