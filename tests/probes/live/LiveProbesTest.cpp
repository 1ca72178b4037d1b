// The probes through the real runner, lumra-systool and the kernel, in a
// client namespace whose default route leads to a router namespace at
// 10.213.0.1 and whose resolver is a server this test starts on 127.0.0.1;
// and the DNS and ping monitors' polls over them where a reading is at stake.
#include "concurrency/Cancellation.h"
#include "concurrency/RunLoop.h"
#include "concurrency/Sleep.h"
#include "concurrency/Spawn.h"
#include "monitoring/dns/DNSMonitor.h"
#include "monitoring/ping/PingMonitor.h"
#include "probes/dns/CommandLineDNSLookupRunner.h"
#include "probes/ping/CommandLinePingProbeRunner.h"
#include "probes/runner/CommandRunnerError.h"
#include "probes/runner/ShellCommandRunner.h"
#include "probes/tcp/CommandLineTCPConnectionCounter.h"
#include "systool/SystoolPath.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestNamespace.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fmt/format.h>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumra {
namespace {

using namespace std::chrono_literals;

// Inside the fixture's namespace: ip netns keeps it bound at /run/netns/NAME.
bool inOwnNetworkNamespace() {
    struct stat self {};
    struct stat fixture {};
    return ::stat("/proc/self/ns/net", &self) == 0 &&
           ::stat("/run/netns/" LUMRA_LIVE_CLIENT_NS, &fixture) == 0 &&
           self.st_ino == fixture.st_ino && self.st_dev == fixture.st_dev;
}

// Processes whose command line holds text.
int processesWith(const std::string& text) {
    int count = 0;
    DIR* proc = ::opendir("/proc");
    while (const dirent* entry = proc ? ::readdir(proc) : nullptr) {
        std::ifstream in(std::string("/proc/") + entry->d_name + "/cmdline");
        std::string commandLine((std::istreambuf_iterator<char>(in)), {});
        for (char& c : commandLine)
            c = c == '\0' ? ' ' : c;
        count += entry->d_name[0] >= '0' && entry->d_name[0] <= '9' &&
                 commandLine.find(text) != std::string::npos &&
                 commandLine.find("live_probes_test") == std::string::npos;
    }
    if (proc)
        ::closedir(proc);
    return count;
}

// The DNS server, started for one test and killed after it.
class DNSResponder {
public:
    explicit DNSResponder(bool silent)
        : m_process("/usr/bin/python3", arguments(silent), errorsInTheLog()) {
        EXPECT_EQ(m_process.readLine(10s), "ready") << "the responder started";
    }

private:
    static std::vector<std::string> arguments(bool silent) {
        std::vector<std::string> argv{"python3", LUMRA_DNS_RESPONDER, "127.0.0.1", "53"};
        if (silent)
            argv.push_back("--silent");
        return argv;
    }
    // Its complaints belong in the test log, not in a pipe nobody drains.
    static test::ProcessOptions errorsInTheLog() {
        test::ProcessOptions options;
        options.errors = test::ErrorOutput::kept;
        return options;
    }

    test::Subprocess m_process;
};

class LiveProbesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(inOwnNetworkNamespace())
            << "must run under ip netns exec " LUMRA_LIVE_CLIENT_NS;
    }

    template <class T> T await(Task<T> task, std::chrono::seconds limit = 20s) {
        auto holder = std::make_shared<Task<T>>(std::move(task));
        return loop.await(spawn(mainActor(), [holder] { return std::move(*holder); }), limit);
    }

    RunLoop loop;
    std::shared_ptr<ShellCommandRunner> runner = std::make_shared<ShellCommandRunner>(
        makeAllowedExecutables(), makeStandInExecutables(kSystoolPath));
    CommandLinePingProbeRunner pingProbe{runner, 2, 0.5, [] {
                                             return std::optional<std::string>();
                                         }};
};

TEST_F(LiveProbesTest, PingsLoopbackAndTheRouterThroughTheToolPath) {
    for (const std::string host : {"127.0.0.1", "10.213.0.1"}) {
        const PingProbeMeasurement measurement = await(pingProbe.ping(host, 1.5));
        EXPECT_TRUE(measurement.didSucceed) << host;
        EXPECT_TRUE(measurement.latencyMilliseconds) << host;
        EXPECT_EQ(measurement.packetLossPercent, 0) << host;
    }
}

TEST_F(LiveProbesTest, FindsTheRouterOfTheDefaultRoute) {
    EXPECT_EQ(await(pingProbe.resolveRouterAddress(1.5)), "10.213.0.1");
}

TEST_F(LiveProbesTest, CountsTheConnectionsOfTheNamespace) {
    CommandLineTCPConnectionCounter counter(runner);
    const TCPConnectionCountOutcome outcome = await(counter.countConnections(1.5));
    EXPECT_TRUE(outcome.didSucceed);
    EXPECT_TRUE(outcome.counts);
}

TEST_F(LiveProbesTest, TimesALookupAtTheNamespacesResolver) {
    DNSResponder responder(/*silent=*/false);
    CommandLineDNSLookupRunner dns(runner);
    const DNSLookupOutcome outcome = await(dns.lookup("lumra.test", 1.5));
    EXPECT_TRUE(outcome.didSucceed);
    EXPECT_TRUE(outcome.latencyMilliseconds);
}

TEST_F(LiveProbesTest, ASilentResolverFailsTheLookupAtTheTimeout) {
    DNSResponder responder(/*silent=*/true);
    CommandLineDNSLookupRunner dns(runner);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(await(dns.lookup("lumra.test", 1.5)), (DNSLookupOutcome{std::nullopt, false}));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 4500ms);
}

TEST_F(LiveProbesTest, CancellingAPingLeavesNoPingBehind) {
    // Nothing answers at .77, so the ping waits for its replies.
    auto handle = spawn(mainActor(), [this] { return pingProbe.ping("10.213.0.77", 10); });
    // The stand-in hands the host to iputils after "--"; wait for that exec.
    ASSERT_TRUE(loop.runUntil([] { return processesWith("-- 10.213.0.77") > 0; }, 10s));
    handle.cancel();
    // The stop reaches the caller as what it is, not as a failed ping.
    EXPECT_THROW(loop.await(handle, 5s), CancellationError);
    EXPECT_TRUE(loop.runUntil([] { return processesWith("10.213.0.77") == 0; }, 5s));
}

// What a monitor publishes after its first poll; the monitor is stopped then.
template <class Monitor, class Read>
auto firstPoll(RunLoop& loop, const std::shared_ptr<Monitor>& monitor, Read read) {
    monitor->start();
    EXPECT_TRUE(loop.runUntil([&] { return read().has_value(); }, 20s)) << "nothing published";
    monitor->stop();
    return read();
}

std::shared_ptr<ShellCommandRunner> runnerWithDig(const std::string& dig) {
    auto executed = makeStandInExecutables(kSystoolPath);
    executed["/usr/bin/dig"] = dig;
    return std::make_shared<ShellCommandRunner>(makeAllowedExecutables(), executed);
}

// dig times every reply it prints, whatever its status; only a NOERROR one is
// a lookup that worked. Each reply through the DNS monitor's poll, with
// lumra-systool's dig and with the real one: what it publishes and its grade.
TEST_F(LiveProbesTest, OnlyANOERRORReplyIsPublishedAsAWorkingLookupWithEitherDig) {
    test::ProcessOptions options;
    options.errors = test::ErrorOutput::kept;
    test::Subprocess server("/usr/bin/python3",
                            {"python3", LUMRA_DIG_TEST_SERVER, "127.0.0.1", "53"}, options);
    ASSERT_TRUE(server.waitForOutput("port 53", 10s));
    struct Case {
        const char* name;
        bool works;
    };
    const std::vector<Case> cases{{"www.probe.test", true},
                                  {"servfail.probe.test", false},
                                  {"nxhost.probe.test", false},
                                  {"refused.probe.test", false}};
    for (const std::string dig : {kSystoolPath, "/usr/bin/dig"}) {
        for (const Case& c : cases) {
            DNSMonitor::Configuration configuration;
            configuration.pollInterval = 600;
            configuration.testDomains = {c.name};
            auto monitor = DNSMonitor::create(
                std::make_shared<CommandLineDNSLookupRunner>(runnerWithDig(dig)),
                std::make_shared<TaskSleeper>(), [] { return std::chrono::system_clock::now(); },
                configuration);
            const std::optional<DNSResult> result =
                firstPoll(loop, monitor, [&] { return monitor->latestResult().get(); });
            ASSERT_TRUE(result) << dig << " " << c.name;
            const SignalQuality grade = monitor->dnsQuality().get();
            std::printf("figure: %s %s: didSucceed %d, latency %s ms, grade %s\n", dig.c_str(),
                        c.name, result->didSucceed,
                        result->latencyMilliseconds
                            ? std::to_string(*result->latencyMilliseconds).c_str()
                            : "none",
                        std::string(rawValue(grade)).c_str());
            EXPECT_EQ(result->didSucceed, c.works) << dig << " " << c.name;
            EXPECT_EQ(result->latencyMilliseconds.has_value(), c.works) << dig << " " << c.name;
            EXPECT_EQ(grade, DNSMonitor::gradeOf(*result)) << dig << " " << c.name;
            if (!c.works) {
                EXPECT_EQ(grade, SignalQuality::poor) << dig << " " << c.name;
            }
        }
    }
}

// Seconds on the monotonic clock, which the echo responder's log reads too.
double monotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One run of ping as delayed_echo.py logged it: when each echo came (the
// kernel's stamp) and when each reply went, in monotonic seconds.
struct EchoRun {
    struct Sent {
        double before = 0;
        double after = 0;
    };
    int family = 0;
    int identifier = 0;
    std::map<int, double> came;
    std::map<int, Sent> went;
    bool taken = false;
};

// How many of a run's replies the tool can have counted, its wait having
// ended no earlier than `from` and no later than `by` (monotonic seconds): a
// reply that went before `from` surely counts, one that went after `by`
// surely not, one in between may.
struct Countable {
    int least = 0;
    int most = 0;
    // The shortest round trip a counted reply can show, in ms: the
    // responder held its echo that long.
    double shortestHold = 0;
};

// Taken off `from`: the instant between a tool's reading of its clock and
// its send, and each packet's way through the kernel.
constexpr double kSlack = 0.2;

Countable countable(const EchoRun& run, double from, double by) {
    Countable allowed{0, 0, std::numeric_limits<double>::infinity()};
    for (const auto& [sequence, sent] : run.went) {
        allowed.least += sent.after < from - kSlack;
        if (sent.before <= by) {
            ++allowed.most;
            allowed.shortestHold =
                std::min(allowed.shortestHold, (sent.before - run.came.at(sequence)) * 1000);
        }
    }
    return allowed;
}

// The result is one the responder's replies allow: as many replies counted
// as went within the wait, and a round trip no shorter than the responder
// held the echoes it answered, so the reply counted is a late one.
template <class Result>
void expectAllowedBy(const Result& result, const EchoRun& run, int echoes, double from, double by,
                     const std::string& what) {
    const Countable allowed = countable(run, from, by);
    const double first = run.came.empty() ? 0 : run.came.begin()->second;
    std::string replies;
    for (const auto& [sequence, sent] : run.went)
        replies += fmt::format(" {}@+{:.3f}", sequence, sent.before - first);
    std::printf("figure: %s: replies went at%s s after the first echo came; one counts surely "
                "before +%.3f s, surely not after +%.3f s: %d to %d countable; loss %g %%, "
                "latency %s ms\n",
                what.c_str(), replies.c_str(), from - kSlack - first, by - first, allowed.least,
                allowed.most, result.packetLossPercent,
                result.latencyMilliseconds
                    ? fmt::format("{:.3f}", *result.latencyMilliseconds).c_str()
                    : "none");
    const double received = echoes * (100 - result.packetLossPercent) / 100;
    const int counted = static_cast<int>(std::lround(received));
    EXPECT_NEAR(received, counted, 0.01) << what;
    EXPECT_GE(counted, allowed.least) << what;
    EXPECT_LE(counted, allowed.most) << what;
    EXPECT_EQ(result.didSucceed, counted > 0) << what;
    if (counted > 0) {
        // Round trips are printed truncated.
        EXPECT_GE(result.latencyMilliseconds.value_or(0), allowed.shortestHold - 1) << what;
    }
}

// A router namespace that answers echoes late: the kernel's own replies off
// there, and delayed_echo.py answering each after its delay but the dropped
// ones, logging when each echo came and each reply went. The tests check the
// tool's result against that log, not against how promptly the responder
// ran. The client's ping_group_range chooses lumra-systool's ping path.
class SlowRouterTest : public LiveProbesTest {
protected:
    void SetUp() override {
        LiveProbesTest::SetUp();
        savedRange = readFile(kRangePath);
        ASSERT_TRUE(inRouter({"sysctl", "-qw", "net.ipv4.icmp_echo_ignore_all=1",
                              "net.ipv6.icmp.echo_ignore_all=1"}));
    }
    void TearDown() override {
        responder.reset();
        inRouter({"sysctl", "-qw", "net.ipv4.icmp_echo_ignore_all=0",
                  "net.ipv6.icmp.echo_ignore_all=0"});
        if (!savedRange.empty())
            std::ofstream(kRangePath) << savedRange;
    }

    static bool inRouter(std::vector<std::string> command) {
        std::vector<std::string> argv{"ip", "netns", "exec", LUMRA_LIVE_ROUTER_NS};
        argv.insert(argv.end(), command.begin(), command.end());
        return test::runProgram(LUMRA_IP_PROGRAM, argv, {}, 10s).exitCode == 0;
    }

    // Each echo but the dropped answered after its delay of `seconds` (one
    // for each sequence number, the last for the rest), counted from the
    // echo numbered `after` for those before it.
    void answerAfter(const std::string& seconds, const std::string& dropped, int after = 0) {
        responder.reset();
        runs.clear();
        droppedEchoes.clear();
        std::istringstream list(dropped);
        for (std::string number; std::getline(list, number, ',');)
            droppedEchoes.insert(std::stoi(number));
        test::ProcessOptions options;
        options.input = true;
        options.errors = test::ErrorOutput::kept;
        std::vector<std::string> argv{"ip",      "netns",
                                      "exec",    LUMRA_LIVE_ROUTER_NS,
                                      "python3", LUMRA_DELAYED_ECHO,
                                      seconds,   "--drop=" + dropped};
        if (after > 0)
            argv.push_back("--after=" + std::to_string(after));
        responder = std::make_unique<test::Subprocess>(LUMRA_IP_PROGRAM, argv, options);
        ASSERT_EQ(responder->readLine(10s), "ready");
    }

    // The first run of `family` not taken before, once `echoes` echoes came
    // and each but the dropped has its reply.
    EchoRun loggedRun(int family, int echoes) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (true) {
            for (EchoRun& run : runs) {
                if (!run.taken && run.family == family && isComplete(run, echoes)) {
                    run.taken = true;
                    return run;
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            const std::optional<std::string> line =
                left > 0ms ? responder->readLine(left) : std::nullopt;
            if (!line) {
                ADD_FAILURE() << "the responder logged no whole run of " << echoes << " echoes";
                return {};
            }
            record(*line);
        }
    }

    bool isComplete(const EchoRun& run, int echoes) const {
        for (int sequence = 1; sequence <= echoes; ++sequence) {
            if (!run.came.count(sequence) ||
                (!droppedEchoes.count(sequence) && !run.went.count(sequence)))
                return false;
        }
        return true;
    }

    // An echo opens a new run where its identifier's last one has its number.
    void record(const std::string& line) {
        std::istringstream fields(line);
        std::string kind;
        int family = 0;
        int identifier = 0;
        int sequence = 0;
        double at = 0;
        fields >> kind >> family >> identifier >> sequence >> at;
        auto last = std::find_if(runs.rbegin(), runs.rend(), [&](const EchoRun& run) {
            return run.family == family && run.identifier == identifier;
        });
        if (kind == "echo") {
            if (last == runs.rend() || last->came.count(sequence)) {
                runs.push_back(EchoRun{family, identifier, {}, {}, false});
                last = runs.rbegin();
            }
            last->came[sequence] = at;
        } else if (kind == "reply" && last != runs.rend()) {
            EchoRun::Sent sent{at, at};
            fields >> sent.after;
            last->went[sequence] = sent;
        }
    }

    // "datagram": lumra-systool's own ICMP datagram socket; "iputils": the
    // group range admits nobody, so it hands over to iputils ping.
    static void choosePath(const std::string& path) {
        if (path == "datagram") {
            ASSERT_TRUE(test::admitPingGroups());
            return;
        }
        std::ofstream(kRangePath) << "1 0\n";
    }

    // A ping monitor with the application's configuration (two echoes, 1.5 s,
    // grace 0.5 s) pinging internetTarget besides the router.
    std::shared_ptr<PingMonitor> pingMonitor(const std::string& internetTarget) {
        PingMonitor::Configuration configuration;
        configuration.pollInterval = 600;
        configuration.internetTarget = internetTarget;
        return PingMonitor::create(
            std::make_shared<CommandLinePingProbeRunner>(
                runner, 2, 0.5, [] { return std::optional<std::string>(); }),
            std::make_shared<TaskSleeper>(), [] { return std::chrono::system_clock::now(); },
            configuration);
    }

    // One result of the monitor's first poll and when the poll ran.
    struct Poll {
        PingResult result;
        double started = 0;
        double ended = 0;
    };

    template <class Read> Poll firstPollOf(const std::shared_ptr<PingMonitor>& monitor, Read read) {
        Poll poll;
        poll.started = monotonicSeconds();
        const std::optional<PingResult> result = firstPoll(loop, monitor, read);
        poll.ended = monotonicSeconds();
        poll.result = result.value_or(PingResult{});
        return poll;
    }

    // The router's result; the internet target is loopback, so the router's
    // run is the only one the responder sees.
    Poll routerPoll() {
        auto monitor = pingMonitor("127.0.0.1");
        return firstPollOf(monitor, [&] { return monitor->routerResult().get(); });
    }

    // The internet target's result.
    Poll internetPoll(const std::string& target) {
        auto monitor = pingMonitor(target);
        return firstPollOf(monitor, [&] { return monitor->internetResult().get(); });
    }

    static std::string readFile(const char* path) {
        std::ifstream file(path);
        return std::string((std::istreambuf_iterator<char>(file)), {});
    }

    static constexpr const char* kRangePath = "/proc/sys/net/ipv4/ping_group_range";
    // The runner's time-out for the monitor's pings (1.5 s for each of two
    // echoes, a second between them, 0.5 s of grace), and how long before it
    // lumra-systool ends.
    static constexpr double kPingTimeOut = 4.5;
    static constexpr double kExitMargin = 0.5;
    std::string savedRange;
    std::unique_ptr<test::Subprocess> responder;
    std::set<int> droppedEchoes;
    std::vector<EchoRun> runs;
};

// A reply counts when it comes within the wait the command line gives: the
// -W wait after the last echo when none had come by then, as iputils ping
// reads it. The first reply goes 0.8 s after the last echo came (a round
// trip of about 1.8 s), the second, when not dropped, 3 s after its echo,
// past the 1.5-s wait: 50 % loss either way, on both paths, the first round
// trip as latency. A wait stretched by the first reply would count the
// second.
TEST_F(SlowRouterTest, AReplyWithinTheWaitCountsOnBothPingPaths) {
    constexpr double wait = 1.5;
    struct Case {
        const char* delays;
        const char* dropped;
    };
    for (const Case& c : std::vector<Case>{{"0.8", "2"}, {"0.8,3.0", ""}}) {
        answerAfter(c.delays, c.dropped, 2);
        for (const std::string path : {"datagram", "iputils"}) {
            choosePath(path);
            const Poll poll = routerPoll();
            const EchoRun run = loggedRun(4, 2);
            ASSERT_EQ(run.came.size(), 2u);
            // The wait ends 1.5 s after the last echo went, which is before
            // it came here, or sooner at the run's deadline, which counts
            // from after the poll started.
            const double lastCame = run.came.at(2);
            const double from =
                std::min(lastCame + wait, poll.started + kPingTimeOut - kExitMargin);
            expectAllowedBy(poll.result, run, 2, from, lastCame + wait,
                            std::string(c.delays) + " s, dropped {" + c.dropped + "}, " + path);
        }
    }
}

// A reply that comes before the last echo has iputils wait two of the
// longest round trips after it. The reply to the first of three echoes goes
// once the second echo came, so its round trip is at least the second
// between them, and a second before the last echo: two of it after the last
// echo outlast what the command line gives in all (three waits of 0.3 s and
// the two intervals), on which the runner's time-out is built. Both paths
// end within that, lumra-systool's own ping by its closing wait and iputils
// told the same, so the reply is read rather than killed with the run: the
// count the log allows, and a latency no shorter than the reply was held.
TEST_F(SlowRouterTest, AReplyBeforeTheLastEchoReadsTheSameOnBothPingPaths) {
    answerAfter("0", "2,3", 2);
    CommandLinePingProbeRunner threeEchoes{runner, 3, 0.5, [] {
                                               return std::optional<std::string>();
                                           }};
    for (const std::string path : {"datagram", "iputils"}) {
        choosePath(path);
        const PingProbeMeasurement measurement = await(threeEchoes.ping("10.213.0.1", 0.3));
        const double ended = monotonicSeconds();
        const EchoRun run = loggedRun(4, 3);
        ASSERT_EQ(run.came.size(), 3u);
        // Whatever the rule, the wait ends after the last echo.
        expectAllowedBy(measurement, run, 3, run.came.at(3), ended,
                        "-W 300, dropped {2,3}, " + path);
    }
    // Nothing that ended iputils' wait is left behind.
    EXPECT_TRUE(loop.runUntil([] { return processesWith("10.213.0.1") == 0; }, 5s));
}

// However long its command line would wait, each ping ends by itself
// within the time-out the runner gives it, with its summary, rather than
// being killed: here a reply that comes after 3 s, a command line that would
// wait 5 s (or iputils' default 10 s for ping6) and a 2-s time-out.
TEST_F(SlowRouterTest, EveryPingEndsWithinTheTimeOutTheRunnerGivesIt) {
    answerAfter("3", "");
    struct Case {
        const char* path;
        CommandRequest request;
    };
    const std::vector<Case> cases{
        {"datagram", {"/sbin/ping", {"-c", "1", "-W", "5000", "10.213.0.1"}, 2.0}},
        {"iputils", {"/sbin/ping", {"-c", "1", "-W", "5000", "10.213.0.1"}, 2.0}},
        {"datagram", {"/sbin/ping6", {"-c", "1", "fd42:213::1"}, 2.0}},
        {"iputils", {"/sbin/ping6", {"-c", "1", "fd42:213::1"}, 2.0}},
    };
    for (const Case& c : cases) {
        choosePath(c.path);
        const std::string what = c.request.executable + " " + c.path;
        const auto ended =
            await([](std::shared_ptr<ShellCommandRunner> shell,
                     CommandRequest request) -> Task<std::optional<CommandRunnerError>> {
                try {
                    co_await shell->run(std::move(request));
                } catch (const CommandRunnerError& error) {
                    co_return error;
                }
                co_return std::nullopt;
            }(runner, c.request));
        ASSERT_TRUE(ended) << what << " reported a reply";
        std::printf("figure: %s, 2-s time-out: %s\n", what.c_str(), ended->what());
        EXPECT_EQ(ended->kind(), CommandRunnerError::Kind::nonZeroExit) << what;
        EXPECT_EQ(ended->exitCode(), 1) << what;
        EXPECT_NE(ended->standardOutput().find("100% packet loss"), std::string::npos) << what;
    }
}

// ping6's command line gives no wait: the run's time-out, which the runner
// hands to lumra-systool, is all there is, and the tool ends inside it. The
// first reply goes 0.8 s after the last echo came with the second dropped:
// one reply, 50 % loss, its round trip as latency, where iputils' own
// ten-second wait had the run killed as total loss. With nothing dropped
// the replies go 1 s and 2 s after the last echo, both within it. The same
// whichever socket iputils opens.
TEST_F(SlowRouterTest, AnIPv6ReplyWithinTheRunsTimeOutCountsOnBothSocketKinds) {
    struct Case {
        const char* delays;
        const char* dropped;
    };
    for (const Case& c : std::vector<Case>{{"0.8", "2"}, {"1.0,2.0", ""}}) {
        answerAfter(c.delays, c.dropped, 2);
        for (const std::string path : {"datagram", "iputils"}) {
            choosePath(path);
            const Poll poll = internetPoll("fd42:213::1");
            const EchoRun run = loggedRun(6, 2);
            // The ping starts after the poll did, and ends before it.
            expectAllowedBy(poll.result, run, 2, poll.started + kPingTimeOut - kExitMargin,
                            poll.ended,
                            std::string("IPv6, ") + c.delays + " s, dropped {" + c.dropped + "}, " +
                                (path == "datagram" ? "datagram" : "raw") + " socket");
        }
    }
}

} // namespace
} // namespace lumra
