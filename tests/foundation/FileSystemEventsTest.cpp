// File-system event streams over real folders, with a short latency: which
// folders a delivery names and how often, folders that appear, move in or
// move out, an overflowing kernel queue, and a stream's life from creation
// to its release.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/FileSystemEvents.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/String.hpp"
#include "support/TemporaryFolder.hpp"

using namespace ns;
using testing_support::TemporaryFolder;
using testing_support::writeFile;

namespace {

constexpr double kLatency = 0.05;

struct Delivery {
    std::vector<std::string> folders;
    std::vector<FSEventStreamEventFlags> flags;
};

// What a stream delivers, and whether its info was released.
struct Recorder {
    std::vector<Delivery> deliveries;
    bool released = false;
    // Set by a test to release the stream from inside its callback.
    FSEventStreamRef releaseInCallback = nullptr;
};

void record(FSEventStreamRef, void* info, std::span<const FSEvent> events) {
    auto& recorder = *static_cast<Recorder*>(info);
    Delivery delivery;
    for (const auto& event : events) {
        delivery.folders.push_back(utf8(event.path));
        delivery.flags.push_back(event.flags);
    }
    recorder.deliveries.push_back(std::move(delivery));
    if (auto stream = std::exchange(recorder.releaseInCallback, nullptr)) FSEventStreamRelease(stream);
}

void released(void* info) { static_cast<Recorder*>(info)->released = true; }

FSEventStreamRef create(Recorder& recorder, const std::filesystem::path& root,
                        FSEventStreamEventId since = kFSEventStreamEventIdSinceNow,
                        FSEventStreamCreateFlags flags = kFSEventStreamCreateFlagNone) {
    const auto paths = Array::withObjects({String::withUTF8(root.string())});
    return FSEventStreamCreate(record, {&recorder, released}, paths, since, kLatency, flags);
}

FSEventStreamRef started(Recorder& recorder, const std::filesystem::path& root) {
    const auto stream = create(recorder, root);
    if (!stream) return nullptr;
    FSEventStreamScheduleWithRunLoop(stream, RunLoop::currentRunLoop(), NSDefaultRunLoopMode);
    EXPECT_TRUE(FSEventStreamStart(stream));
    return stream;
}

// Runs the loop until count deliveries came, or for at most limit.
bool waitForDeliveries(const Recorder& recorder, std::size_t count,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
    return RunLoop::currentRunLoop()->runUntil([&] { return recorder.deliveries.size() >= count; }, limit);
}

// Runs the loop for long enough that anything pending would have come.
void settle() {
    RunLoop::currentRunLoop()->runUntil([] { return false; }, std::chrono::milliseconds(300));
}

}  // namespace

TEST(FileSystemEvents, OneDeliveryNamesEachChangedFolderOnceInTheOrderOfItsFirstChange) {
    const TemporaryFolder root;
    std::filesystem::create_directories(root / "a/b");
    writeFile(root / "before.txt", "made before the start");
    Recorder recorder;
    const auto stream = started(recorder, root.path());
    ASSERT_TRUE(stream);
    settle();
    EXPECT_TRUE(recorder.deliveries.empty());  // since now

    writeFile(root / "a/b/one.txt", "1");
    writeFile(root / "top.txt", "2");
    writeFile(root / "a/b/two.txt", "3");
    std::filesystem::remove(root / "before.txt");
    ASSERT_TRUE(waitForDeliveries(recorder, 1));
    settle();
    ASSERT_EQ(recorder.deliveries.size(), 1u);
    EXPECT_EQ(recorder.deliveries[0].folders,
              (std::vector<std::string>{(root / "a/b").string(), root.path().string()}));
    EXPECT_EQ(recorder.deliveries[0].flags, (std::vector<FSEventStreamEventFlags>{0, 0}));

    ::chmod((root / "a").c_str(), 0700);  // attributes count too
    ASSERT_TRUE(waitForDeliveries(recorder, 2));
    EXPECT_EQ(recorder.deliveries[1].folders, (std::vector<std::string>{root.path().string()}));
    FSEventStreamRelease(stream);
    EXPECT_TRUE(recorder.released);
}

TEST(FileSystemEvents, NewAndMovedInFoldersAreWatchedAndMovedOutOnesAreNot) {
    const TemporaryFolder root, outside;
    std::filesystem::create_directories(outside / "incoming/deep");
    std::filesystem::create_directories(root / "leaving/deep");
    Recorder recorder;
    const auto stream = started(recorder, root.path());
    ASSERT_TRUE(stream);

    std::filesystem::create_directories(root / "new/x/y");
    std::filesystem::rename(outside / "incoming", root / "incoming");
    std::filesystem::rename(root / "leaving", outside / "leaving");
    ASSERT_TRUE(waitForDeliveries(recorder, 1));
    settle();
    recorder.deliveries.clear();

    writeFile(root / "new/x/y/file", "in a folder made after the start");
    writeFile(root / "incoming/deep/file", "in a folder moved in");
    writeFile(outside / "leaving/deep/file", "in a folder moved out");
    ASSERT_TRUE(waitForDeliveries(recorder, 1));
    settle();
    ASSERT_EQ(recorder.deliveries.size(), 1u);
    EXPECT_EQ(recorder.deliveries[0].folders,
              (std::vector<std::string>{(root / "new/x/y").string(), (root / "incoming/deep").string()}));
    FSEventStreamRelease(stream);
}

TEST(FileSystemEvents, AnOverflowingKernelQueueAsksForAScanOfTheRoot) {
    const TemporaryFolder root;
    Recorder recorder;
    const auto stream = started(recorder, root.path());
    ASSERT_TRUE(stream);
    // More distinct events than the kernel queues by default (16384), made
    // while the loop does not read them.
    for (int i = 0; i < 17000; ++i) writeFile(root / ("f" + std::to_string(i)), "");
    std::filesystem::create_directories(root / "late");
    ASSERT_TRUE(waitForDeliveries(recorder, 1));
    EXPECT_EQ(recorder.deliveries[0].folders[0], root.path().string());
    EXPECT_EQ(recorder.deliveries[0].flags[0],
              kFSEventStreamEventFlagMustScanSubDirs | kFSEventStreamEventFlagKernelDropped);

    recorder.deliveries.clear();
    settle();
    recorder.deliveries.clear();
    writeFile(root / "late/file", "in a folder whose creation was dropped");
    ASSERT_TRUE(waitForDeliveries(recorder, 1));
    EXPECT_EQ(recorder.deliveries[0].folders, (std::vector<std::string>{(root / "late").string()}));
    FSEventStreamRelease(stream);
}

TEST(FileSystemEvents, StreamsAreMadeOnlyForFoldersThatCanBeWatched) {
    const TemporaryFolder root;
    writeFile(root / "file", "");
    Recorder recorder;
    EXPECT_FALSE(create(recorder, root / "missing"));
    EXPECT_FALSE(create(recorder, root / "file"));
    EXPECT_FALSE(create(recorder, root.path(), 0));  // no history is kept
    EXPECT_FALSE(create(recorder, root.path(), kFSEventStreamEventIdSinceNow, 0x10));
    EXPECT_FALSE(FSEventStreamCreate(record, {&recorder, released}, Array::array(), kFSEventStreamEventIdSinceNow,
                                     kLatency, kFSEventStreamCreateFlagNone));
    EXPECT_FALSE(recorder.released);  // a stream not made keeps nothing of the caller's

    const auto unscheduled = create(recorder, root.path());
    ASSERT_TRUE(unscheduled);
    EXPECT_FALSE(FSEventStreamStart(unscheduled));
    FSEventStreamRelease(unscheduled);
    EXPECT_TRUE(recorder.released);
}

TEST(FileSystemEvents, StoppedStreamsDeliverNothingAndMayBeReleasedFromTheirCallback) {
    const TemporaryFolder root;
    Recorder recorder;
    const auto stream = started(recorder, root.path());
    ASSERT_TRUE(stream);
    writeFile(root / "dropped", "");
    RunLoop::currentRunLoop()->runUntil([] { return false; }, std::chrono::milliseconds(10));
    FSEventStreamStop(stream);
    settle();
    EXPECT_TRUE(recorder.deliveries.empty());

    ASSERT_TRUE(FSEventStreamStart(stream));
    recorder.releaseInCallback = stream;
    writeFile(root / "delivered", "");
    ASSERT_TRUE(waitForDeliveries(recorder, 1));
    EXPECT_TRUE(recorder.released);
    writeFile(root / "after", "");
    settle();
    EXPECT_EQ(recorder.deliveries.size(), 1u);
}
