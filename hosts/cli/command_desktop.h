#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop.h"

// The desktop as the command host lends it to the extension: the real Linux services, a
// controller holding the command's selection and target, and a count of the errors reported.
class CommandDesktop {
 public:
  enum class Output { clipboard, print };

  // `host` is the file manager that started the command, empty for a command line; it decides
  // whether new items are revealed.
  CommandDesktop(std::vector<std::filesystem::path> selection, std::filesystem::path target, Output output,
                 const std::string& host = {});
  ~CommandDesktop();

  Platform::Desktop seam();

  // Runs the main queue on this thread until no work started through the seam is left.
  void waitUntilIdle();

  // How many errors were shown to the user.
  int reports() const;

  // Whether the user stopped the work from the desktop's progress (or by a signal).
  bool stopped() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};
