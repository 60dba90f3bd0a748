/*
 * Reads a desktop entry into memory and parses it there, giving the caller a GKeyFile reference to
 * release with g_key_file_unref.
 */
#include "platform/linux/desktop_entry.h"

#include "platform/file_io.h"
#include "platform/translation.h"

namespace Platform::Linux {

GKeyFile* loadDesktopEntry(const std::string& path, std::string* why) {
  using Platform::FileIO::WholeFile;
  const WholeFile file = Platform::FileIO::readWhole(path, maxDesktopEntryBytes);
  if (!file.ok()) {
    if (why != nullptr) {
      switch (file.status) {
        case WholeFile::Status::notRegular: *why = Tr::tr("不是普通文件"); break;
        case WholeFile::Status::tooLarge: *why = Tr::tr("文件太大"); break;
        default: *why = g_strerror(file.error); break;
      }
    }
    return nullptr;
  }
  GKeyFile* entry = g_key_file_new();
  GError* error = nullptr;
  if (!g_key_file_load_from_data(entry, file.bytes.data(), file.bytes.size(), G_KEY_FILE_NONE, &error)) {
    // Assigning copies the text, which the GError owns, so this must come before g_error_free.
    if (why != nullptr) *why = error->message;
    g_error_free(error);
    g_key_file_unref(entry);
    return nullptr;
  }
  // `why` is written only on failure, so text already in it is still there on success.
  return entry;
}

}  // namespace Platform::Linux
