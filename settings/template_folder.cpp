/*
 * Edits the template folder on disk and keeps no state between calls. Errors from copying in,
 * trashing and renaming become Actions::Failure with a translated message for the window. The
 * desktop import takes its source from desktopFolder and hands each missing entry to add, so both
 * ways in share the same copying and messages.
 */
#include "settings/template_folder.h"

#include <gio/gio.h>

#include <cerrno>
#include <system_error>

#include "actions/failure.h"
#include "actions/place_item.h"
#include "actions/templates.h"
#include "platform/translation.h"
#include "storage/paths.h"

namespace Settings::TemplateFolder {

namespace fs = std::filesystem;

namespace {

std::string nameOf(const fs::path& path) { return path.filename().string(); }

bool visible(const fs::path& entry) { return !nameOf(entry).starts_with("."); }

}  // namespace

std::vector<fs::path> list() { return Actions::templates(); }

fs::path add(const fs::path& source) {
  Paths::ensure();
  try {
    return Actions::copyInto(source, Paths::templates(), nameOf(source));
  } catch (const Actions::CopyFailed& error) {
    // Names the item the copy stopped at, which for a folder need not be source itself.
    throw Actions::Failure(Tr::format(Tr::tr("“%s”无法添加为模板：%s"), {nameOf(error.item), error.code().message()}));
  } catch (const std::system_error& error) {
    throw Actions::Failure(Tr::format(Tr::tr("“%s”无法添加为模板：%s"), {nameOf(source), error.code().message()}));
  }
}

void remove(const fs::path& entry) {
  GFile* file = g_file_new_for_path(entry.c_str());
  GError* error = nullptr;
  const bool trashed = g_file_trash(file, nullptr, &error);
  g_object_unref(file);
  if (trashed) return;
  // Copied into a string first, since g_clear_error frees the message along with the error.
  const std::string reason = error ? error->message : "";
  g_clear_error(&error);
  throw Actions::Failure(Tr::format(Tr::tr("“%s”无法移到回收站：%s"), {nameOf(entry), reason}));
}

fs::path rename(const fs::path& entry, const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
    throw Actions::Failure(Tr::tr("模板名称不能为空，也不能含有“/”。"));
  // A hidden template would vanish from the menu and from this window.
  if (name.starts_with("."))
    throw Actions::Failure(Tr::tr("以“.”开头的名称是隐藏的，菜单里不会显示。"));
  // The checks above keep this join inside the entry's own folder: a name with a slash could lead
  // elsewhere, and an absolute one would replace the whole path.
  const fs::path to = entry.parent_path() / name;
  // An unchanged name counts as success; going on could report the template as colliding with
  // itself.
  if (to == entry) return entry;
  try {
    Actions::renameNoReplace(entry, to);
  } catch (const std::system_error& error) {
    if (error.code() == std::errc::file_exists)
      throw Actions::Failure(Tr::format(Tr::tr("已有名为“%s”的模板。"), {name}));
    throw Actions::Failure(Tr::format(Tr::tr("“%s”无法重命名：%s"), {nameOf(entry), error.code().message()}));
  }
  return to;
}

std::optional<fs::path> desktopFolder() {
  const char* special = g_get_user_special_dir(G_USER_DIRECTORY_TEMPLATES);
  const fs::path home = g_get_home_dir();
  // xdg-user-dirs sets a folder it turned off to the home itself.
  fs::path folder = special && fs::path(special) != home ? fs::path(special) : home / "Templates";
  std::error_code error;
  // Refuses the template folder itself, also when reached through a symlink, so it is never copied
  // into itself.
  if (!fs::is_directory(folder, error) || fs::equivalent(folder, Paths::templates(), error)) return std::nullopt;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (visible(entry.path())) return folder;
  return std::nullopt;
}

std::vector<fs::path> copyFromDesktop() {
  std::vector<fs::path> copied;
  const auto folder = desktopFolder();
  if (!folder) return copied;
  Paths::ensure();
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(*folder, error)) {
    std::error_code ignored;
    // symlink_status does not follow links, so a dangling link among the templates still counts as
    // a taken name. With a plain exists the entry would go to add.
    if (!visible(entry.path()) || fs::exists(fs::symlink_status(Paths::templates() / entry.path().filename(), ignored)))
      continue;
    copied.push_back(add(entry.path()));
  }
  return copied;
}

}  // namespace Settings::TemplateFolder
