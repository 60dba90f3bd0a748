// The image submenu's handler on a fake desktop, with real pictures and the real codecs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <sstream>
#include <thread>

#include "extension/finder_sync.h"
#include "fakes/fake_desktop.h"
#include "images/picture_fixtures.h"
#include "storage/heavy_work_lock.h"
#include "storage/log.h"
#include "storage/paths.h"
#include "support/logged.h"
#include "support/temp_dir.h"

using namespace PictureFixtures;
namespace fs = std::filesystem;
using Where = Platform::Fake::Queues::Where;
using namespace std::chrono_literals;

namespace {

// Drives FinderSync's image handler end to end: real pictures go into a temporary folder, a menu
// item's tag picks the action, and results are read back from the folder, the log and the fake
// desktop. Actions that make files only queue background work, so a test calls choose, or show and
// then pick, and drains the queue before looking for output. The size and Base64 actions write the
// clipboard inside pick. Between show and pick a test may preset a stop, old clipboard text or a
// clipboard failure. The action code is the tag less 4000; an extra 10000 does not change it.
class ImageActionTest : public ::testing::Test {
 protected:
  ImageActionTest() { TestSupport::useFreshRoot(); }

  // A window showing the work folder with the given selection.
  void show(std::vector<fs::path> selection) {
    // Each call replaces the desktop, so the clipboard, alerts and queued work of the previous one
    // are gone. Presets therefore come after show, and queued work has to be drained before the
    // next show.
    desktop = std::make_unique<Platform::Fake::Desktop>(std::move(selection), work.path());
    finder = std::make_unique<FinderSync>(desktop->seam());
  }

  // Picks the item with `tag`; none stands for a missing sender.
  void pick(std::optional<long> tag) {
    if (tag) {
      MenuItem item;
      item.action = Action::imageAction;
      item.tag = *tag;
      finder->imageAction(&item);
    } else {
      finder->imageAction(nullptr);
    }
  }

  void choose(std::optional<long> tag, std::vector<fs::path> selection) {
    show(std::move(selection));
    pick(tag);
  }

  // Logged messages without their time stamps, "extension started" left out. A message may
  // span lines; its continuation lines carry no stamp.
  std::vector<std::string> logLines() {
    std::vector<std::string> messages = TestSupport::loggedMessages();
    std::erase(messages, "extension started");
    return messages;
  }

  std::vector<std::string> alerts() {
    std::vector<std::string> messages;
    // The title is checked here for each alert, so the tests need to compare only the messages.
    for (const auto& [title, message] : desktop->alert.shown()) {
      EXPECT_EQ(title, "Tandrel");
      messages.push_back(message);
    }
    return messages;
  }

  fs::path picture(const std::string& name, int width = 80, int height = 60) {
    save(quadrants(width, height), work / name);
    return work / name;
  }

  TestSupport::TempDir work;
  std::unique_ptr<Platform::Fake::Desktop> desktop;
  // Built on desktop's seam and declared after it, so it is destroyed first when a test ends;
  // work, declared before both, goes last.
  std::unique_ptr<FinderSync> finder;
};

TEST_F(ImageActionTest, ConvertsThePicturesAmongTheTargetsInOneBackgroundRun) {
  TestSupport::writeFile(work / "notes.txt", "text");
  // 14001 comes out as action 1, conversion to PNG. The text file is filtered out beforehand: it
  // is neither converted nor counted as a problem.
  choose(10000 + 4000 + 1, {work / "notes.txt", picture("a.jpg"), picture("b.webp")});
  EXPECT_EQ(desktop->queues.submitted().size(), 1u);
  EXPECT_EQ(desktop->queues.submitted()[0].first, Where::background);
  EXPECT_TRUE(logLines().empty());  // nothing happens before the work item runs

  desktop->queues.drain();
  EXPECT_TRUE(fs::exists(work / "a.png"));
  EXPECT_TRUE(fs::exists(work / "b.png"));
  EXPECT_EQ(logLines(), (std::vector<std::string>{"image action 1: made 2 file(s), 0 problem(s)"}));
  EXPECT_TRUE(alerts().empty());
}

TEST_F(ImageActionTest, AFailedPictureDoesNotStopTheOthersAndAllProblemsShowTogether) {
  TestSupport::writeFile(work / "broken.png", "no picture");
  // Action 11 shrinks to 50%. The repeated broken.png is not merged, so the batch counts four
  // pictures and reports that file twice; tiny.png is the third problem, because a 1 x 1 picture
  // cannot get smaller.
  choose(4000 + 11, {work / "broken.png", picture("good.png"), work / "broken.png", picture("tiny.png", 1, 1)});
  desktop->queues.drain();

  EXPECT_TRUE(fs::exists(work / "good 50%.png"));
  const std::string problems =
      "\u201cbroken.png\u201d不是能读的图片\n\u201cbroken.png\u201d不是能读的图片\n\u201ctiny.png\u201d已经不大于 50%，不用缩小";
  // The log keeps one line per record: the alert's line breaks are written as "\n" there.
  const std::string logged =
      "\u201cbroken.png\u201d不是能读的图片\\n\u201cbroken.png\u201d不是能读的图片\\n\u201ctiny.png\u201d已经不大于 50%，不用缩小";
  EXPECT_EQ(logLines(), (std::vector<std::string>{"image action 11: made 1 file(s), 3 problem(s)", "error: " + logged}));
  EXPECT_EQ(alerts(), (std::vector<std::string>{problems}));
  EXPECT_EQ(desktop->progress.steps(),
            (std::vector<std::string>{"缩小到 50% 0/4", "缩小到 50% 1/4", "缩小到 50% 2/4", "缩小到 50% 3/4",
                                      "缩小到 50% 4/4", "failed: " + problems, "end"}))
      << "failed pictures count as done too, and the progress ends as failed";
}

TEST_F(ImageActionTest, AStopEndsTheBatchAfterTheCurrentPictureAndKeepsWhatIsDone) {
  show({picture("a.png"), picture("b.png"), picture("c.png"), picture("d.png")});
  desktop->progress.stopAt = 1;  // the user stops while the second picture is being made
  pick(4000 + 2);
  desktop->queues.drain();

  EXPECT_TRUE(fs::exists(work / "a.jpg"));
  EXPECT_TRUE(fs::exists(work / "b.jpg"));
  EXPECT_FALSE(fs::exists(work / "c.jpg"));
  EXPECT_FALSE(fs::exists(work / "d.jpg"));
  // A stopped batch must not leave hidden entries with this prefix in the user's folder.
  for (const auto& entry : fs::directory_iterator(work.path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".tandrel-")) << entry.path();
  // The summary line follows the stop line, so a stopped batch still reports the two files it
  // finished.
  EXPECT_EQ(logLines(), (std::vector<std::string>{"image action 2: stopped after 2 of 4 picture(s)",
                                                  "image action 2: made 2 file(s), 0 problem(s)"}));
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(desktop->progress.steps().back(), "end");
}

// HEIC and AVIF batches take turns through the lock in the storage folder; the others never wait.
TEST_F(ImageActionTest, AHeavyBatchWaitsForTheOneHoldingTheLockAndSaysSo) {
  const fs::path one = picture("one.png", 16, 16);
  // Held in an optional so that reset() can release the lock at a chosen moment in the middle of
  // the test.
  std::optional<Paths::HeavyWorkLock> other(std::in_place, "转为 HEIC", nullptr);  // another batch's turn
  ASSERT_TRUE(other->held());

  show({one});
  pick(4000 + 4);
  // The drain blocks until the lock is free, so it runs on its own thread and leaves this one able
  // to release the lock.
  std::thread worker([&] { desktop->queues.drain(); });
  // Polls for the first progress step for at most 100 x 50 ms, about five seconds; if none comes,
  // the next check fails instead of hanging.
  for (int i = 0; i < 100 && desktop->progress.steps().empty(); ++i) std::this_thread::sleep_for(50ms);
  // EXPECT rather than ASSERT matters here: an early return would destroy a thread that is still
  // joinable, which terminates the whole test program.
  EXPECT_EQ(desktop->progress.steps(), (std::vector<std::string>{"转为 AVIF waits"}));
  EXPECT_FALSE(fs::exists(work / "one.avif"));

  // The release has to come before the join. The other way round, this thread would wait for the
  // worker while the worker waits for the lock.
  other.reset();
  worker.join();
  EXPECT_TRUE(fs::exists(work / "one.avif"));
  EXPECT_EQ(desktop->progress.steps().back(), "end");
}

TEST_F(ImageActionTest, AStopWhileWaitingForTheTurnMakesNothing) {
  // Held until the test ends, so only the stop can get the drain below to return.
  Paths::HeavyWorkLock other("转为 AVIF", nullptr);
  show({picture("one.png", 16, 16)});
  desktop->progress.stop = true;
  pick(4000 + 3);
  desktop->queues.drain();  // returns: the stop is heard while waiting
  EXPECT_FALSE(fs::exists(work / "one.heic"));
  EXPECT_EQ(logLines(), (std::vector<std::string>{"image action 3: stopped after 0 of 1 picture(s)",
                                                  "image action 3: made 0 file(s), 0 problem(s)"}));
}

TEST_F(ImageActionTest, OtherToolsDoNotWaitForAHeavyBatch) {
  Paths::HeavyWorkLock other("转为 AVIF", nullptr);
  // The heavy lock stays held by this same thread, so a PNG conversion that tried to take its turn
  // would never come back from the drain.
  choose(4000 + 1, {picture("one.jpg")});
  desktop->queues.drain();
  EXPECT_TRUE(fs::exists(work / "one.png"));
}

TEST_F(ImageActionTest, AFifoOrDeviceAmongThePicturesFailsAloneAndTheBatchGoesOn) {
  // Nothing ever writes to the pipe, so a plain blocking open for reading would hang, and
  // /dev/zero would supply bytes without end. Both names carry picture extensions and so get past
  // the filter into the batch.
  ASSERT_EQ(mkfifo((work / "pipe.png").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", work / "zero.jpg");
  choose(4000 + 22, {work / "pipe.png", picture("good.png"), work / "zero.jpg"});
  desktop->queues.drain();

  EXPECT_TRUE(fs::exists(work / "good.icns"));
  const std::string problems = "\u201cpipe.png\u201d读取失败\\n\u201czero.jpg\u201d读取失败";
  EXPECT_EQ(logLines(), (std::vector<std::string>{"image action 22: made 1 file(s), 2 problem(s)", "error: " + problems}));
}

TEST_F(ImageActionTest, APictureGoneBeforeItsTurnSaysSo) {
  show({picture("first.png"), picture("gone.png")});
  pick(4000 + 1);
  fs::remove(work / "gone.png");  // while the batch waits for its turn
  desktop->queues.drain();
  // The system's error text follows the colon. first.png adds no problem, although it is already a
  // PNG and is converted to PNG again.
  EXPECT_EQ(alerts(), (std::vector<std::string>{"\u201cgone.png\u201d读取失败：No such file or directory"}));
}

TEST_F(ImageActionTest, CountsEveryFileAScaleSetMakes) {
  choose(4000 + 21, {picture("one.png"), picture("two.jpg")});
  desktop->queues.drain();
  // Each source gives an @1x, @2x and @3x file, so two pictures make 2 x 3 = 6 files: the count is
  // of files written, not of pictures handled.
  EXPECT_EQ(logLines(), (std::vector<std::string>{"image action 21: made 6 file(s), 0 problem(s)"}));
}

TEST_F(ImageActionTest, ResizeCodesMapToTheirRequests) {
  // Action 14 limits the longer side to 1024: 1200 x 300 is reduced, while 800 x 600 already fits
  // and is refused.
  choose(10000 + 4000 + 14, {picture("small.png", 800, 600), picture("wide.png", 1200, 300)});
  desktop->queues.drain();
  EXPECT_EQ(open(work / "wide 1024.png").width(), 1024);
  EXPECT_EQ(alerts(), (std::vector<std::string>{"\u201csmall.png\u201d已经不大于 1024，不用缩小"}));
}

TEST_F(ImageActionTest, UnknownCodesAndMissingSendersRunABatchThatDoesNothing) {
  picture("a.png");
  choose(std::nullopt, {work / "a.png"});
  // Drained before the second choose, which replaces the desktop together with its queue.
  desktop->queues.drain();
  choose(4000 + 5, {work / "a.png"});
  desktop->queues.drain();
  // A missing sender counts as tag 0, and 0 - 4000 gives the -4000 in the log. Code 5 belongs to
  // no operation, so it too ends with a summary of zero files and no alert.
  EXPECT_EQ(logLines(), (std::vector<std::string>{"image action -4000: made 0 file(s), 0 problem(s)",
                                                  "image action 5: made 0 file(s), 0 problem(s)"}));
  EXPECT_EQ(names(work.path()), (std::vector<std::string>{"a.png"}));
}

TEST_F(ImageActionTest, NoPicturesMeansNothingHappens) {
  // Nothing selected, and the shown folder has no picture extension.
  choose(4000 + 1, {});
  choose(4000 + 31, {work / "x.txt"});
  // The queue and clipboard seen here belong to the second choose; the log check below covers
  // both.
  EXPECT_EQ(desktop->queues.pending(), 0u);
  EXPECT_FALSE(desktop->pasteboard.text().has_value());
  EXPECT_TRUE(logLines().empty());
}

TEST_F(ImageActionTest, CopiesSizesAtOnce) {
  choose(4000 + 31, {picture("a.png", 800, 600)});
  // Read without a drain, because sizes are measured inside pick. One picture gives the bare size;
  // with two, as below, each line starts with the file name.
  EXPECT_EQ(desktop->pasteboard.text(), "800\u00d7600");
  choose(10000 + 4000 + 31, {work / "a.png", picture("b.jpg", 640, 480)});
  EXPECT_EQ(desktop->pasteboard.text(), "a.png 800\u00d7600\nb.jpg 640\u00d7480");
  EXPECT_EQ(desktop->queues.pending(), 0u);
  EXPECT_TRUE(logLines().empty());
}

TEST_F(ImageActionTest, SizesOfNothingMeasurableLeaveTheClipboardAndSaySo) {
  TestSupport::writeFile(work / "notes.png", "not a picture");
  show({work / "notes.png"});
  desktop->pasteboard.preset("old");
  pick(4000 + 31);
  desktop->queues.drain();
  // The failed measurement must leave the old text in place rather than replace it with nothing.
  EXPECT_EQ(desktop->pasteboard.text(), "old");
  EXPECT_EQ(alerts(), (std::vector<std::string>{"没有量出任何图片的尺寸，剪贴板没有改动"}));
}

TEST_F(ImageActionTest, AClipboardOutOfReachIsReported) {
  show({picture("a.png", 800, 600)});
  desktop->pasteboard.failWith("没有图形会话");
  pick(4000 + 31);
  desktop->queues.drain();
  EXPECT_EQ(alerts(), (std::vector<std::string>{"无法访问剪贴板：没有图形会话"}));
  // The same message reaches both the alert and the log, where it gets the "error: " prefix.
  EXPECT_EQ(logLines(), (std::vector<std::string>{"error: 无法访问剪贴板：没有图形会话"}));
}

TEST_F(ImageActionTest, Base64TextsTogetherStayWithin64MiB) {
  // Ten-million-byte files are as large as one may be; five give 66,666,684 characters, just
  // under 64 MiB, and a sixth would pass it.
  std::vector<fs::path> pictures;
  for (int i = 0; i < 6; ++i) {
    pictures.push_back(work / ("p" + std::to_string(i) + ".png"));
    TestSupport::writeFile(pictures.back(), "");
    // truncate extends the empty file with zero bytes, so no large content has to be written. The
    // result is no picture at all, which is fine here because this action encodes the bytes
    // without decoding them.
    ASSERT_EQ(::truncate(pictures.back().c_str(), 10'000'000), 0);
  }
  show(pictures);
  desktop->pasteboard.preset("old");
  pick(4000 + 32);
  desktop->queues.drain();
  EXPECT_EQ(desktop->pasteboard.text(), "old");
  EXPECT_EQ(alerts(), (std::vector<std::string>{"Base64 文字合计超过 64 MB，太长了，剪贴板没有改动"}));

  pictures.pop_back();
  choose(4000 + 32, pictures);
  // Base64 turns each started group of 3 bytes into 4 characters: 10,000,000 bytes make 3,333,334
  // groups, or 13,333,336 characters. Four newlines join the five texts.
  EXPECT_EQ(desktop->pasteboard.text().value_or("").size(), 5 * 13'333'336u + 4);
}

TEST_F(ImageActionTest, Base64StopsAtTheFirstFailureAndKeepsTheClipboard) {
  const fs::path big = work / "big.png";
  TestSupport::writeFile(big, "");
  // One byte over the largest size accepted, the 10,000,000 bytes used in the test above.
  ASSERT_EQ(::truncate(big.c_str(), 10'000'001), 0);
  show({picture("small.png", 4, 4), big, work / "later.png"});
  desktop->pasteboard.preset("old");
  pick(4000 + 32);
  EXPECT_EQ(desktop->pasteboard.text(), "old");
  // The clipboard was not even emptied, although small.png before the failure could be encoded.
  EXPECT_EQ(desktop->pasteboard.clears(), 0);
  desktop->queues.drain();
  const std::string message = "\u201cbig.png\u201d超过 10 MB，转成 Base64 太长了";
  // later.png does not exist, so going on after big.png would have added a second message.
  EXPECT_EQ(alerts(), (std::vector<std::string>{message}));
  EXPECT_EQ(logLines(), (std::vector<std::string>{"error: " + message}));
}

TEST_F(ImageActionTest, DataURIsOfEveryPictureJoinedByNewlines) {
  choose(4000 + 33, {picture("a.png", 2, 2), picture("b.jpg", 2, 2)});
  const std::string text = desktop->pasteboard.text().value_or("");
  // The first newline has to be the separator between the two URIs, so the Base64 text itself must
  // not be wrapped into lines.
  const size_t newline = text.find('\n');
  ASSERT_NE(newline, std::string::npos);
  EXPECT_TRUE(text.starts_with("data:image/png;base64,")) << text.substr(0, 40);
  EXPECT_TRUE(text.substr(newline + 1).starts_with("data:image/jpeg;base64,"));
}

}  // namespace
