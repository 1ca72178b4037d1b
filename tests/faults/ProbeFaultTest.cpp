// The real probes through the real runner and lumra-systool while the
// network fails under them, inside the test's own namespace: a router that
// drops ICMP, the default route or the interface removed during a poll, a
// resolver that never answers or answers SERVFAIL, a tool that ignores
// SIGTERM. Each probe reports its failure within its time-out plus 100 ms
// (three times that as the bound), while the main actor and the I/O thread
// keep running.
#include "concurrency/RunLoop.h"
#include "probes/dns/CommandLineDNSLookupRunner.h"
#include "probes/ping/CommandLinePingProbeRunner.h"
#include "probes/runner/ShellCommandRunner.h"
#include "systool/SystoolPath.h"
#include "tests/faults/FaultNamespace.h"
#include "tests/faults/GapMeter.h"
#include "tests/faults/ScriptServer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace lumra {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The same quiet-gap limit as GapMeter's, shared by every probe test here.
constexpr auto maxQuietGap = test::GapMeter::maxQuietGap;
// In seconds, and handed to each probe call. failureBound is 3 * (1000 + 100) = 3300 ms.
constexpr double probeTimeout = 1.0;
// Three times the time-out plus 100 ms.
constexpr auto failureBound = 3 * 1100ms;

// An ASSERT in a void helper returns only from sh. The failure is recorded, but the calling SetUp
// goes on to its next command.
void sh(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// SetUp and TearDown both derive the router's name from the test namespace's name plus "-r", so
// they agree.
std::string routerNamespace() {
    return std::string(std::getenv("LUMRA_TEST_NETNS")) + "-r";
}

// This namespace at 10.214.0.2 with its default route through a router
// namespace at 10.214.0.1 that answers no ping.
class ProbeFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::insideTestNamespace()) << "runs only inside its ctest namespace";
        const std::string router = routerNamespace();
        sh("ip netns add " + router);
        sh("ip link add lfc0 type veth peer name lfr0 netns " + router);
        sh("ip addr add 10.214.0.2/24 dev lfc0 && ip link set lfc0 up");
        sh("ip -n " + router + " addr add 10.214.0.1/24 dev lfr0 && ip -n " + router +
           " link set lfr0 up");
        sh("ip -n " + router + " link set lo up");
        sh("ip netns exec " + router + " sysctl -qw net.ipv4.icmp_echo_ignore_all=1");
        sh("ip route add default via 10.214.0.1 dev lfc0");
    }
    // Failures are ignored because a test may already have deleted lfc0 or the route. Deleting the
    // router namespace destroys lfr0, and with a veth pair that removes lfc0 as well.
    void TearDown() override {
        std::system(("ip netns delete " + routerNamespace() + " 2>/dev/null").c_str());
        std::system("ip link delete lfc0 2>/dev/null");
    }

    std::shared_ptr<CommandRunning> runner(std::map<std::string, std::string> executed = {}) {
        auto standIns = makeStandInExecutables(kSystoolPath);
        for (auto& [path, file] : executed)
            standIns[path] = file;
        return std::make_shared<ShellCommandRunner>(makeAllowedExecutables(), standIns);
    }

    template <class T> struct Timed {
        T value;
        std::chrono::milliseconds took;
        std::chrono::milliseconds mainGap;
        std::chrono::milliseconds ioGap;
    };

    // Runs the probe as a main-actor task; during() runs on another thread
    // once it has started.
    template <class Body> auto timed(Body body, std::function<void()> during = {}) {
        test::GapMeter meter;
        const auto start = Clock::now();
        auto task = spawn(mainActor(), std::move(body));
        std::thread side;
        if (during)
            side = std::thread(during);
        auto value = loop.await(task, 30s);
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        if (side.joinable())
            side.join();
        meter.stop();
        return Timed<decltype(value)>{value, took, meter.mainActorGap(), meter.ioThreadGap()};
    }

    RunLoop loop;
};

// Prints the figures first, so they appear even when a bound fails.
template <class T> void expectBoundedAndBreathing(const T& outcome, const char* what) {
    std::printf(
        "figure: %s ended after %lld ms; longest gap: main actor %lld ms, I/O thread %lld ms\n",
        what, static_cast<long long>(outcome.took.count()),
        static_cast<long long>(outcome.mainGap.count()),
        static_cast<long long>(outcome.ioGap.count()));
    EXPECT_LT(outcome.took, failureBound) << what;
    EXPECT_LT(outcome.mainGap, maxQuietGap) << what;
    EXPECT_LT(outcome.ioGap, maxQuietGap) << what;
}

TEST_F(ProbeFaultTest, APingTheRouterDropsFailsAtItsTimeOut) {
    auto probe =
        std::make_shared<CommandLinePingProbeRunner>(runner(), 1, 0.1, [] { return std::nullopt; });
    const auto outcome = timed([probe] { return probe->ping("10.214.0.1", probeTimeout); });
    EXPECT_EQ(outcome.value.didSucceed, false);
    EXPECT_EQ(outcome.value.packetLossPercent, 100);
    expectBoundedAndBreathing(outcome, "ICMP dropped");
}

TEST_F(ProbeFaultTest, TheDefaultRouteRemovedDuringAPollEndsItAndTheNextFindsNoRouter) {
    auto probe =
        std::make_shared<CommandLinePingProbeRunner>(runner(), 1, 0.1, [] { return std::nullopt; });
    const auto before = timed([probe] { return probe->resolveRouterAddress(probeTimeout); });
    EXPECT_EQ(before.value, std::optional<std::string>("10.214.0.1"));
    const auto during = timed([probe] { return probe->ping("10.215.0.9", probeTimeout); },
                              [] {
                                  std::this_thread::sleep_for(100ms);
                                  std::system("ip route del default");
                              });
    EXPECT_FALSE(during.value.didSucceed);
    expectBoundedAndBreathing(during, "route removed");
    // With no default route left, no router address can be found.
    const auto after = timed([probe] { return probe->resolveRouterAddress(probeTimeout); });
    EXPECT_EQ(after.value, std::nullopt);
    expectBoundedAndBreathing(after, "no route");
}

TEST_F(ProbeFaultTest, TheInterfaceRemovedDuringAPollEndsIt) {
    auto probe =
        std::make_shared<CommandLinePingProbeRunner>(runner(), 1, 0.1, [] { return std::nullopt; });
    const auto during = timed([probe] { return probe->ping("10.214.0.1", probeTimeout); },
                              [] {
                                  std::this_thread::sleep_for(100ms);
                                  // Deleting lfc0 also removes its address and the default route
                                  // through it, so the next lookup of the router finds none.
                                  std::system("ip link delete lfc0");
                              });
    EXPECT_FALSE(during.value.didSucceed);
    expectBoundedAndBreathing(during, "interface removed");
    const auto after = timed([probe] { return probe->resolveRouterAddress(probeTimeout); });
    EXPECT_EQ(after.value, std::nullopt);
    expectBoundedAndBreathing(after, "no interface");
}

TEST_F(ProbeFaultTest, ALookupAgainstASilentResolverFailsAtItsTimeOut) {
    const test::ScriptServer dns(std::vector<std::string>{LUMRA_PYTHON3, LUMRA_FAULT_DNS_SERVER,
                                                          "127.0.0.1", "53", "silent"});
    auto probe = std::make_shared<CommandLineDNSLookupRunner>(runner());
    const auto outcome = timed([probe] { return probe->lookup("fault.lumra.test", probeTimeout); });
    // No address and no success: a time-out reported as a failed lookup.
    EXPECT_EQ(outcome.value, (DNSLookupOutcome{std::nullopt, false}));
    expectBoundedAndBreathing(outcome, "silent resolver");
}

// SERVFAIL is an answer, and a failed lookup: the lookup ends at it. The
// resolver follows it at once with an address for the same query, which a
// lookup still waiting after the SERVFAIL would take.
TEST_F(ProbeFaultTest, ALookupAgainstAServfailResolverEndsAtThatAnswer) {
    // Not const, because readLine is called on it below.
    test::ScriptServer dns(std::vector<std::string>{LUMRA_PYTHON3, LUMRA_FAULT_DNS_SERVER,
                                                    "127.0.0.1", "53", "servfail-then-address"});
    auto probe = std::make_shared<CommandLineDNSLookupRunner>(runner());
    const auto outcome = timed([probe] { return probe->lookup("fault.lumra.test", probeTimeout); });
    EXPECT_EQ(outcome.value, (DNSLookupOutcome{std::nullopt, false}))
        << "the lookup went on past the SERVFAIL";
    const std::optional<std::string> first = dns.readLine(10s);
    // The resolver reports each answer it sent. substr(9) drops the 9 characters of "servfail ",
    // so "servfail 1234" must be followed by "address 1234", the same query.
    ASSERT_TRUE(first && first->rfind("servfail ", 0) == 0) << first.value_or("nothing");
    EXPECT_EQ(dns.readLine(10s), "address " + first->substr(9)) << "both answers went";
    expectBoundedAndBreathing(outcome, "SERVFAIL");
}

TEST_F(ProbeFaultTest, AToolThatIgnoresSigtermFailsAtItsTimeOutAndIsKilledAfterTheGrace) {
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("lumra-faults-" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory);
    const auto script = directory / "dig";
    const auto pidFile = directory / "pid";
    {
        std::ofstream out(script);
        // The script records its own pid, ignores SIGTERM and loops forever, so only a SIGKILL
        // ends it.
        out << "#!/bin/sh\necho $$ > " << pidFile.string()
            << "\ntrap '' TERM\nwhile :; do sleep 0.05; done\n";
    }
    // owner_all is 0700, enough for the runner to execute the script.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    auto probe =
        std::make_shared<CommandLineDNSLookupRunner>(runner({{"/usr/bin/dig", script.string()}}));
    const auto outcome = timed([probe] { return probe->lookup("fault.lumra.test", probeTimeout); });
    EXPECT_EQ(outcome.value, (DNSLookupOutcome{std::nullopt, false}));
    expectBoundedAndBreathing(outcome, "SIGTERM ignored");

    pid_t pid = 0;
    std::ifstream(pidFile) >> pid;
    ASSERT_GT(pid, 0);
    // Gone after the kill grace (1 s), with the same margin.
    const auto deadline = Clock::now() + 3 * 1100ms;
    // kill with signal 0 only probes whether the process exists. The loop goes on until it fails
    // with ESRCH or the deadline passes, driving the run loop 20 ms at a time meanwhile.
    while ((::kill(pid, 0) == 0 || errno != ESRCH) && Clock::now() < deadline)
        loop.runUntil([] { return false; }, 20ms);
    EXPECT_TRUE(::kill(pid, 0) != 0 && errno == ESRCH) << "the tool outlived its grace";
    std::filesystem::remove_all(directory);
}

} // namespace
} // namespace lumra
