#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace Platform {

// What the file manager tells about the window a menu or an action belongs to.
class Controller {
 public:
  virtual ~Controller() = default;
  virtual void setDirectoryURLs(const std::vector<std::filesystem::path>& folders) = 0;
  // Held by the controller and lent, not copied: a long selection costs hundreds of megabytes a copy.
  // It stays as it is until the work an action started has ended, which reads it as it goes.
  virtual const std::optional<std::vector<std::filesystem::path>>& selectedItemURLs() const = 0;
  virtual std::optional<std::filesystem::path> targetedURL() const = 0;
};

// A controller whose selection and targeted folder are given by the host up front.
class FixedController : public Controller {
 public:
  FixedController(std::optional<std::vector<std::filesystem::path>> selection,
                  std::optional<std::filesystem::path> target)
      : selection_(std::move(selection)), target_(std::move(target)) {}

  void setDirectoryURLs(const std::vector<std::filesystem::path>& folders) override { directories_ = folders; }
  const std::optional<std::vector<std::filesystem::path>>& selectedItemURLs() const override { return selection_; }
  std::optional<std::filesystem::path> targetedURL() const override { return target_; }
  const std::vector<std::filesystem::path>& directoryURLs() const { return directories_; }

 private:
  std::optional<std::vector<std::filesystem::path>> selection_;
  std::optional<std::filesystem::path> target_;
  std::vector<std::filesystem::path> directories_;
};

}  // namespace Platform
