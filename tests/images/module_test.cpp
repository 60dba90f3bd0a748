// The codec module is loaded on first use; without it the operations fail with a readable
// reason instead of crashing.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "actions/failure.h"
#include "images/clipboard_texts.h"
#include "images/codec_module.h"
#include "images/named_failure.h"
#include "images/picture_fixtures.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

constexpr const char* childMark = "TANDREL_IMAGES_WITHOUT_MODULE";

std::filesystem::path coreLibrary() {
  Dl_info info{};
  dladdr(reinterpret_cast<void*>(&Images::fail), &info);
  return info.dli_fname;
}

// Run once normally, this test starts itself again in a child process whose core library is a
// copy in a folder without the module; the child checks the failures.
TEST(ImageModule, AMissingModuleGivesAReadableFailure) {
  if (std::getenv(childMark) != nullptr) {
    const std::filesystem::path folder = std::getenv(childMark);
    ASSERT_EQ(coreLibrary().parent_path(), folder);
    PictureFixtures::save(PictureFixtures::quadrants(4, 4), folder / "a.png");
    EXPECT_THROW(Images::codecModule(), std::runtime_error);
    EXPECT_EQ(Images::sizeText({folder / "a.png"}), "");
    try {
      Images::codecFor(folder / "a.png").convert(folder / "a.png", Images::Format::jpg);
      ADD_FAILURE() << "converted without a codec module";
    } catch (const Actions::Failure& failure) {
      EXPECT_TRUE(failure.description.starts_with("\u201ca.png\u201d读取失败：图片模块无法载入（")) << failure.description;
      EXPECT_NE(failure.description.find("libtandrel-images.so"), std::string::npos) << failure.description;
    }
    return;
  }

  TestSupport::TempDir folder;
  std::filesystem::copy_file(coreLibrary(), folder / coreLibrary().filename());
  std::vector<std::string> environment = {std::string(childMark) + "=" + folder.path().string(),
                                          "LD_LIBRARY_PATH=" + folder.path().string()};
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (!std::string_view(*entry).starts_with("LD_LIBRARY_PATH=")) environment.emplace_back(*entry);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const TestSupport::Ran child = TestSupport::runProgram(
      {self, "--gtest_filter=ImageModule.AMissingModuleGivesAReadableFailure"}, {environment, {}, false, {}});
  EXPECT_EQ(child.status, 0) << "the child's checks failed; see its output above";
}

}  // namespace
