/*
 * Tests for the wireless network scanner, run over a fake wireless client. Each test sets the
 * fake's scan result or error number and builds a scanner over it. runScan then awaits
 * scanNetworks on the main actor of a virtual-clock run loop. The tests check how platform
 * networks map to scanned ones, how names are trimmed, which errors reach the caller, which thread
 * blocks on the scan, and that a started scan outlives its scanner.
 */
#include "probes/wifi/CoreWLANNetworkScanner.h"

#include "FakeWirelessClient.h"
#include "concurrency/RunLoop.h"
#include "platform/wireless/Nl80211Client.h"
#include "probes/wifi/WiFiNetworkScannerError.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>

namespace lumra {
namespace {

using test::FakeWirelessClient;

// Builds a platform network with an RSSI of -50 dBm unless one is given, so the mapped results can
// show that signal strength passes through unchanged.
WirelessNetwork network(std::optional<std::string> ssid, std::string bssid,
                        std::optional<WirelessChannel> channel, std::int64_t rssiDbm = -50) {
    return WirelessNetwork{std::move(ssid), std::move(bssid), rssiDbm, channel, std::nullopt};
}

const WirelessChannel kChannel1{2412, 1, WiFiBand::twoPointFourGigahertz};
const WirelessChannel kChannel36{5180, 36, WiFiBand::fiveGigahertz};

// Spawns the scan on the main actor and lets the loop run it to the end; an error from the scan
// comes out of loop.await, which is why the error tests can catch it around this call.
std::vector<WiFiScannedNetwork> runScan(VirtualClockRunLoop& loop, WiFiNetworkScanning& scanner) {
    auto handle = spawn(mainActor(), [&]() -> Task<std::vector<WiFiScannedNetwork>> {
        co_return co_await scanner.scanNetworks();
    });
    return loop.await(handle);
}

TEST(CoreWLANNetworkScannerTest, MapsEveryNetworkWithAChannelInThePlatformsOrder) {
    VirtualClockRunLoop loop;
    auto client = std::make_shared<FakeWirelessClient>();
    client->scan = WirelessScan{{
                                    network("cafe", "02:00:00:00:00:01", kChannel36, -67),
                                    network("no-channel", "02:00:00:00:00:02", std::nullopt),
                                    network("home", "02:00:00:00:00:03", kChannel1, -40),
                                    network("home", "02:00:00:00:00:03", kChannel1, -41),
                                    network(std::nullopt, "02:00:00:00:00:04",
                                            WirelessChannel{58320, 0, WiFiBand::unknown}),
                                },
                                WirelessScanSource::freshScan};
    CoreWLANNetworkScanner scanner(client);
    // The "no-channel" entry is the only one dropped; the two "home" entries with the same BSSID
    // both stay, in the platform's order; the entry with frequency 58320 keeps its channel number
    // 0, its unknown band and its default -50.
    EXPECT_EQ(runScan(loop, scanner),
              (std::vector<WiFiScannedNetwork>{
                  {"cafe", "02:00:00:00:00:01", -67, 36, WiFiBand::fiveGigahertz},
                  {"home", "02:00:00:00:00:03", -40, 1, WiFiBand::twoPointFourGigahertz},
                  {"home", "02:00:00:00:00:03", -41, 1, WiFiBand::twoPointFourGigahertz},
                  {std::nullopt, "02:00:00:00:00:04", -50, 0, WiFiBand::unknown},
              }));
}

TEST(CoreWLANNetworkScannerTest, NamesAreTrimmedAndBlankNamesAbsent) {
    struct Row {
        std::optional<std::string> platform;
        std::optional<std::string> scanned;
    };
    // Each row is a platform name and the name the scanner should give. Outer whitespace is
    // stripped, including tabs, CR/LF and Unicode spaces. A name left empty, whether it began
    // blank or empty, becomes absent, like a missing one.
    const std::vector<Row> rows = {
        {" home ", "home"},
        {"\thome net\r\n", "home net"},
        {"   ", std::nullopt},
        {"\xe3\x80\x80"
         "cafe\xc2\xa0",
         "cafe"}, // ideographic and no-break spaces
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    VirtualClockRunLoop loop;
    for (const auto& row : rows) {
        auto client = std::make_shared<FakeWirelessClient>();
        // Cached results are mapped like a fresh scan; a new client and scanner per row keep the
        // rows apart.
        client->scan = WirelessScan{{network(row.platform, "02:00:00:00:00:01", kChannel1)},
                                    WirelessScanSource::cachedResults};
        CoreWLANNetworkScanner scanner(client);
        const auto networks = runScan(loop, scanner);
        ASSERT_EQ(networks.size(), 1u);
        EXPECT_EQ(networks[0].ssid, row.scanned) << row.platform.value_or("(none)");
    }
}

TEST(CoreWLANNetworkScannerTest, NoInterfaceThrowsInterfaceUnavailable) {
    VirtualClockRunLoop loop;
    // A fake with no scan and no error set is the case that must yield interfaceUnavailable.
    CoreWLANNetworkScanner scanner(std::make_shared<FakeWirelessClient>());
    try {
        runScan(loop, scanner);
        FAIL() << "no error";
    } catch (const WiFiNetworkScannerError& error) {
        EXPECT_EQ(error, WiFiNetworkScannerError::interfaceUnavailable());
    }
}

TEST(CoreWLANNetworkScannerTest, PlatformScanErrorReachesTheCallerUnchanged) {
    VirtualClockRunLoop loop;
    auto client = std::make_shared<FakeWirelessClient>();
    client->errorNumber = ENETDOWN;
    CoreWLANNetworkScanner scanner(client);
    try {
        runScan(loop, scanner);
        FAIL() << "no error";
    } catch (const WirelessError& error) {
        EXPECT_EQ(error.errorNumber(), ENETDOWN);
        EXPECT_STREQ(error.what(), "Network is down");
    }
}

TEST(CoreWLANNetworkScannerTest, ScanBlocksAPoolWorkerNotTheMainActor) {
    VirtualClockRunLoop loop;
    auto client = std::make_shared<FakeWirelessClient>();
    client->scan = WirelessScan{{}, WirelessScanSource::freshScan};
    CoreWLANNetworkScanner scanner(client);
    bool resumedOnMainActor = false;
    auto handle = spawn(mainActor(), [&]() -> Task<void> {
        co_await scanner.scanNetworks();
        resumedOnMainActor = mainActor().isCurrent();
    });
    loop.await(handle);
    EXPECT_EQ(client->scanCalls.load(), 1);
    // The fake records the thread of its scan call; it differs from the thread driving the loop,
    // yet the task resumes on the main actor afterwards.
    EXPECT_NE(client->scanThread(), std::this_thread::get_id());
    EXPECT_TRUE(resumedOnMainActor);
}

TEST(CoreWLANNetworkScannerTest, ScanOutlivesTheScannerThatStartedIt) {
    VirtualClockRunLoop loop;
    auto client = std::make_shared<FakeWirelessClient>();
    client->scan = WirelessScan{{network("home", "02:00:00:00:00:03", kChannel1)},
                                WirelessScanSource::freshScan};
    auto scanner = std::make_unique<CoreWLANNetworkScanner>(client);
    // The task is made while the scanner exists but runs only after reset, so it must hold what it
    // needs through the shared client rather than the scanner.
    auto task = scanner->scanNetworks();
    scanner.reset();
    auto handle = spawn(mainActor(), [task = std::move(task)]() mutable -> Task<std::size_t> {
        const auto networks = co_await std::move(task);
        co_return networks.size();
    });
    EXPECT_EQ(loop.await(handle), 1u);
}

TEST(CoreWLANNetworkScannerTest, ThisMachineWithoutWirelessThrowsInterfaceUnavailable) {
    // Only machines without cfg80211 are checked here, where the real nl80211 client finds no
    // interface.
    if (std::filesystem::exists("/sys/class/ieee80211")) {
        GTEST_SKIP() << "this kernel has cfg80211; the VM test covers it";
    }
    VirtualClockRunLoop loop;
    CoreWLANNetworkScanner scanner(std::make_shared<Nl80211Client>());
    EXPECT_THROW(runScan(loop, scanner), WiFiNetworkScannerError);
}

} // namespace
} // namespace lumra
