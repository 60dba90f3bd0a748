#include "actions/place_item.h"

#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <system_error>

#include "actions/cut_list.h"
#include "file_fixtures.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace ActionsTest;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

std::error_code errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::system_error& error) {
    return error.code();
  }
  return {};
}

// A folder with a file, a hidden file, a symlink, a read-only sub-folder and modes to keep.
void makeSampleFolder(const fs::path& folder) {
  writeFile(folder / "a b.txt", "a");
  writeFile(folder / ".hidden", "h");
  writeFile(folder / "run.sh", "#!/bin/sh\n");
  fs::permissions(folder / "run.sh", fs::perms(0755));
  fs::create_symlink("a b.txt", folder / "link");
  writeFile(folder / "ro" / "kept", "k");
  fs::permissions(folder / "ro", fs::perms(0555));
  fs::permissions(folder, fs::perms(0750));
}

void expectSampleFolder(const fs::path& folder) {
  EXPECT_EQ(namesIn(folder), (std::set<std::string>{".hidden", "a b.txt", "link", "ro", "run.sh"}));
  EXPECT_EQ(readFile(folder / "a b.txt"), "a");
  EXPECT_EQ(modeOf(folder / "run.sh"), 0755u);
  EXPECT_EQ(fs::read_symlink(folder / "link"), "a b.txt");
  EXPECT_EQ(readFile(folder / "ro" / "kept"), "k");
  EXPECT_EQ(modeOf(folder / "ro"), 0555u);
  EXPECT_EQ(modeOf(folder), 0750u);
}

}  // namespace

// Another writer takes the free name between our look and our placing; a dangling symlink
// looks free to the free-name rule but holds the name all the same. Every writer then takes
// the next free name instead of failing.
TEST(PlaceNew, NameTakenMeanwhileGoesToTheNextFreeName) {
  TestSupport::TempDir dir;
  fs::create_symlink("nowhere", dir / "link.txt");
  struct Case {
    std::string name;
    std::function<fs::path()> place;
  };
  const std::vector<Case> cases = {
      {"placeNew", [&] {
         return Actions::placeNew(dir.path(), "a.txt", [&](const fs::path& temporary) {
           EXPECT_EQ(temporary.parent_path(), dir.path());
           EXPECT_TRUE(temporary.filename().string().starts_with(".tandrel-"));
           writeFile(temporary, "ours");
           writeFile(dir / "a.txt", "theirs");
         });
       }},
      {"placeNewFile", [&] {
         return Actions::placeNewFile(dir.path(), "b.txt", 0644, [&](int descriptor) {
           ASSERT_EQ(::write(descriptor, "ours", 4), 4);
           writeFile(dir / "b.txt", "theirs");
         });
       }},
      {"placeNew onto a dangling link",
       [&] { return Actions::placeNew(dir.path(), "link.txt", [](const fs::path& t) { writeFile(t, "ours"); }); }},
      {"copyInto a folder onto a dangling link", [&] {
         writeFile(dir / "src" / "f", "ours");
         fs::create_symlink("nowhere", dir / "dest" / "src");
         return Actions::copyInto(dir / "src", dir / "dest", "src") / "f";
       }},
      {"moveInto onto a dangling link", [&] {
         writeFile(dir / "c.txt", "ours");
         fs::create_directory(dir / "into");
         fs::create_symlink("nowhere", dir / "into" / "c.txt");
         return Actions::moveInto(dir / "c.txt", dir / "into", "c.txt");
       }},
  };
  fs::create_directory(dir / "dest");
  const std::vector<fs::path> expected = {dir / "a 2.txt", dir / "b 2.txt", dir / "link 2.txt",
                                          dir / "dest" / "src 2" / "f", dir / "into" / "c 2.txt"};
  for (size_t i = 0; i < cases.size(); ++i) {
    fs::path placed;
    EXPECT_NO_THROW(placed = cases[i].place()) << cases[i].name;
    EXPECT_EQ(placed, expected[i]) << cases[i].name;
    EXPECT_EQ(readFile(placed), "ours") << cases[i].name;
  }
  EXPECT_EQ(readFile(dir / "a.txt"), "theirs");
  EXPECT_EQ(readFile(dir / "b.txt"), "theirs");
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
  EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"a.txt", "a 2.txt", "b.txt", "b 2.txt", "link.txt",
                                                        "link 2.txt", "src", "dest", "into"}));
}

// A new single file is never seen half-written under any name, and a writer killed meanwhile
// leaves nothing: while it is written the folder shows no entry at all.
TEST(PlaceNewFile, NothingIsInTheFolderUntilTheFileIsWhole) {
  ::umask(022);
  TestSupport::TempDir dir;
  std::set<std::string> seenWhileWriting = {"(not called)"};
  const fs::path made = Actions::placeNewFile(dir.path(), "pic.png", 0640, [&](int descriptor) {
    ASSERT_EQ(::write(descriptor, "half", 4), 4);
    seenWhileWriting = namesIn(dir.path());
  });
  EXPECT_EQ(seenWhileWriting, std::set<std::string>{});
  EXPECT_EQ(made, dir / "pic.png");
  EXPECT_EQ(readFile(made), "half");
  EXPECT_EQ(modeOf(made), 0640u);

  // A failed write leaves nothing either.
  EXPECT_EQ(errorOf([&] {
              Actions::placeNewFile(dir.path(), "bad.png", 0644,
                                    [](int) { throw std::system_error(ENOSPC, std::generic_category()); });
            }),
            std::errc::no_space_on_device);
  EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"pic.png"});
}

TEST(PlaceNew, FailingMakerLeavesNoTemporary) {
  TestSupport::TempDir dir;
  const auto code = errorOf([&] {
    Actions::placeNew(dir.path(), "x", [&](const fs::path& temporary) {
      writeFile(temporary / "deep" / "file", "half");
      fs::permissions(temporary / "deep", fs::perms(0500));
      throw std::system_error(ENOSPC, std::generic_category());
    });
  });
  EXPECT_EQ(code, std::errc::no_space_on_device);
  EXPECT_TRUE(namesIn(dir.path()).empty());
}

TEST(CopyInto, CopiesFilesSymlinksAndWholeFolders) {
  TestSupport::TempDir dir;
  makeSampleFolder(dir / "src");
  fs::create_symlink("elsewhere", dir / "top-link");
  fs::create_directory(dir / "dest");
  writeFile(dir / "dest" / "src", "taken");

  const fs::path folder = Actions::copyInto(dir / "src", dir / "dest", "src");
  EXPECT_EQ(folder, dir / "dest" / "src 2");
  expectSampleFolder(folder);
  expectSampleFolder(dir / "src");  // the source is untouched

  const fs::path file = Actions::copyInto(dir / "src" / "run.sh", dir / "dest", "run.sh");
  EXPECT_EQ(modeOf(file), 0755u);
  const fs::path link = Actions::copyInto(dir / "top-link", dir / "dest", "top-link");
  EXPECT_EQ(fs::read_symlink(link), "elsewhere");
  EXPECT_EQ(readFile(dir / "dest" / "src"), "taken");
}

TEST(CopyInto, UncopyableEntryFailsAndLeavesNothing) {
  TestSupport::TempDir dir;
  makeSampleFolder(dir / "src");
  fs::permissions(dir / "src", fs::perms::owner_all);
  ASSERT_EQ(::mkfifo((dir / "src" / "pipe").c_str(), 0600), 0);
  fs::create_directory(dir / "dest");
  EXPECT_EQ(errorOf([&] { Actions::copyInto(dir / "src", dir / "dest", "src"); }), std::errc::not_supported);
  EXPECT_TRUE(namesIn(dir / "dest").empty());
}

TEST(RenameNoReplace, NeverReplaces) {
  TestSupport::TempDir dir;
  writeFile(dir / "a", "a");
  writeFile(dir / "b", "b");
  EXPECT_EQ(errorOf([&] { Actions::renameNoReplace(dir / "a", dir / "b"); }), std::errc::file_exists);
  EXPECT_EQ(readFile(dir / "a"), "a");
  EXPECT_EQ(readFile(dir / "b"), "b");
}

// The path taken where the file system does not know the no-replace flag.
TEST(RenameByClaiming, MovesIntoFreeNamesAndRefusesTakenOnes) {
  TestSupport::TempDir dir;
  writeFile(dir / "file", "f");
  fs::create_symlink("file", dir / "link");
  makeSampleFolder(dir / "folder");
  writeFile(dir / "taken", "t");
  fs::create_directory(dir / "empty");

  EXPECT_EQ(errorOf([&] { Actions::renameByClaiming(dir / "file", dir / "taken"); }), std::errc::file_exists);
  EXPECT_EQ(errorOf([&] { Actions::renameByClaiming(dir / "folder", dir / "taken"); }), std::errc::file_exists);
  EXPECT_EQ(errorOf([&] { Actions::renameByClaiming(dir / "folder", dir / "empty"); }), std::errc::file_exists);
  EXPECT_EQ(readFile(dir / "taken"), "t");
  EXPECT_TRUE(fs::is_empty(dir / "empty"));

  Actions::renameByClaiming(dir / "file", dir / "file 2");
  Actions::renameByClaiming(dir / "link", dir / "link 2");
  Actions::renameByClaiming(dir / "folder", dir / "folder 2");
  EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"empty", "file 2", "folder 2", "link 2", "taken"}));
  EXPECT_EQ(readFile(dir / "file 2"), "f");
  EXPECT_EQ(fs::read_symlink(dir / "link 2"), "file");
  expectSampleFolder(dir / "folder 2");
  EXPECT_EQ(errorOf([&] { Actions::renameByClaiming(dir / "folder 2", dir / "folder 2" / "inside"); }),
            std::errc::invalid_argument);
  expectSampleFolder(dir / "folder 2");
}

TEST(MoveInto, TakesTheFreeNameAndKeepsTheExistingItem) {
  TestSupport::TempDir dir;
  writeFile(dir / "src" / "a.txt", "moved");
  writeFile(dir / "dest" / "a.txt", "kept");
  EXPECT_EQ(Actions::moveInto(dir / "src" / "a.txt", dir / "dest", "a.txt"), dir / "dest" / "a 2.txt");
  EXPECT_EQ(readFile(dir / "dest" / "a.txt"), "kept");
  EXPECT_EQ(readFile(dir / "dest" / "a 2.txt"), "moved");
  EXPECT_FALSE(fs::exists(dir / "src" / "a.txt"));
}

// Whether a destination lies inside a folder is judged by what the folders are, not by how
// their paths are spelled.
TEST(IsInside, JudgedByIdentityNotByPathText) {
  TestSupport::TempDir dir;
  fs::create_directories(dir / "photos" / "2024");
  fs::create_directories(dir / "photos-old");
  writeFile(dir / "file", "");
  fs::create_symlink(dir / "photos", dir / "alias");
  fs::create_symlink(dir / "photos", dir / "photos" / "2024" / "loop");
  struct Case {
    fs::path folder, item;
    bool inside;
  };
  const std::vector<Case> cases = {
      {dir / "photos", dir / "photos", true},
      {dir / "photos" / "2024", dir / "photos", true},
      {dir / "alias" / "2024", dir / "photos", true},  // through a symlink
      {dir.path().string() + "/photos/../photos/2024", dir / "photos", true},
      {dir / "photos-old", dir / "photos", false},      // a longer name, not a subfolder
      {dir.path(), dir / "photos", false},
      {dir / "photos", dir / "photos" / "2024", false},
      {dir / "photos" / "2024", dir / "alias", false},  // moving the link itself is fine
      {dir / "photos" / "2024", dir / "file", false},
      {dir / "missing", dir / "photos", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Actions::isInside(c.folder, c.item), c.inside) << c.folder << " in " << c.item;
}

TEST(MoveInto, IntoItselfThroughASymlinkMovesNothing) {
  TestSupport::TempDir dir;
  writeFile(dir / "photos" / "2024" / "a.jpg", "a");
  fs::create_symlink(dir / "photos", dir / "alias");
  EXPECT_THROW(Actions::moveInto(dir / "photos", dir / "alias" / "2024", "photos"), Actions::IntoItself);
  EXPECT_EQ(namesIn(dir / "photos" / "2024"), std::set<std::string>{"a.jpg"});
}

// A copy across file systems that finds its own hidden folder inside the source is looking at
// the destination through another mount (a FUSE mirror has device numbers of its own): it
// would recurse into itself, and removing the source would remove the copy. The note shows
// us the temporary's name, and we put that folder inside the source as such a mirror shows it.
TEST(MoveInto, ACopyThatMeetsItselfInsideTheSourceIsRefused) {
  OtherFileSystemDir other;
  if (other.path.empty()) GTEST_SKIP() << "no second file system";
  TestSupport::TempDir dir;
  writeFile(dir / "photos" / "2024" / "a.jpg", "a");
  fs::path mirrored;
  const auto mirrorShowsTheCopy = [&](const fs::path& temporary) {
    mirrored = dir / "photos" / "2024" / temporary.filename();
    fs::create_directory(mirrored);
  };
  EXPECT_THROW(Actions::moveInto(dir / "photos", other.path, "photos", mirrorShowsTheCopy), Actions::IntoItself);
  EXPECT_EQ(readFile(dir / "photos" / "2024" / "a.jpg"), "a");
  fs::remove(mirrored);
  EXPECT_TRUE(namesIn(other.path).empty());

  // Copying (a folder template made inside itself) leaves its own copy out instead.
  const fs::path copy = Actions::copyInto(dir / "photos", other.path, "photos", mirrorShowsTheCopy);
  EXPECT_EQ(namesIn(copy / "2024"), std::set<std::string>{"a.jpg"});
}

// A folder holding a mount of itself has no end: a copy or a move of it fails instead of
// copying the folder into itself, and touches nothing.
TEST(MoveInto, AFolderHoldingAMountOfItselfIsRefused) {
  OtherFileSystemDir other;
  if (other.path.empty()) GTEST_SKIP() << "no second file system";
  TestSupport::TempDir dir;
  writeFile(dir / "photos" / "a.jpg", "a");
  BindMount loop(dir / "photos", dir / "photos" / "sub" / "alias");
  if (!loop.ok()) GTEST_SKIP() << "cannot bind-mount here (mount(2) refused: needs root and CAP_SYS_ADMIN)";
  fs::create_directory(dir / "dest");
  EXPECT_EQ(errorOf([&] { Actions::copyInto(dir / "photos", dir / "dest", "photos"); }), std::errc::too_many_symbolic_link_levels);
  EXPECT_EQ(errorOf([&] { Actions::moveInto(dir / "photos", other.path, "photos"); }), std::errc::too_many_symbolic_link_levels);
  EXPECT_TRUE(namesIn(dir / "dest").empty());
  EXPECT_TRUE(namesIn(other.path).empty());
  EXPECT_EQ(namesIn(dir / "photos"), (std::set<std::string>{"a.jpg", "sub"}));
}

TEST(MoveInto, AcrossFileSystemsCopiesThenRemovesTheSource) {
  OtherFileSystemDir other;
  if (other.path.empty()) GTEST_SKIP() << "no second file system";
  const fs::path& dest = other.path;
  TestSupport::TempDir dir;
  makeSampleFolder(dir / "中文 folder");
  writeFile(dir / "file.txt", "f");

  const fs::path folder = Actions::moveInto(dir / "中文 folder", dest, "中文 folder");
  const fs::path file = Actions::moveInto(dir / "file.txt", dest, "file.txt");
  EXPECT_EQ(folder, dest / "中文 folder");
  expectSampleFolder(folder);
  EXPECT_EQ(readFile(file), "f");
  EXPECT_TRUE(fs::is_empty(dir.path()));

  // A copy that fails part-way leaves the source whole and nothing in the destination.
  writeFile(dir / "odd" / "a", "a");
  ASSERT_EQ(::mkfifo((dir / "odd" / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(errorOf([&] { Actions::moveInto(dir / "odd", dest, "odd"); }), std::errc::not_supported);
  EXPECT_EQ(namesIn(dir / "odd"), (std::set<std::string>{"a", "pipe"}));
  EXPECT_EQ(namesIn(dest), (std::set<std::string>{"file.txt", "中文 folder"}));
}

namespace {

// A folder to cut, as the user who owns it: files, a subfolder, every folder open to others.
void makeOwnFolder(const fs::path& folder) {
  writeFile(folder / "a.txt", "a");
  writeFile(folder / "sub" / "b.txt", "b");
  for (const fs::path& f : {folder.parent_path(), folder, folder / "sub"}) fs::permissions(f, fs::perms(0777));
}

void expectOwnFolder(const fs::path& folder) {
  EXPECT_EQ(namesIn(folder), (std::set<std::string>{"a.txt", "sub"}));
  EXPECT_EQ(readFile(folder / "a.txt"), "a");
  EXPECT_EQ(readFile(folder / "sub" / "b.txt"), "b");
}

}  // namespace

TEST(MoveInto, AcrossFileSystemsASourceThatCannotGoIsNeitherCopiedNorTouched) {
  OtherFileSystemDir other;
  if (other.path.empty()) GTEST_SKIP() << "no second file system";
  fs::permissions(other.path, fs::perms::all);
  struct Case {
    const char* what;
    fs::path closed;  // relative to the work folder; made 0555
    mode_t closedMode;
    std::errc error;
  } cases[] = {
      {"its folder is read-only", "parent", 0555, std::errc::permission_denied},
      {"a folder inside is read-only", "parent/photos/sub", 0555, std::errc::permission_denied},
      {"a folder inside cannot be listed", "parent/photos/sub", 0333, std::errc::permission_denied},
      {"its folder is sticky and not ours", "parent", 01777, std::errc::operation_not_permitted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestSupport::TempDir dir;
    openToOthers(dir.path());
    makeOwnFolder(dir / "parent" / "photos");
    fs::permissions(dir / c.closed, fs::perms(c.closedMode));
    // The sticky case: owned by root, so the unprivileged user may not remove from it.
    std::error_code code;
    {
      Unprivileged asUser;
      code = errorOf([&] { Actions::moveInto(dir / "parent" / "photos", other.path, "photos"); });
    }
    EXPECT_EQ(code, c.error);
    expectOwnFolder(dir / "parent" / "photos");
    EXPECT_EQ(modeOf(dir / c.closed), c.closedMode);  // never opened up
    EXPECT_TRUE(namesIn(other.path).empty());
  }
}

TEST(MoveInto, AcrossFileSystemsARemovalThatFailsAnywayPutsTheSourceBack) {
  OtherFileSystemDir other;
  if (other.path.empty()) GTEST_SKIP() << "no second file system";
  TestSupport::TempDir dir;
  const fs::path source = dir / "photos";
  makeOwnFolder(source);
  writeFile(source / "sub" / "c.txt", "c");
  fs::permissions(source / "sub", fs::perms(0750));
  // An immutable file passes every permission check and still cannot be removed.
  const int fd = ::open((source / "sub" / "b.txt").c_str(), O_RDONLY | O_CLOEXEC);
  int flags = 0;
  const bool immutable = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                         (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
  ::close(fd);
  if (!immutable) GTEST_SKIP() << "cannot make a file immutable here";
  struct Mutable {
    fs::path file;
    ~Mutable() {
      const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
      int flags = 0;
      if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) flags &= ~FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
      ::close(fd);
    }
  } makeMutable{source / "sub" / "b.txt"};

  try {
    Actions::moveInto(source, other.path, "photos");
    ADD_FAILURE() << "moved";
  } catch (const Actions::MoveNotFinished& error) {
    EXPECT_EQ(error.code(), std::errc::operation_not_permitted);
    EXPECT_EQ(error.whole, source);
  }
  expectOwnFolder(source);
  EXPECT_EQ(readFile(source / "sub" / "c.txt"), "c");
  EXPECT_EQ(modeOf(source / "sub"), 0750u);
  EXPECT_TRUE(namesIn(other.path).empty());

  // A paste says so, and where the item is.
  TestSupport::useFreshRoot();
  Actions::setCut({source});
  EXPECT_EQ(TestSupport::failureOf([&] { Actions::paste(other.path); }),
            "有文件没移过去：“photos”：Operation not permitted，完整的一份在“" + source.string() + "”");
  expectOwnFolder(source);
  EXPECT_TRUE(namesIn(other.path).empty());
}

TEST(MoveInto, FullDiskIsReportedAsSuchAndLeavesNothing) {
  TestSupport::SmallFileSystem small("64k");
  if (!small.ok()) GTEST_SKIP() << "cannot mount a tmpfs";
  TestSupport::TempDir dir;
  writeFile(dir / "big" / "a", std::string(40000, 'a'));
  writeFile(dir / "big" / "b", std::string(40000, 'b'));
  EXPECT_EQ(errorOf([&] { Actions::moveInto(dir / "big", small.path(), "big"); }), std::errc::no_space_on_device);
  EXPECT_EQ(errorOf([&] { Actions::copyInto(dir / "big", small.path(), "big"); }), std::errc::no_space_on_device);
  EXPECT_EQ(readFile(dir / "big" / "b"), std::string(40000, 'b'));
  EXPECT_TRUE(namesIn(small.path()).empty());
}
