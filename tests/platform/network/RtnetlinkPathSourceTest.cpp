/*
 * Tests against the host's live routing state, read through rtnetlink. dumpRoutingFacts returns
 * the links and the interfaces that carry default routes, or nullopt with a log line.
 * RtnetlinkPathSource starts a monitor that posts NetworkPath values to the caller's SerialQueue
 * until it is cancelled. The delivery test compares the first path with one computed independently
 * from a fresh dump, evaluateNetworkPath and sysfs classification.
 */
#include "platform/network/RtnetlinkPathSource.h"

#include "base/DiagnosticLog.h"
#include "concurrency/RunLoop.h"
#include "concurrency/ThreadPool.h"
#include "platform/network/InterfaceTypeClassifier.h"
#include "platform/network/RtnetlinkDump.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <net/if.h>
#include <optional>
#include <string>
#include <vector>

namespace lumra {
namespace {

// These read the test machine's own routing state; nothing is sent anywhere.

TEST(RtnetlinkDumpTest, SeesLoopbackAndOnlyRoutesOverKnownLinks) {
    const auto facts = dumpRoutingFacts();
    ASSERT_TRUE(facts.has_value());
    const auto lo = std::find_if(facts->links.begin(), facts->links.end(),
                                 [](const LinkFacts& link) { return link.name == "lo"; });
    ASSERT_NE(lo, facts->links.end());
    // Loopback is found by the name lo and must also carry IFF_LOOPBACK and a positive index.
    EXPECT_NE(lo->flags & IFF_LOOPBACK, 0u);
    EXPECT_GT(lo->index, 0);
    // Every interface index used by a default route must appear among the dumped links.
    for (int index : facts->defaultRouteInterfaces) {
        EXPECT_TRUE(std::any_of(facts->links.begin(), facts->links.end(),
                                [index](const LinkFacts& link) { return link.index == index; }))
            << "default route over unknown interface " << index;
    }
}

TEST(RtnetlinkDumpTest, AFailedDumpSaysWhyInTheLog) {
    std::vector<std::string> lines;
    std::optional<RoutingFacts> facts;
    {
        // The capture redirects log lines to the lambda only while it exists, so the braces end it
        // before the checks.
        const DiagnosticLog::Capture capture([&](std::string line) { lines.push_back(line); });
        // No time at all: the first dump cannot finish.
        facts = dumpRoutingFacts(std::chrono::milliseconds(0));
    }
    EXPECT_FALSE(facts.has_value());
    // The exact text names the stage that failed first, links, and the reason.
    EXPECT_EQ(lines, std::vector<std::string>{
                         "lumra: network: routing dump failed: links: no answer in time"});
}

TEST(RtnetlinkPathSourceTest, DeliversTheCurrentPathOnItsQueueRightAfterStart) {
    RunLoop loop;
    SerialQueue queue("test.path");
    std::mutex mutex;
    std::vector<NetworkPath> paths;
    // The flag is ANDed on every delivery, so a single delivery off the queue leaves it false.
    bool onQueue = true;
    RtnetlinkPathSource source;
    auto monitor = source.startMonitor(queue, [&](NetworkPath path) {
        std::lock_guard lock(mutex);
        onQueue = onQueue && queue.isCurrent();
        paths.push_back(std::move(path));
    });
    // Waits up to 10 seconds for a first path. Cancelling comes before the assertion, so the
    // monitor stops even when nothing was delivered.
    const bool delivered = loop.runUntil(
        [&] {
            std::lock_guard lock(mutex);
            return !paths.empty();
        },
        std::chrono::seconds(10));
    monitor->cancel();
    ASSERT_TRUE(delivered);

    const auto facts = dumpRoutingFacts();
    ASSERT_TRUE(facts.has_value());
    const auto expected = evaluateNetworkPath(*facts, [](const LinkFacts& link) {
        return classifyInterfaceType(link.hardwareType,
                                     readInterfaceSysfsFacts("/sys/class/net", link.name));
    });
    // The mutex guards paths against a delivery already under way when the monitor was cancelled.
    std::lock_guard lock(mutex);
    EXPECT_EQ(paths.front(), expected);
    EXPECT_TRUE(onQueue);
}

TEST(RtnetlinkPathSourceTest, MonitorCancelledAtOnceDeliversNothing) {
    RunLoop loop;
    SerialQueue queue("test.path");
    std::atomic<int> delivered{0};
    RtnetlinkPathSource source;
    {
        // Blocked, so the first computation is still queued when cancel runs.
        std::promise<void> release;
        auto released = release.get_future().share();
        queue.post([released] { released.wait(); });
        auto monitor = source.startMonitor(queue, [&](NetworkPath) { ++delivered; });
        monitor->cancel();
        // Releasing the blocker after cancelling lets the queued first computation run, and it
        // must then deliver nothing.
        release.set_value();
    }
    std::promise<void> drained;
    // The queue is serial, so once this job runs, everything posted before it, including the
    // cancelled computation, has finished.
    queue.post([&drained] { drained.set_value(); });
    drained.get_future().wait();
    EXPECT_EQ(delivered, 0);
}

} // namespace
} // namespace lumra
