// End-to-end runs of the `tandrel` command on real folders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <algorithm>
#include <fstream>
#include <set>
#include <thread>

#include "support/run_program.h"
#include "support/silent_socket.h"
#include "support/temp_dir.h"

namespace {

using Result = TestSupport::Ran;

// GoogleTest builds a new fixture for each test, so no folder, setting or mark carries over from
// one test to the next. Inside one test, successive runs are separate processes that share `root`,
// which is how a cut made by one run can be pasted by another.
class CommandTest : public ::testing::Test {
 protected:
  // Runs `tandrel` with the arguments in `cwd`, its storage root under the test's folder.
  Result run(std::vector<std::string> arguments, const std::filesystem::path& cwd = {},
             const std::vector<std::string>& extraEnvironment = {}) {
    // The program's own path goes first, so callers pass just what follows `tandrel` on a command
    // line.
    arguments.insert(arguments.begin(), TDL_COMMAND);
    std::vector<std::string> environment = {"TDL_HOME=" + root.string(), "TDL_RECORDER_OUT=" + recorded.string(),
                                            "PATH=/usr/bin:/bin", "LANG=C.UTF-8",
                                            // No application folder of the machine's: Ombrix is not installed.
                                            "XDG_DATA_HOME=" + (storage / "data").string(),
                                            "XDG_DATA_DIRS=" + (storage / "no-data").string()};
    // Appended, not merged: a name already in the list above would be there twice. To change the
    // language, tests add LC_ALL or LC_MESSAGES, which outrank the LANG given here.
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    return TestSupport::runProgram(std::move(arguments),
                                   {std::move(environment), cwd.empty() ? work.path() : cwd, true, input});
  }

  // Runs `tandrel` as run() does, with `bytes` on its standard input.
  Result runWithInput(std::vector<std::string> arguments, const std::string& bytes) {
    // run() has no parameter for standard input and reads this member instead, so it has to be set
    // before the call.
    input = storage / "input";
    TestSupport::writeFile(input, bytes);
    const auto result = run(std::move(arguments));
    // Cleared so that a later plain run() in the same test has no standard input again.
    input.clear();
    return result;
  }

  // The content is the name as given, so a test can tell later which of two files with the same
  // name it is looking at.
  std::filesystem::path file(const std::string& name) {
    TestSupport::writeFile(work / name, name);
    return work / name;
  }

  TestSupport::TempDir work;
  TestSupport::TempDir storage;
  // Members are initialised in the order they are declared, so this and `recorded` must stay below
  // `storage`.
  std::filesystem::path root = storage / "root";
  std::filesystem::path recorded = storage / "recorded";
  std::filesystem::path input;  // standard input of run(); empty: none
};

// The same template is reached in two ways: by its title path, with the working directory as the
// folder, and by its tag, with the folder named by --target. The second file gets " 2" because the
// first one has taken the plain name.
TEST_F(CommandTest, NewFileFromTheFolderMenu) {
  const auto made = run({"run", "新建文件/文本文件.txt"});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_TRUE(std::filesystem::exists(work / "未命名.txt"));
  EXPECT_EQ(run({"run", "newFile:1001", "--target", work.path().string()}).status, 0);
  EXPECT_TRUE(std::filesystem::exists(work / "未命名 2.txt"));
}

// A template's or an editor's tag is its place in a list read again when the click arrives. Given
// the title the user saw, a click whose place now holds another entry, or none, does nothing and
// says so; without it, as scripts call, the place is taken as it is.
TEST_F(CommandTest, AClickRunsOnlyTheEntryTheMenuShowed) {
  const std::string target = work.path().string();
  // `seen` is either empty or the pair --seen and a title, so one helper makes both the checked
  // click and the unchecked one.
  const auto newFile = [&](const std::vector<std::string>& seen) {
    std::vector<std::string> arguments = {"run", "newFile:1000", "--kind", "container", "--target", target};
    arguments.insert(arguments.end(), seen.begin(), seen.end());
    return run(arguments);
  };
  EXPECT_EQ(newFile({"--seen", "Markdown.md"}).status, 0);
  EXPECT_TRUE(std::filesystem::exists(work / "未命名.md"));

  // The new template takes place 1000, which Markdown.md held a moment ago. The click that expects
  // Markdown.md must now be refused, while the same tag without --seen makes an .html file.
  TestSupport::writeFile(root / "Templates" / "A.html", "");
  const auto refused = newFile({"--seen", "Markdown.md"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "Tandrel: 菜单已经变了：“Markdown.md”不在原来的位置，什么也没做。请重新打开菜单。\n");
  // Both outcomes are ruled out: creating from the template now at that place, and hunting down
  // Markdown.md at its new one.
  EXPECT_FALSE(std::filesystem::exists(work / "未命名.html"));
  EXPECT_FALSE(std::filesystem::exists(work / "未命名 2.md"));
  EXPECT_EQ(newFile({}).status, 0);
  EXPECT_TRUE(std::filesystem::exists(work / "未命名.html"));

  // Editors: the stand-ins record that they were started.
  const auto editor = [&](const std::string& name) {
    // Exec is the recorder program, so starting any of these editors leaves the `recorded` file
    // behind.
    const auto path = storage / (name + ".desktop");
    TestSupport::writeFile(path, "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" TDL_RECORDER " %F\n");
    return path.string();
  };
  const std::string first = editor("First"), second = editor("Second"), added = editor("Added");
  ASSERT_EQ(run({"config", "set", "editors", "[\"" + first + "\",\"" + second + "\"]"}).status, 0);
  const std::string picked = file("a.txt").string();
  std::filesystem::remove(first);  // removed: Second moves up to 12000, nothing is at 12001
  // The two ways a place can go stale: 12001 is past the end of the shortened list, and 12000
  // exists but holds Second instead of First.
  for (const auto& [tag, seen] : {std::pair{"openWith:12001", "Second"}, {"openWith:12000", "First"}}) {
    const auto ran = run({"run", tag, "--seen", seen, "--", picked});
    EXPECT_EQ(ran.status, 1) << tag;
    EXPECT_NE(ran.err.find("“" + std::string(seen) + "”不在原来的位置"), std::string::npos) << ran.err;
  }
  // The list is now Added, Second, and both entries exist, so Second is at 12001 and 12000 belongs
  // to Added.
  ASSERT_EQ(run({"config", "set", "editors", "[\"" + added + "\",\"" + second + "\"]"}).status, 0);
  EXPECT_EQ(run({"run", "openWith:12000", "--seen", "Second", "--", picked}).status, 1);  // added before it
  // An application starts apart from the command, so one started by mistake needs a moment to
  // leave its record before its absence means anything.
  usleep(200'000);
  EXPECT_FALSE(std::filesystem::exists(recorded)) << "an editor was started";

  const auto opened = run({"run", "openWith:12001", "--seen", "Second", "--", picked});
  EXPECT_EQ(opened.status, 0) << opened.err;
  // Waits at most 200 × 25 ms = 5 s, and stops as soon as the record appears; the command may end
  // before the editor has written it.
  for (int i = 0; i < 200 && !std::filesystem::exists(recorded); ++i) usleep(25'000);
  EXPECT_TRUE(std::filesystem::exists(recorded)) << "the editor shown was not started";
}

// The new file is revealed over the session bus. A bus that takes the connection and never
// answers costs a few seconds and a log line; the command ends, and the user sees no error.
TEST_F(CommandTest, NewFileEndsWhenTheSessionBusNeverAnswers) {
  // Must outlive the command below, which connects to it; it stays open until the test ends.
  TestSupport::SilentSocket bus(storage / "bus");
  // Goes past run() because `timeout` has to be the program started, with the command as its
  // argument. `timeout` itself is looked up in the PATH given here.
  const auto made = TestSupport::runProgram(
      // Bounded from outside too: a command that hangs fails the test (status 124) instead of stalling it.
      {"timeout", "30", TDL_COMMAND, "run", "新建文件/文本文件.txt"},
      {std::vector<std::string>{"TDL_HOME=" + root.string(), "PATH=/usr/bin:/bin", "LANG=C.UTF-8",
                                "DBUS_SESSION_BUS_ADDRESS=" + bus.busAddress()},
       work.path(), true, {}});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.err, "");
  EXPECT_TRUE(std::filesystem::exists(work / "未命名.txt"));
  // The silence of the bus is recorded in the log under the storage root, while standard error
  // stays empty and the status 0.
  EXPECT_NE(TestSupport::readFile(root / "tdl.log").find("reveal failed: 会话总线在 3 秒内没有应答\n"),
            std::string::npos);
}

TEST_F(CommandTest, CopyPathInEveryStyleWithOddNames) {
  // Between them the two names hold a single quote, double quotes, spaces, a leading dash and
  // non-ASCII text.
  const auto quoted = file("it's \"new\".txt");
  const auto dashed = file("-r 中文");
  const std::string a = quoted.string(), b = dashed.string();
  // In the last row each path is wrapped in single quotes for a shell. A single quote inside ends
  // the quoting, adds an escaped quote and starts quoting again, so it's becomes 'it'\''s'; double
  // quotes and spaces need nothing more. The other two rows give one path or name per line,
  // unquoted.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"copyPath:13001", a + "\n" + b},
      {"copyPath:13003", "it's \"new\".txt\n-r 中文"},
      {"拷贝路径/终端里可用的路径", "'" + work.path().string() + "/it'\\''s \"new\".txt' '" + b + "'"},
  };
  for (const auto& [item, text] : rows) {
    const auto copied = run({"run", item, "--print", "--", a, b});
    EXPECT_EQ(copied.status, 0) << item << copied.err;
    // With --print the text goes to standard output with one newline added, which is not part of
    // the text itself.
    EXPECT_EQ(copied.out, text + "\n") << item;
  }
  // Tilde style: only the real home is shortened, and this folder is not under it.
  EXPECT_EQ(run({"run", "copyPath:13002", "--print", "--", a}).out, a + "\n");
}

// File managers hand long selections over on standard input, NUL after each path, with their
// count. A list that cannot be what its writer meant (cut short inside a path or between two,
// longer than announced, empty, too long or too many) runs nothing and says so.
TEST_F(CommandTest, PathsFromStandardInput) {
  // A newline is legal in a file name, as in `broken`, which is why the list separates paths with
  // NUL and not with line ends.
  const auto a = file("a b.txt"), dashed = file("-r 中文"), broken = file("第\n二");
  // The last path has its NUL too; without it the list would count as cut short.
  const std::string listed = dashed.string() + '\0' + broken.string() + '\0';
  // The count is optional. When given it covers the paths in the list alone: 2 here, although a
  // third path comes as an argument.
  for (const std::vector<std::string>& count : {std::vector<std::string>{}, {"--path-count", "2"}}) {
    std::vector<std::string> arguments = {"run", "copyPath:13001", "--print", "--paths-from", "-"};
    arguments.insert(arguments.end(), count.begin(), count.end());
    arguments.insert(arguments.end(), {"--", a.string()});
    const auto read = runWithInput(arguments, listed);
    EXPECT_EQ(read.status, 0) << read.err;
    // Paths given as arguments come first, then the list in its own order.
    EXPECT_EQ(read.out, a.string() + "\n" + dashed.string() + "\n" + broken.string() + "\n");
  }

  std::string tooMany;
  // Runs from 0 to 250000 inclusive, which makes 250,001 paths, one over the limit. The NUL is
  // added as a string of its own because a literal "/a\0" would end at the NUL when appended.
  for (int i = 0; i <= 250000; ++i) tooMany += "/a" + std::string(1, '\0');
  // Few paths, each thousands of names deep (a path costs the command some 50 bytes a name): a
  // run of slashes is no name and a long name is one, so each path holds 8,001 names.
  std::string deepPath = "/a" + std::string(8000, '/') + std::string(4000, 'b') + "//";
  // The names are a, the run of b and 7,999 times c, which makes 8,001. The path is 2 + 8,000 +
  // 4,000 + 2 + 15,998 = 28,002 bytes long.
  for (int n = 0; n < 7999; ++n) deepPath += "c/";
  std::string tooDeep;
  // 250 paths of 28,003 bytes with their NUL are 7,000,750 bytes, so the list may hold 512,000 +
  // 7,000,750 / 8 = 1,387,093 names, rounded down. It holds 250 × 8,001 = 2,000,250 and is refused
  // with that limit in the message.
  for (int i = 0; i < 250; ++i) tooDeep += deepPath + '\0';
  // Many short paths of one-letter names: fewer names than the ceiling, but more than the list's
  // bytes allow (512,000 and one for every 8 bytes: 512,000 + 2,100,000 / 8).
  std::string shallowButMany;
  // Each path is 20 bytes and a NUL, with 10 names: 1,000,000 names in 2,100,000 bytes, against
  // 774,500 allowed.
  for (int i = 0; i < 100000; ++i) shallowButMany += std::string("/a/b/c/d/e/f/g/h/i/j") + '\0';
  // An empty `count` means that --path-count is left out. The first row lacks the final NUL, so
  // its last path may be cut; the second ends cleanly but brings 2 of 3 paths, which only the
  // count can reveal. For the same reason empty input is "empty" without a count and "incomplete"
  // when 2 were announced.
  const struct {
    std::string bytes, count, message;
  } refused[] = {
      {a.string() + '\0' + dashed.string(), "", "路径列表不完整，什么都没有做"},
      {a.string() + '\0' + dashed.string() + '\0', "3", "路径列表不完整，什么都没有做"},
      {listed, "1", "路径列表比给出的路径数长，什么都没有做"},
      {"", "", "路径列表是空的，什么都没有做"},
      {"", "2", "路径列表不完整，什么都没有做"},
      {std::string(64 * 1024 * 1024, 'x') + '\0' + "y" + '\0', "", "路径列表太长，超过了 64 MiB"},
      {tooMany, "", "路径列表太长，超过了 250000 个路径"},
      {tooDeep, "250", "路径列表太深，所有路径里的各级名称加起来超过了 1387093 个"},
      {shallowButMany, "100000", "路径列表太深，所有路径里的各级名称加起来超过了 774500 个"},
  };
  for (const auto& [bytes, count, message] : refused) {
    std::vector<std::string> arguments = {"run", "copyPath:13001", "--print", "--paths-from", "-"};
    // Left out altogether when empty, since passing an empty value would test the parsing of the
    // number instead of the list.
    if (!count.empty()) arguments.insert(arguments.end(), {"--path-count", count});
    const auto result = runWithInput(arguments, bytes);
    EXPECT_EQ(result.status, 1) << message;
    // No path may be printed, not even those that arrived whole before the fault was noticed.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Tandrel: " + message + "\n");
  }
}

TEST_F(CommandTest, CutThenPaste) {
  std::filesystem::create_directories(work / "from");
  std::filesystem::create_directories(work / "to");
  const auto a = file("from/a b.txt");
  const auto c = file("from/中文.png");
  // Already in the target under the same name as one of the cut files, so the paste has to deal
  // with a clash.
  file("to/a b.txt");
  EXPECT_EQ(run({"run", "剪切", a.string(), c.string()}).status, 0);
  const auto menu = run({"menu", "--target", (work / "to").string()});
  // The title carries the number of marked files, so the menu run has read what the cut run left
  // in storage.
  EXPECT_NE(menu.out.find("粘贴到这里（2 项）    [paste: 0]"), std::string::npos) << menu.out;

  // No --target here: the folder is the working directory given to run().
  const auto pasted = run({"run", "粘贴到这里（2 项）"}, work / "to");
  EXPECT_EQ(pasted.status, 0) << pasted.err;
  // The arriving file gives way and takes " 2" before its extension; the file that was there keeps
  // its name.
  EXPECT_TRUE(std::filesystem::exists(work / "to" / "a b 2.txt"));
  EXPECT_TRUE(std::filesystem::exists(work / "to" / "中文.png"));
  EXPECT_FALSE(std::filesystem::exists(a));
  // file() wrote "to/a b.txt" into this one and "from/a b.txt" into the other, so the content
  // proves it was not overwritten.
  EXPECT_EQ(TestSupport::readFile(work / "to" / "a b.txt"), "to/a b.txt");
}

TEST_F(CommandTest, ReportedErrorsGiveStatusOne) {
  std::filesystem::create_directories(work / "Photos" / "inside");
  // Marking the folder succeeds, because the conflict depends on where it is pasted; the error
  // belongs to the paste below.
  EXPECT_EQ(run({"run", "cut:10000", (work / "Photos").string()}).status, 0);
  const auto pasted = run({"run", "paste:0", "--target", (work / "Photos" / "inside").string()});
  EXPECT_EQ(pasted.status, 1);
  EXPECT_NE(pasted.err.find("Tandrel: 有文件没移过去：“Photos”不能移进它自己里面"), std::string::npos) << pasted.err;

  // A cut that cannot be made or saved is no silent success.
  const auto wholeDisk = run({"run", "cut:10000", "/"});
  EXPECT_EQ(wholeDisk.status, 1);
  EXPECT_NE(wholeDisk.err.find("Tandrel: “/”不能剪切"), std::string::npos) << wholeDisk.err;
  // Puts a plain file where the storage folder should be, so nothing can be saved beneath it and
  // the system answers "Not a directory". The same folder could be cut at the start of this test,
  // so it is the saving that fails here.
  std::filesystem::remove_all(root);
  TestSupport::writeFile(root, "a file where the storage folder belongs");
  const auto unsaved = run({"run", "cut:10000", (work / "Photos").string()});
  EXPECT_EQ(unsaved.status, 1);
  EXPECT_NE(unsaved.err.find("Tandrel: 剪切失败：Not a directory"), std::string::npos) << unsaved.err;
}

TEST_F(CommandTest, AClipboardOutOfReachIsAFailure) {
  // Without --print the path goes to the clipboard, which needs a graphical session.
  const auto copied = run({"run", "copyPath:13001", "--", file("a.txt").string()});  // no DISPLAY here
  EXPECT_EQ(copied.status, 1);
  EXPECT_EQ(copied.err, "Tandrel: 无法访问剪贴板：没有图形会话\n");
}

TEST_F(CommandTest, TextFromOutsideReachesTheTerminalEscaped) {
  // The file name holds a real escape byte, which a terminal would obey as a colour change. The
  // hex escape ends at the bracket, since that is no hex digit.
  TestSupport::writeFile(root / "Templates" / "red\x1b[31m.txt", "");
  const auto menu = run({"menu"});
  EXPECT_NE(menu.out.find("red\\x1b[31m.txt"), std::string::npos) << menu.out;
  // Searches the whole output, so the byte may not slip through beside its escaped form either.
  EXPECT_EQ(menu.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(run({"menu", "--titles"}).out.find("red"), std::string::npos) << "not offered to the shell";

  const auto unknown = run({"run", "no\x1b]0;title\x07 item"});
  // The item's title is echoed in the error message, so it must be escaped on standard error as
  // well; the status is 2 because no such item exists.
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("no\\x1b]0;title\\x07 item"), std::string::npos) << unknown.err;
  EXPECT_EQ(unknown.err.find('\x1b'), std::string::npos);
}

TEST_F(CommandTest, ConfigSetWarnsOfApplicationsThatAreNotThere) {
  const auto terminal = run({"config", "set", "terminal", "/nonexistent/x"});
  EXPECT_EQ(terminal.status, 0);
  EXPECT_EQ(terminal.err, "tandrel: warning: terminal names /nonexistent/x, which is not there; saved anyway\n");
  // Three entries but one warning: /bin/sh exists, and the empty entry is passed over without a
  // word.
  const auto editors = run({"config", "set", "editors", R"(["/bin/sh","~/bin/kitty",""])"});
  EXPECT_EQ(editors.status, 0);
  EXPECT_EQ(editors.err, "tandrel: warning: editors names ~/bin/kitty, which is not there; saved anyway\n");
  const std::string saved = TestSupport::readFile(root / "config.json");
  // The file is written with each slash as \/ and with spaces around the colon, so the search has
  // to use that form; the raw string keeps the backslashes as they are.
  EXPECT_NE(saved.find(R"("terminal" : "\/nonexistent\/x")"), std::string::npos) << saved;
  EXPECT_NE(saved.find(R"("~\/bin\/kitty")"), std::string::npos) << saved;
  EXPECT_EQ(run({"config", "set", "terminal", "/bin/sh"}).err, "");

  // Desktop entries are there but cannot start: their program is not installed.
  TestSupport::writeFile(work / "gone.desktop", "[Desktop Entry]\nType=Application\nName=Gone\nExec=tandrel-gone %F\n");
  // Exec names sh, which is installed, so the warning can come only from TryExec.
  TestSupport::writeFile(work / "tried.desktop",
                         "[Desktop Entry]\nType=Application\nName=T\nTryExec=/nonexistent/t\nExec=sh\n");
  // The entry that can start, placed between faulty ones: it must not be mentioned in the
  // warnings.
  TestSupport::writeFile(work / "fine.desktop", "[Desktop Entry]\nType=Application\nName=Fine\nExec=sh -c true\n");
  TestSupport::writeFile(work / "link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nExec=sh\n");
  const auto entries = run({"config", "set", "editors",
                            "[\"" + (work / "gone.desktop").string() + "\",\"" + (work / "tried.desktop").string() +
                                "\",\"" + (work / "fine.desktop").string() + "\",\"" + (work / "link.desktop").string() +
                                "\"]"});
  EXPECT_EQ(entries.status, 0);
  // Three warnings for four entries, in the order of the list. Each gives its own reason: the
  // missing Exec program, the missing TryExec program, and an entry that is a link instead of an
  // application.
  EXPECT_EQ(entries.err, "tandrel: warning: editors names " + (work / "gone.desktop").string() +
                             ", whose program tandrel-gone is not installed; saved anyway\n"
                             "tandrel: warning: editors names " + (work / "tried.desktop").string() +
                             ", whose program /nonexistent/t is not installed; saved anyway\n"
                             "tandrel: warning: editors names " + (work / "link.desktop").string() +
                             ", which GLib does not take for an application it can start; saved anyway\n");
  EXPECT_NE(TestSupport::readFile(root / "config.json").find("gone.desktop"), std::string::npos);
}

TEST_F(CommandTest, ConfigSetsAtTheSameTimeKeepEveryChange) {
  ASSERT_EQ(run({"config", "set", "showOmbrix", "true"}).status, 0);
  const std::vector<std::string> keys = {"showNewFile",  "showTerminal",   "showOpenWith", "showCopyPath",
                                         "showCutPaste", "showImageTools", "showOmbrix"};
  // The value goes false, true, false, so from the second round on a lost write leaves the
  // opposite value of the round before and is noticed.
  for (int round = 0; round < 3; ++round) {
    std::vector<std::thread> writers;
    const std::string value = round % 2 ? "true" : "false";
    // Each thread starts a process of its own, and the seven processes compete for one
    // config.json. run() only reads the fixture's members, so the threads may share it;
    // runWithInput() sets `input` and could not be used here.
    for (const std::string& key : keys)
      writers.emplace_back([&, key] { EXPECT_EQ(run({"config", "set", key, value}).status, 0); });
    // All writers must have finished before the file is read, or a change still on its way would
    // look lost.
    for (auto& writer : writers) writer.join();
    const std::string saved = TestSupport::readFile(root / "config.json");
    for (const std::string& key : keys)
      EXPECT_NE(saved.find("\"" + key + "\" : " + value), std::string::npos) << key << " lost in round " << round;
  }
}

TEST_F(CommandTest, TerminalStartsInTheFolder) {
  const auto terminal = work / "stand-in-terminal.desktop";
  {
    // The braces close the stream, and so flush the file, before the command reads it.
    std::ofstream desktop(terminal);
    desktop << "[Desktop Entry]\nType=Application\nName=Stand-in Terminal\nCategories=System;TerminalEmulator;\n"
            << "Exec=" << TDL_RECORDER << "\n";
  }
  ASSERT_EQ(run({"config", "set", "terminal", terminal.string()}).status, 0);
  std::filesystem::create_directories(work / "a folder");
  // A session bus address left behind (tmux, su, ssh) holds up only what the bus starts.
  const auto opened = run({"run", "在这里打开终端", "--", (work / "a folder").string()}, {},
                          {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + (storage / "gone-bus").string()});
  EXPECT_EQ(opened.status, 0) << opened.err;
  // Up to 5 s for the terminal to leave its record, as it may still be starting when the command
  // ends.
  for (int i = 0; i < 200 && !std::filesystem::exists(recorded); ++i) usleep(25'000);
  const std::string record = TestSupport::readFile(recorded);
  std::vector<std::string> fields;
  // Every field in the record ends with NUL. Each turn takes the text up to the next one and
  // starts again behind it, so "a", NUL, "b", NUL gives a and b; anything after the last NUL is
  // ignored.
  for (size_t start = 0, end; (end = record.find('\0', start)) != std::string::npos; start = end + 1)
    fields.push_back(record.substr(start, end - start));
  // Stops the test here when the record is short, since fields[1] is read next.
  ASSERT_GE(fields.size(), 6u) << record;
  EXPECT_EQ(fields[1], (work / "a folder").string());
  EXPECT_EQ(fields.size(), 6u) << "the folder is the working directory, not an argument";
}

// A start that fails at once is a failure like any other: said, and status 1.
TEST_F(CommandTest, ATerminalThatCannotStartIsReported) {
  std::filesystem::create_directories(work / "a folder");
  TestSupport::writeFile(work / "link.desktop", "[Desktop Entry]\nType=Link\nName=L\nURL=file:///\n");
  struct Row {
    std::string terminal, why;
  };
  // Three things that exist and still cannot be started: a file without execute permission, a
  // folder, and a desktop entry that is not an application. Calling file() twice writes the same
  // file again and returns the same path.
  const Row rows[] = {
      {file("notes.txt").string(), file("notes.txt").string() + " 不能执行"},
      {(work / "a folder").string(), (work / "a folder").string() + " 不能执行"},
      {(work / "link.desktop").string(), "不是应用程序的 .desktop 文件"},
  };
  for (const auto& [terminal, why] : rows) {
    SCOPED_TRACE(terminal);
    // Saving such a setting succeeds; the failure shows up when the terminal is opened.
    ASSERT_EQ(run({"config", "set", "terminal", terminal}).status, 0);
    const auto opened = run({"run", "openTerminal:10000", "--", (work / "a folder").string()});
    EXPECT_EQ(opened.status, 1);
    EXPECT_EQ(opened.err, "Tandrel: 无法启动这个应用：" + terminal + "：" + why + "\n");
  }
  // A relative path gets another message from the rows above: it is reported as no such
  // application, not as one that failed to start.
  ASSERT_EQ(run({"config", "set", "terminal", "bin/xterm"}).status, 0);
  const auto relative = run({"run", "openTerminal:10000", "--", (work / "a folder").string()});
  EXPECT_EQ(relative.status, 1);
  EXPECT_EQ(relative.err, "Tandrel: 没有这个应用：bin/xterm\n");
}

TEST_F(CommandTest, MenuAsJSON) {
  // These switches leave the cut item alone in the menu of a text file, so the JSON can be
  // compared as a whole.
  EXPECT_EQ(run({"config", "set", "showTerminal", "false"}).status, 0);
  EXPECT_EQ(run({"config", "set", "showCopyPath", "false"}).status, 0);
  EXPECT_EQ(run({"config", "set", "showOpenWith", "false"}).status, 0);
  EXPECT_EQ(run({"menu", "--json", file("a.txt").string()}).out,
            R"([{"title":"剪切","action":"cut:","tag":10000,"image":"scissors","submenu":null}])"
            "\n");
  EXPECT_EQ(run({"config", "set", "showCutPaste", "false"}).status, 0);
  EXPECT_EQ(run({"config", "set", "showNewFile", "false"}).status, 0);
  // With the last groups switched off too, a menu without entries is printed as null and not as an
  // empty list.
  EXPECT_EQ(run({"menu", "--json", "--kind", "toolbar"}).out, "null\n");
}

TEST_F(CommandTest, ConfigSetRefusesToWriteOverAFileThatDoesNotRead) {
  const auto config = root / "config.json";
  // The fourth line is ",}": the comma in column 1 is accepted, and the brace in column 2 stands
  // where another key must follow. That is the position the message has to give.
  const std::string typo = "{\n  \"showOmbrix\" : false,\n  \"terminal\" : \"\\/usr\\/bin\\/xterm\"\n,}\n";
  TestSupport::writeFile(config, typo);

  const auto refused = run({"config", "set", "showTerminal", "false"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find(config.string() + " cannot be read: parse error at line 4, column 2"), std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("--force"), std::string::npos);
  // Byte for byte the same, so the user can still correct the typing error and keep the settings.
  EXPECT_EQ(TestSupport::readFile(config), typo);

  // A value that is not UTF-8 is refused before anything else.
  const auto notText = run({"config", "set", "--force", "terminal", "/usr/bin/caf\xe9"});
  // The last byte, E9, opens a three-byte UTF-8 sequence that never comes. --force covers an
  // unreadable file, not a bad value, so the file must be untouched here too.
  EXPECT_EQ(notText.status, 1);
  EXPECT_EQ(notText.err, "tandrel: the value for terminal is not valid UTF-8 text; nothing was changed\n");
  EXPECT_EQ(TestSupport::readFile(config), typo);

  // --force starts again from the defaults, as asked.
  EXPECT_EQ(run({"config", "set", "--force", "showTerminal", "false"}).status, 0);
  const std::string written = TestSupport::readFile(config);
  EXPECT_NE(written.find("\"showTerminal\" : false"), std::string::npos);
  // The unreadable file said false, so true shows that nothing was salvaged from it and the
  // default was used.
  EXPECT_NE(written.find("\"showOmbrix\" : true"), std::string::npos);
  EXPECT_EQ(run({"config", "set", "showOmbrix", "false"}).status, 0);  // a file that reads is changed as ever
}

TEST_F(CommandTest, AMenuLoadsNoCodecHttpClientGioOrToolkit) {
  const auto picture = file("photo.png");
  // LD_DEBUG=files makes the dynamic loader report on standard error each library it opens. The
  // picture brings the image tools into the menu, so the test covers listing them without loading
  // what performs them.
  const auto shown = run({"menu", picture.string()}, {}, {"LD_DEBUG=files"});
  EXPECT_NE(shown.out.find("图片"), std::string::npos);
  // Without this check the searches below would also pass if the loader had reported nothing at
  // all.
  EXPECT_NE(shown.err.find("libtandrel-core"), std::string::npos) << "the loader reported what it opened";
  for (const std::string library : {"libvips", "libheif", "libcurl", "libtandrel-images", "libtandrel-companion",
                                    "libgtk", "libgio", "libtandrel-desktop"})
    EXPECT_EQ(shown.err.find(library), std::string::npos) << library;
}

TEST_F(CommandTest, UsageErrorsGiveStatusTwo) {
  // Status 2 is for a command line that makes no sense, status 1 for a valid request that failed.
  // Among the rows are --seen with a title path instead of a tag, options without their value, a
  // count with trailing letters, a count without a list, and unknown settings or values.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"frobnicate"},
                                             {"run"},
                                             {"run", "no/such item"},
                                             {"run", "unknown:12"},
                                             {"run", "拷贝路径/完整路径", "--seen", "完整路径"},
                                             {"run", "newFile:1000", "--seen"},
                                             {"menu", "--kind", "window"},
                                             {"menu", "--target"},
                                             {"run", "copyPath:13001", "--host", "finder", "x"},
                                             {"run", "copyPath:13001", "--paths-from", "list.txt"},
                                             {"run", "copyPath:13001", "--paths-from", "-", "--path-count", "2x"},
                                             {"run", "copyPath:13001", "--path-count", "2", "x"},
                                             {"menu", "--host", "nemo"},
                                             {"config", "set", "showTerminal", "maybe"},
                                             {"config", "set", "colour", "red"}}) {
    const auto result = run(arguments);
    EXPECT_EQ(result.status, 2) << arguments[0];
    EXPECT_FALSE(result.err.empty());
  }
  for (const std::string verb : {"menu", "run", "config"}) {
    const auto help = run({verb, "--help"});
    // Help that was asked for is no error: status 0, with the text on standard output.
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: tandrel " + verb), std::string::npos);
  }
}

}  // namespace

namespace {

// Whether `text` holds a CJK ideograph or full-width punctuation (U+3000-303F, U+FF00-FFEF).
bool holdsChinese(const std::string& text) {
  // Walks the text one UTF-8 character at a time and stops at the first match. Every step moves on
  // by at least one byte, so the loop also ends on malformed text.
  for (size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // The lead byte tells how many bytes the character has. A stray continuation byte (80 to BF)
    // counts as one byte of its own and falls in none of the ranges below.
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // The mask strips the length marker from the lead byte. For 剪, E5 89 AA, the length is 3 and
    // the mask 0F, leaving 5; adding six bits from each of the next two bytes gives 149 and then
    // 526A, which is in the first range.
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length && at + i < text.size(); ++i) point = point << 6 | (text[at + i] & 0x3F);
    // Curly quotes and the ellipsis lie outside these ranges, so English text that uses them does
    // not count as Chinese.
    if ((point >= 0x4E00 && point <= 0x9FFF) || (point >= 0x3000 && point <= 0x303F) ||
        (point >= 0xFF00 && point <= 0xFFEF))
      return true;
    at += length;
  }
  return false;
}

}  // namespace

TEST_F(CommandTest, MenusInTheUsersLanguage) {
  const std::string catalogues = "TDL_LOCALEDIR=" TDL_BUILD_LOCALEDIR;
  // LC_ALL outranks the LANG=C.UTF-8 that run() sets, so the language changes without touching the
  // base environment.
  const auto in = [&](const char* locale) { return std::vector<std::string>{catalogues, "LC_ALL=" + std::string(locale)}; };
  std::filesystem::create_directories(work / "folder");
  const auto picture = file("photo.png"), a = file("a.txt"), b = file("b.txt");
  // The default templates are named in the language of the first menu: English here, so that
  // no Chinese file name shows in the English menus.
  const auto english = run({"menu", picture.string()}, {}, in("en_US.UTF-8"));
  // Found by its English title, and it leaves two marked files behind, so the folder's menu below
  // has a paste item with a count to translate.
  EXPECT_EQ(run({"run", "Mark to Move", a.string(), b.string()}, {}, in("en_US.UTF-8")).status, 0);

  const std::vector<std::vector<std::string>> selections = {
      {"menu", picture.string()}, {"menu", "--target", (work / "folder").string()}, {"menu", a.string(), b.string()}};
  for (const auto& selection : selections) {
    const std::string shown = run(selection, {}, in("en_US.UTF-8")).out;
    EXPECT_FALSE(holdsChinese(shown)) << shown;
    // With a catalogue folder that does not exist, the titles appear as they stand in the source,
    // in Simplified Chinese. This is the baseline for the comparisons below.
    const std::string today = run(selection, {}, {"TDL_LOCALEDIR=/nonexistent"}).out;
    EXPECT_TRUE(holdsChinese(today)) << today;
    EXPECT_EQ(run(selection, {}, {catalogues}).out, today) << "the C locale reads as without catalogues";
    const std::string traditional = run(selection, {}, in("zh_TW.UTF-8")).out;
    EXPECT_TRUE(holdsChinese(traditional));
    // Both outputs are Chinese, so only a difference shows that the Traditional Chinese catalogue
    // was read.
    EXPECT_NE(traditional, today) << traditional;
    // LANGUAGE comes before the locale, and Simplified Chinese is the source itself.
    EXPECT_EQ(run(selection, {}, {catalogues, "LC_ALL=en_US.UTF-8", "LANGUAGE=zh_CN"}).out, today);
    // Locales that are not generated here still choose their language.
    EXPECT_EQ(run(selection, {}, {catalogues, "LC_MESSAGES=en_GB.UTF-8"}).out, shown);
    // Hong Kong is given the same Traditional Chinese text as Taiwan, just as en_GB above reads
    // like en_US.
    EXPECT_EQ(run(selection, {}, {catalogues, "LC_MESSAGES=zh_HK.UTF-8"}).out, traditional);
  }
  // Without TDL_LOCALEDIR the command reads the catalogues beside it, laid out as when installed.
  EXPECT_EQ(run({"menu", picture.string()}, {}, {"LC_ALL=en_US.UTF-8"}).out, english.out);
  EXPECT_NE(english.out.find("Image Tools    [noop"), std::string::npos) << english.out;
  EXPECT_NE(english.out.find("  Convert to PNG    [imageAction: 14001]"), std::string::npos) << english.out;
  const auto folder = run({"menu", "--target", (work / "folder").string()}, {}, in("en_US.UTF-8")).out;
  // The number in the translated title is that of the two files marked at the start of this test.
  EXPECT_NE(folder.find("Move 2 Marked Items Here    [paste: 0]"), std::string::npos) << folder;
  EXPECT_NE(folder.find("  Text File.txt    [newFile:"), std::string::npos) << folder;

  // A language without a catalogue gets English; an item is found by its title in the language
  // shown and in Simplified Chinese.
  const auto german = run({"run", "Copy Path/Just the Name", "--print", picture.string()}, {},
                          {catalogues, "LC_ALL=en_US.UTF-8", "LANGUAGE=de"});
  // Had the fallback been the source text, this English title would still have to be found some
  // other way; the item is looked up under the titles shown, which are English here.
  EXPECT_EQ(german.out, "photo.png\n") << german.err;
  const auto source = run({"run", "拷贝路径/名称", "--print", picture.string()}, {}, in("zh_TW.UTF-8"));
  EXPECT_EQ(source.out, "photo.png\n") << source.err;
  const auto unknown = run({"run", "Copy Path/Nom", picture.string()}, {}, in("en_US.UTF-8"));
  // The first part of the path matches and the last does not; a partial match must not run
  // anything.
  EXPECT_EQ(unknown.status, 2);
}

TEST_F(CommandTest, MessagesInTheUsersLanguage) {
  const std::vector<std::string> english = {"TDL_LOCALEDIR=" TDL_BUILD_LOCALEDIR, "LC_ALL=en_US.UTF-8"};
  std::filesystem::create_directories(work / "Photos" / "inside");
  // Marked without a language setting: the message below follows the language of the run that
  // reports it, not of the run that made the mark.
  EXPECT_EQ(run({"run", "cut:10000", (work / "Photos").string()}).status, 0);
  const auto pasted = run({"run", "paste:0", "--target", (work / "Photos" / "inside").string()}, {}, english);
  EXPECT_EQ(pasted.status, 1);
  EXPECT_EQ(pasted.err, "Tandrel: Some files were not moved: “Photos” cannot be moved into itself\n");

  // file() fills broken.png with its own name, so it is a picture by extension only. The item is
  // found and run, and reading the content is what fails: status 1, not 2.
  const auto unreadable = run({"run", "Image Tools/Convert to JPG", file("broken.png").string()}, {}, english);
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_EQ(unreadable.err, "Tandrel: “broken.png” is not a readable image\n");
}

// Adds the titles to `titles` in menu order, each parent before its children, and goes into
// submenus by calling itself. An entry may bring a group heading, a title, both or neither; a
// `submenu` that is null ends the descent.
void collectTitles(const nlohmann::json& entries, std::vector<std::string>& titles) {
  for (const auto& entry : entries) {
    if (entry.contains("group")) titles.push_back(entry.at("group"));
    if (!entry.contains("title")) continue;
    titles.push_back(entry.at("title"));
    if (entry.at("submenu").is_array()) collectTitles(entry.at("submenu"), titles);
  }
}

// Our items sit in the file manager's own menu: a title it uses already reads as its item (our
// 剪切 as its Cut, whose Paste then stays grey). The titles of the five file managers' menus, from
// their catalogues (Nautilus 43, Nemo 5.6, Caja 1.26, Thunar 4.18, Dolphin 22.12 with KIO),
// without mnemonics, in English and in Traditional Chinese.
TEST_F(CommandTest, TitlesAreNotTheFileManagersOwn) {
  // Everything here must be in lower case, because the titles are lowered before the lookup.
  const std::set<std::string> theirs = {
      "open with…", "open with", "open with other application…", "open in terminal", "open terminal here",
      "open terminal", "cut", "copy", "paste", "paste into folder", "copy location", "move here", "new file",
      "new folder", "send to", "name", "name only", "image", "以此開啟", "以其他應用程式開啟…", "開啟方式…",
      "開啟方式", "在終端機開啟", "在此開啟終端機", "開啟終端機", "剪下", "複製", "貼上", "貼上至資料夾",
      "貼上至資料夾內", "貼入資料夾", "貼到資料夾中", "複製位置", "移動到這裡", "移動至此", "移至此", "新檔案",
      "名稱", "限用名稱", "圖片", "傳送至"};
  const auto editor = work / "kate.desktop";
  // Declares that it opens folders, so it is a candidate for the folder's menu as well as the
  // picture's.
  TestSupport::writeFile(editor, "[Desktop Entry]\nType=Application\nName=Kate\nExec=sh %F\nMimeType=inode/directory;\n");
  ASSERT_EQ(run({"config", "set", "editors", "[\"" + editor.string() + "\"]"}).status, 0);
  const auto picture = file("photo.png");
  // A marked file brings the paste item into the folder's menu, so its title is checked too.
  ASSERT_EQ(run({"run", "cut:10000", picture.string()}).status, 0);
  for (const char* locale : {"en_US.UTF-8", "zh_TW.UTF-8"}) {
    const std::vector<std::string> language = {"TDL_LOCALEDIR=" TDL_BUILD_LOCALEDIR, "LC_ALL=" + std::string(locale)};
    std::vector<std::string> titles;
    for (const auto& menu : {run({"menu", "--json", picture.string()}, {}, language),
                             run({"menu", "--json", "--target", work.path().string()}, {}, language)}) {
      ASSERT_EQ(menu.status, 0) << menu.err;
      collectTitles(nlohmann::json::parse(menu.out), titles);
    }
    // A lower bound on what was collected; with an empty or badly read menu the loop below would
    // pass without comparing anything.
    EXPECT_GT(titles.size(), 30u) << locale;
    for (std::string title : titles) {
      // Works on a copy, byte by byte. The unsigned char parameter matters because tolower takes
      // no negative values, which the bytes of Chinese text could be as plain char; in the C
      // locale those bytes come back unchanged.
      std::transform(title.begin(), title.end(), title.begin(), [](unsigned char c) { return std::tolower(c); });
      // Compares whole titles, so "copy path" is allowed although "copy" is in the set.
      EXPECT_FALSE(theirs.contains(title)) << locale << ": " << title;
    }
  }
}
