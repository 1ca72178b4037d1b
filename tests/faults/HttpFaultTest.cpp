// HTTP and name-lookup faults inside the test's own namespace: a resolver
// that never answers or answers SERVFAIL, servers that accept and stay
// silent, drip, or never end their body. Each request fails within its
// time-out plus a little, while the I/O thread and the main actor keep
// running and memory stays bounded.
#include "concurrency/Cancellation.h"
#include "concurrency/RunLoop.h"
#include "concurrency/Sleep.h"
#include "monitoring/captive/CaptivePortalMonitor.h"
#include "platform/http/CurlHttpClient.h"
#include "platform/http/HttpError.h"
#include "probes/captive/CaptivePortalProbe.h"
#include "tests/faults/FaultNamespace.h"
#include "tests/faults/GapMeter.h"
#include "tests/faults/ScriptServer.h"
#include "tests/platform/http/LocalHttpServer.h"

#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace lumra {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Every test in this file holds both gaps under GapMeter's own limit, so the bound is set in one
// place.
constexpr auto maxQuietGap = test::GapMeter::maxQuietGap;
// How long a cancel or a shutdown may take. What they must not wait for is
// curl's resolver thread, which the namespace's resolv.conf holds for two
// tries of 3 s against a silent server, or the request's 30-s time-out; a
// busy machine delays either by tens of milliseconds.
constexpr auto promptEnd = 2s;

// duration_cast truncates toward zero, so 1.9 ms prints as 1.
long long millisecondsOf(Clock::duration duration) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

// Exactly one of response, error and cancelled ends up set, one for each way the send can finish.
// Other exceptions leave timedSend without an Outcome.
struct Outcome {
    std::optional<HttpResponse> response;
    std::optional<HttpErrorKind> error;
    bool cancelled = false;
    std::chrono::milliseconds took{};
    Clock::time_point ended;
};

// Times a single send from just before it starts until it returns or throws. The result records
// both the length (took) and the moment it ended (ended), so a test can compare the order in which
// two requests finished.
Task<Outcome> timedSend(std::shared_ptr<HttpClient> client, HttpRequest request) {
    Outcome outcome;
    const auto start = Clock::now();
    try {
        outcome.response = co_await client->send(std::move(request));
    } catch (const HttpError& error) {
        outcome.error = error.kind();
    } catch (const CancellationError&) {
        outcome.cancelled = true;
    }
    // Runs after the try block on every path that builds an Outcome, so a failed or cancelled send
    // is timed as well.
    outcome.ended = Clock::now();
    outcome.took = std::chrono::duration_cast<std::chrono::milliseconds>(outcome.ended - start);
    co_return outcome;
}

// The delay comes before timedSend starts its clock, so took covers only the send and not the
// wait. With 200 ms, took measures the request alone.
Task<Outcome> sendLater(std::shared_ptr<HttpClient> client, HttpRequest request,
                        std::chrono::milliseconds delay) {
    co_await sleepFor(delay);
    co_return co_await timedSend(std::move(client), std::move(request));
}

HttpRequest get(const std::string& url, double timeout) {
    return HttpRequest{.url = *Url::parse(url), .timeoutSeconds = timeout};
}

// Members are built in declaration order (loop, client, server) and destroyed in reverse, so the
// server and client go before the RunLoop.
class HttpFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An ASSERT failing in SetUp skips the test body.
        ASSERT_TRUE(test::insideTestNamespace()) << "runs only inside its ctest namespace";
    }

    std::unique_ptr<test::ScriptServer> resolver(const char* mode) {
        return std::make_unique<test::ScriptServer>(std::vector<std::string>{
            LUMRA_PYTHON3, LUMRA_FAULT_DNS_SERVER, "127.0.0.1", "53", mode});
    }

    RunLoop loop;
    std::shared_ptr<HttpClient> client = std::make_shared<CurlHttpClient>();
    test::LocalHttpServer server;
};

TEST_F(HttpFaultTest, ASilentResolverNeverHoldsTheIoThreadAndTheTimeOutHolds) {
    const auto dns = resolver("silent");
    test::GapMeter meter;
    auto lookup = spawn(mainActor(), [client = client] {
        return timedSend(client, get("http://never-answered.lumra.test:8080/", 1.0));
    });
    // Started while the lookup hangs, 0.8 s before its time-out: loopback
    // needs no lookup at all, so it is answered while the lookup still hangs.
    auto local = spawn(mainActor(), [client = client, url = server.url("/target")] {
        // Starts 200 ms in, while the 1-s lookup still hangs, so its outcome shows whether the I/O
        // thread was free during the lookup.
        return sendLater(client, get(url, 5.0), 200ms);
    });
    // The 20-s await limit lies far above both time-outs, so hitting it would mean the request
    // never ended.
    const Outcome failed = loop.await(lookup, 20s);
    const Outcome answered = loop.await(local, 20s);
    // Stopped before the gaps are read, so the figures cover only these two requests.
    meter.stop();

    std::printf("figure: request with a silent resolver failed after %lld ms; loopback request "
                "meanwhile %lld ms; "
                "longest gap: main actor %lld ms, I/O thread %lld ms\n",
                static_cast<long long>(failed.took.count()),
                static_cast<long long>(answered.took.count()),
                static_cast<long long>(meter.mainActorGap().count()),
                static_cast<long long>(meter.ioThreadGap().count()));
    ASSERT_TRUE(failed.error.has_value());
    EXPECT_EQ(*failed.error, HttpErrorKind::timedOut);
    // 3 * 1100 ms = 3300 ms: three times the 1-s time-out plus 100 ms.
    EXPECT_LT(failed.took, 3 * 1100ms);
    ASSERT_TRUE(answered.response.has_value());
    EXPECT_EQ(answered.response->statusCode, 200);
    // Compares completion moments, not lengths. The loopback request started at 200 ms must end
    // before the lookup fails near 1000 ms.
    EXPECT_TRUE(answered.ended < failed.ended)
        << "the loopback request waited for the lookup: answered "
        << millisecondsOf(answered.ended - failed.ended) << " ms after it failed";
    EXPECT_LT(meter.ioThreadGap(), maxQuietGap);
    EXPECT_LT(meter.mainActorGap(), maxQuietGap);
}

TEST_F(HttpFaultTest, CancellingDuringALookupReturnsAtOnce) {
    const auto dns = resolver("silent");
    auto lookup = spawn(mainActor(), [client = client] {
        return timedSend(client, get("http://never-answered.lumra.test:8080/", 30.0));
    });
    // The predicate is always false, so this just drives the loop for 300 ms and gets the lookup
    // under way before it is cancelled.
    loop.runUntil([] { return false; }, 300ms);
    // Created after the lookup started, so it measures only the cancel.
    test::GapMeter meter;
    const auto cancelledAt = Clock::now();
    lookup.cancel();
    const Outcome cancelled = loop.await(lookup, 20s);
    meter.stop();
    // Measured from the cancel call to the moment timedSend caught the CancellationError, not to
    // when await returned.
    const auto took = cancelled.ended - cancelledAt;
    std::printf("figure: cancelled during a lookup: returned after %lld ms; longest I/O thread gap "
                "%lld ms\n",
                millisecondsOf(took), static_cast<long long>(meter.ioThreadGap().count()));
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_LT(took, promptEnd);
    EXPECT_LT(meter.ioThreadGap(), maxQuietGap);
}

// Shutdown closes the client's transfers on the I/O thread and joins it:
// neither may wait for the resolver.
TEST(HttpFaultShutdownTest, ShuttingDownDuringALookupDoesNotWaitForIt) {
    // A plain TEST with no fixture, so the test owns its loop and can destroy it in the middle of
    // a lookup.
    ASSERT_TRUE(test::insideTestNamespace()) << "runs only inside its ctest namespace";
    const test::ScriptServer dns(std::vector<std::string>{LUMRA_PYTHON3, LUMRA_FAULT_DNS_SERVER,
                                                          "127.0.0.1", "53", "silent"});
    auto loop = std::make_unique<RunLoop>();
    auto client = std::make_shared<CurlHttpClient>();
    auto lookup = spawn(mainActor(), [client] {
        return timedSend(client, get("http://never-answered.lumra.test:8080/", 30.0));
    });
    loop->runUntil([] { return false; }, 300ms);
    const auto start = Clock::now();
    // Destroying the RunLoop is the shutdown being timed.
    loop.reset();
    const auto took = Clock::now() - start;
    std::printf("figure: shut down during a lookup in %lld ms\n", millisecondsOf(took));
    EXPECT_LT(took, promptEnd);
    // Released only after the loop is gone, so the shutdown above runs with the client still held.
    client.reset();
}

TEST_F(HttpFaultTest, AServfailResolverFailsTheRequestAsUnreachable) {
    const auto dns = resolver("servfail");
    test::GapMeter meter;
    auto lookup = spawn(mainActor(), [client = client] {
        return timedSend(client, get("http://refused.lumra.test:8080/", 1.0));
    });
    const Outcome failed = loop.await(lookup, 20s);
    meter.stop();
    ASSERT_TRUE(failed.error.has_value());
    // A SERVFAIL answer ends the request as cannotConnect, not as a time-out.
    EXPECT_EQ(*failed.error, HttpErrorKind::cannotConnect);
    EXPECT_LT(failed.took, 3 * 1100ms);
    EXPECT_LT(meter.ioThreadGap(), maxQuietGap);
    EXPECT_LT(meter.mainActorGap(), maxQuietGap);
}

// The captive probe over servers that misbehave: each page is a failed fetch
// within its time-out plus a little, and the body never grows past the cap.
TEST_F(HttpFaultTest, TheCaptiveProbeEndsAgainstSilentDrippingAndEndlessServers) {
    struct Case {
        const char* name;
        std::string path;
    };
    // The query strings tell the local server how to misbehave. 1000000000000 bytes is 10^12, a
    // body no 1-s fetch can finish, sent once plain and once chunked.
    const std::vector<Case> cases{
        {"accepts and never answers", "/silent"},
        {"drips a byte every 200 ms", "/trickle?bytes=100000&interval_ms=200"},
        {"sends an endless body", "/down?bytes=1000000000000"},
        {"sends an endless chunked body", "/down?bytes=1000000000000&chunked=1"},
    };
    // Taken once before all four cases, so the 32 * 1024 KiB = 32 MiB bound below covers their
    // growth together.
    const long residentBefore = test::residentKiB();
    for (const Case& c : cases) {
        auto endpoint = CaptivePortalProbeEndpoint::make(server.url(c.path), "Success");
        ASSERT_TRUE(endpoint);
        auto checker = std::make_shared<URLSessionCaptivePortalChecker>(
            std::make_shared<URLSessionCaptivePortalProbeFetcher>(client),
            std::vector<CaptivePortalProbeEndpoint>{*endpoint});
        test::GapMeter meter;
        const auto start = Clock::now();
        const auto measurement =
            loop.await(spawn(mainActor(), [checker] { return checker->check(1.0); }), 20s);
        const auto took = Clock::now() - start;
        meter.stop();
        // Compared as a whole, so any field that differs from this empty measurement fails the
        // case.
        EXPECT_EQ(measurement,
                  (CaptivePortalDetectionMeasurement{false, std::nullopt, std::nullopt,
                                                     CaptivePortalDetectionReason::none, false}))
            << c.name;
        std::printf("figure: captive probe, server that %s: ended after %lld ms; longest gap: main "
                    "actor %lld ms, "
                    "I/O thread %lld ms\n",
                    c.name,
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::milliseconds>(took).count()),
                    static_cast<long long>(meter.mainActorGap().count()),
                    static_cast<long long>(meter.ioThreadGap().count()));
        EXPECT_LT(took, 3 * 1100ms) << c.name;
        EXPECT_LT(meter.ioThreadGap(), maxQuietGap) << c.name;
        EXPECT_LT(meter.mainActorGap(), maxQuietGap) << c.name;
    }
    std::printf("figure: resident set grew %ld KiB over the four servers\n",
                test::residentKiB() - residentBefore);
    EXPECT_LT(test::residentKiB() - residentBefore, 32 * 1024) << "KiB grown";
}

// The monitor over the real checker: a page that drips bytes forever is a
// failed poll, published within the time-out plus a little.
TEST_F(HttpFaultTest, TheCaptiveMonitorPublishesItsFailureAgainstADrippingServer) {
    auto endpoint = CaptivePortalProbeEndpoint::make(
        server.url("/trickle?bytes=100000&interval_ms=200"), "Success");
    ASSERT_TRUE(endpoint);
    auto checker = std::make_shared<URLSessionCaptivePortalChecker>(
        std::make_shared<URLSessionCaptivePortalProbeFetcher>(client),
        std::vector<CaptivePortalProbeEndpoint>{*endpoint});
    CaptivePortalMonitor::Configuration configuration;
    // The 1.0 command timeout gives the same 3 * 1100 ms bound as the probe test.
    configuration.pollInterval = 60;
    configuration.commandTimeout = 1.0;
    auto monitor = CaptivePortalMonitor::create(
        checker, std::make_shared<TaskSleeper>(), [] { return std::chrono::system_clock::now(); },
        configuration);
    std::optional<std::string> published;
    // The subscription is held in a variable so the callback stays subscribed. Empty messages are
    // skipped, so only a published error sets published.
    auto subscription =
        monitor->lastErrorMessage().subscribe([&](const std::optional<std::string>& message) {
            if (message)
                published = message;
        });
    test::GapMeter meter;
    const auto start = Clock::now();
    monitor->start();
    // Returns as soon as an error is published, or after 20 s.
    loop.runUntil([&] { return published.has_value(); }, 20s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    meter.stop();
    monitor->stop();
    std::printf("figure: captive monitor, dripping page: failure published after %lld ms; longest "
                "gap: main actor "
                "%lld ms, I/O thread %lld ms\n",
                static_cast<long long>(took.count()),
                static_cast<long long>(meter.mainActorGap().count()),
                static_cast<long long>(meter.ioThreadGap().count()));
    EXPECT_EQ(published, std::optional<std::string>(CaptivePortalMonitor::failureMessage));
    EXPECT_LT(took, 3 * 1100ms);
    EXPECT_LT(meter.mainActorGap(), maxQuietGap);
    EXPECT_LT(meter.ioThreadGap(), maxQuietGap);
}

} // namespace
} // namespace lumra
