/*
 * Posts work to the queues in each of their ways (main, delayed, background and started tasks),
 * drains them with one runUntilIdle, and then checks what ran. The tasks write to a shared
 * Journal, which keeps the order and the thread of each entry. The queues are declared before the
 * journal, and the checks come after runUntilIdle, when the tasks that hold references to the
 * test's locals are done.
 */
#include "platform/linux/work_queues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What ran, in order, and whether on the host's thread.
struct Journal {
  void add(std::string what) {
    // One lock covers both lists, so the same index in entries and onHost means the same task.
    std::lock_guard lock(mutex);
    entries.push_back(std::move(what));
    onHost.push_back(std::this_thread::get_id() == host);
  }
  std::mutex mutex;
  std::vector<std::string> entries;
  std::vector<bool> onHost;
  // Taken on the constructing thread, so a Journal must be made on the thread that calls
  // runUntilIdle.
  std::thread::id host = std::this_thread::get_id();
};

TEST(WorkQueues, MainTasksRunOnTheHostThreadDelayedOnesAfterTheirDelay) {
  Platform::Linux::WorkQueues queues;
  Journal journal;
  Clock::duration lateWaited{}, earlyWaited{};
  // Read before anything is posted, so a measured wait can't come out shorter than the real one.
  const auto posted = Clock::now();

  // The longer delay is posted first: order must follow the due times, not the posting.
  queues.asyncAfter(120ms, [&] {
    lateWaited = Clock::now() - posted;
    journal.add("late");
  });
  queues.asyncAfter(40ms, [&] {
    earlyWaited = Clock::now() - posted;
    journal.add("early");
    // Posted at about 40 ms without a delay, so it goes ahead of "late", due at 120 ms.
    queues.async([&] { journal.add("posted by early"); });
  });
  queues.async([&] { journal.add("now"); });
  queues.runUntilIdle();

  EXPECT_EQ(journal.entries, (std::vector<std::string>{"now", "early", "posted by early", "late"}));
  EXPECT_EQ(journal.onHost, std::vector<bool>(4, true));
  EXPECT_GE(earlyWaited, 40ms);
  EXPECT_GE(lateWaited, 120ms);
}

TEST(WorkQueues, RunUntilIdleWaitsForBackgroundWorkAndWhatItPosts) {
  Platform::Linux::WorkQueues queues;
  Journal journal;

  queues.background().async([&] {
    std::this_thread::sleep_for(60ms);
    journal.add("background");
    queues.async([&] { journal.add("main after background"); });
  });
  // The main queue is empty while this sleeps, and the delayed task is posted only at about 100
  // ms, so runUntilIdle must count running work, not just queued work.
  queues.start([&] {
    std::this_thread::sleep_for(100ms);
    journal.add("task");
    queues.asyncAfter(30ms, [&] { journal.add("delayed after task"); });
  });
  queues.runUntilIdle();

  // Everything ran before runUntilIdle returned; main work on the host, the rest elsewhere.
  std::lock_guard lock(journal.mutex);
  // An absent entry gives entries.size(), which is no valid index into onHost.
  auto at = [&](const std::string& what) {
    return std::find(journal.entries.begin(), journal.entries.end(), what) - journal.entries.begin();
  };
  ASSERT_EQ(journal.entries.size(), 4u);
  EXPECT_LT(at("background"), at("main after background"));
  EXPECT_LT(at("task"), at("delayed after task"));
  EXPECT_FALSE(journal.onHost[at("background")]);
  EXPECT_FALSE(journal.onHost[at("task")]);
  EXPECT_TRUE(journal.onHost[at("main after background")]);
  EXPECT_TRUE(journal.onHost[at("delayed after task")]);
}

TEST(WorkQueues, ATaskThatThrowsIsReportedAndTheRestGoOn) {
  Platform::Linux::WorkQueues queues;
  Journal journal;

  testing::internal::CaptureStderr();
  queues.async([] { throw std::runtime_error("main went wrong"); });
  queues.background().async([] { throw std::runtime_error("background went wrong"); });
  // An int has no what(), so the report expected for it ends right after "failed".
  queues.start([] { throw 42; });
  queues.async([&] { journal.add("main"); });
  queues.start([&] { journal.add("task"); });
  queues.runUntilIdle();
  const std::string errors = testing::internal::GetCapturedStderr();

  EXPECT_EQ(journal.entries.size(), 2u);
  EXPECT_NE(errors.find("main went wrong"), std::string::npos) << errors;
  EXPECT_NE(errors.find("background went wrong"), std::string::npos) << errors;
  EXPECT_NE(errors.find("Tandrel: task failed\n"), std::string::npos) << errors;
}

}  // namespace
