/*
 * Checks the BSD netstat style of Linux routes: IPv4 network names, each route's destination,
 * gateway and flags, parsing of /proc/net/route and ipv6_route fixtures, which routes are listed,
 * default route order and choice, and whole tables compared with stored text. Each Route is built
 * from a destination, prefix length, optional gateway, interface name, metric and kernel flag
 * word, in that order.
 */
#include "systool/NetstatRoutes.h"

#include "systool/Ipconfig.h"
#include "systool/RouteTable.h"
#include "tests/systool/Fixtures.h"
#include "tests/systool/ToolOutputRules.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>

namespace lumra {
namespace {

// The parse result is dereferenced unchecked, so every literal passed here must be a valid
// address.
IpAddress address(const char* text) {
    return *IpAddress::parse(text);
}

// Gives the N of link#N gateways; an interface missing from this map, as veth9 below, is printed
// as link#0.
const InterfaceIndexes kIndexes = {{"lo", 1}, {"eth0", 2}, {"wlan0", 3}, {"tun0", 7}};

// bsdIpv4NetworkName takes network and mask as host-order integers, so literals are converted
// through this.
std::uint32_t ipv4(const char* text) {
    return address(text).ipv4HostOrder();
}

TEST(NetstatRoutesTest, Ipv4NetworksUseBsdAbbreviations) {
    // A mask equal to the address class's natural one drops the suffix (10 with /8, 169.254 with
    // /16, 192.168.1 with /24); any other mask is appended, wider or narrower, as in 10.8/16,
    // 10/24 and 172.16/12.
    const std::vector<std::tuple<const char*, const char*, std::string>> cases = {
        {"0.0.0.0", "128.0.0.0", "0/1"},
        {"128.0.0.0", "128.0.0.0", "128.0/1"},
        {"10.8.0.0", "255.255.0.0", "10.8/16"},
        {"10.0.0.0", "255.0.0.0", "10"},
        {"10.0.0.0", "255.255.255.0", "10/24"},
        {"10.211.55.0", "255.255.255.0", "10.211.55/24"},
        {"127.0.0.0", "255.0.0.0", "127"},
        {"169.254.0.0", "255.255.0.0", "169.254"},
        {"172.16.0.0", "255.240.0.0", "172.16/12"},
        {"192.168.1.0", "255.255.255.0", "192.168.1"},
        {"192.168.1.128", "255.255.255.128", "192.168.1.128/25"},
        {"224.0.0.0", "240.0.0.0", "224.0.0/4"},
        {"10.1.2.3", "255.255.255.255", "10.1.2.3/32"},
    };
    for (const auto& [network, mask, expected] : cases) {
        EXPECT_EQ(bsdIpv4NetworkName(ipv4(network), ipv4(mask)), expected)
            << network << " " << mask;
    }
}

TEST(NetstatRoutesTest, DestinationsGatewaysAndFlags) {
    struct Case {
        Route route;
        std::string destination;
        std::string gateway;
        std::string flags;
    };
    // Flags come from the kernel's RTF bits: 0x3 (up, gateway) prints UGS, 0x7 adds host for UGHS,
    // and 0x33 adds dynamic and modified for UGDM without S. Routes without a gateway show C and a
    // link#N gateway. Link-local and ff02:: destinations and the fe80::1 gateway carry %interface,
    // while ff00::/8 and 2001:db8:: do not.
    const std::vector<Case> cases = {
        {{address("0.0.0.0"), 0, address("10.0.0.1"), "eth0", 100, 0x3},
         "default",
         "10.0.0.1",
         "UGS"},
        {{address("10.0.0.0"), 24, std::nullopt, "eth0", 100, 0x1}, "10/24", "link#2", "UCS"},
        {{address("203.0.113.5"), 32, address("10.0.0.1"), "eth0", 0, 0x7},
         "203.0.113.5",
         "10.0.0.1",
         "UGHS"},
        {{address("10.9.0.0"), 16, address("10.0.0.1"), "eth0", 0, 0x33},
         "10.9/16",
         "10.0.0.1",
         "UGDM"},
        {{address("::"), 0, address("fe80::1"), "wlan0", 1024, 0x00450003},
         "default",
         "fe80::1%wlan0",
         "UG"},
        {{address("fe80::"), 64, std::nullopt, "eth0", 256, 0x1},
         "fe80::%eth0/64",
         "link#2",
         "UCS"},
        {{address("::1"), 128, std::nullopt, "lo", 0, 0x80200001}, "::1", "link#1", "UHL"},
        {{address("ff02::"), 16, std::nullopt, "eth0", 256, 0x1},
         "ff02::%eth0/16",
         "link#2",
         "UCS"},
        {{address("ff00::"), 8, std::nullopt, "eth0", 256, 0x1}, "ff00::/8", "link#2", "UCS"},
        {{address("2001:db8::"), 32, address("2001:db8::1"), "eth0", 1024, 0x3},
         "2001:db8::/32",
         "2001:db8::1",
         "UGS"},
        {{address("10.0.0.0"), 8, std::nullopt, "veth9", 0, 0x1}, "10", "link#0", "UCS"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(bsdRouteDestination(row.route), row.destination);
        EXPECT_EQ(bsdRouteGateway(row.route, kIndexes), row.gateway) << row.destination;
        EXPECT_EQ(bsdRouteFlags(row.route), row.flags) << row.destination;
    }
}

TEST(NetstatRoutesTest, ReadsKernelRouteTables) {
    // The fixture's row counts are fixed here, so editing the captured tables means updating 15
    // and 11 and the indexed rows checked below.
    const auto ipv4 = parseProcNetRoute(test::fixtureText("proc/route"));
    ASSERT_EQ(ipv4.size(), 15u);
    EXPECT_EQ(ipv4[0], (Route{address("0.0.0.0"), 0, address("192.168.1.1"), "wlan0", 600, 0x3}));
    EXPECT_EQ(ipv4[5], (Route{address("10.8.0.0"), 16, std::nullopt, "tun0", 0, 0x1}));
    const auto ipv6 = parseProcNetIpv6Route(test::fixtureText("proc/ipv6_route"));
    ASSERT_EQ(ipv6.size(), 11u);
    EXPECT_EQ(ipv6[3], (Route{address("::"), 0, address("fe80::1"), "wlan0", 1024, 0x00450003}));
    // The last IPv6 row's metric is the full 32-bit value, not a wrapped or clipped number.
    EXPECT_EQ(ipv6[10].metric, 0xffffffffu);
}

TEST(NetstatRoutesTest, MetricPrintedNegativeReadsAsUnsigned) {
    // A metric printed as -1 reads as its unsigned 32-bit form; a metric with a stray character or
    // one past 32 bits leaves the result empty rather than yielding a route.
    const auto routes =
        parseProcNetRoute("eth0\t00000000\t0100000A\t0003\t0\t0\t-1\t00000000\t0\t0\t0\n");
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(routes[0].metric, 0xffffffffu);
    EXPECT_TRUE(
        parseProcNetRoute("eth0\t00000000\t0100000A\t0003\t0\t0\t1x\t00000000\t0\t0\t0\n").empty());
    EXPECT_TRUE(
        parseProcNetRoute("eth0\t00000000\t0100000A\t0003\t0\t0\t4294967296\t00000000\t0\t0\t0\n")
            .empty());
}

TEST(NetstatRoutesTest, RejectingRoutesAndUnprintableInterfacesAreLeftOut) {
    // A route on interface "*" with flag 0x201, and the lo route with 0x00200200, are not listed;
    // so are names holding a space or non-ASCII bytes, and an empty name. A hyphenated bridge name
    // is listed.
    const std::vector<std::pair<Route, bool>> cases = {
        {{address("10.0.0.0"), 8, std::nullopt, "eth0", 0, 0x1}, true},
        {{address("10.0.0.0"), 8, std::nullopt, "br-1a2b", 0, 0x1}, true},
        {{address("198.51.100.0"), 24, std::nullopt, "*", 0, 0x201}, false},
        {{address("::"), 0, std::nullopt, "lo", 0xffffffff, 0x00200200}, false},
        {{address("10.0.0.0"), 8, std::nullopt, "a b", 0, 0x1}, false},
        {{address("10.0.0.0"), 8, std::nullopt,
          "a\xc2\x85"
          "b",
          0, 0x1},
         false},
        {{address("10.0.0.0"), 8, std::nullopt, "", 0, 0x1}, false},
    };
    for (const auto& [route, listed] : cases) {
        EXPECT_EQ(isListedRoute(route), listed) << route.interfaceName;
    }
}

TEST(NetstatRoutesTest, SeveralDefaultRoutesComeInMetricOrder) {
    // The /1 route through tun0 is not a default, so three lines remain, sorted by metric: both
    // metric 100 routes keep their input order (eth0 before eth1) ahead of wlan0's 600.
    const std::vector<Route> routes = {
        {address("0.0.0.0"), 0, address("192.168.1.1"), "wlan0", 600, 0x3},
        {address("10.0.0.0"), 24, std::nullopt, "eth0", 0, 0x1},
        {address("0.0.0.0"), 0, address("10.0.0.1"), "eth0", 100, 0x3},
        {address("0.0.0.0"), 0, address("10.0.1.1"), "eth1", 100, 0x3},
        {address("0.0.0.0"), 1, address("10.8.0.1"), "tun0", 0, 0x3},
    };
    const std::string output = formatRoutingTable({routes, std::nullopt}, kIndexes);
    const auto defaults = test::defaultRouteLines(output);
    // In each default line the second field is the gateway and the fourth the interface.
    ASSERT_EQ(defaults.size(), 3u);
    EXPECT_EQ(defaults[0][1], "10.0.0.1");
    EXPECT_EQ(defaults[1][1], "10.0.1.1");
    EXPECT_EQ(defaults[2][1], "192.168.1.1");
    EXPECT_EQ(defaults[2][3], "wlan0");
}

// Captured in a namespace with three veths. lsc0: IPv4 defaults via
// 10.219.0.1 metric 100 and 10.219.0.254 metric 10, IPv6 via fe80::1 metric
// 1024 and fe80::fe metric 512. lsc1: two IPv4 defaults of metric 600 (the
// second appended), an IPv6 multipath pair. lsc2: a default without gateway
// at metric 5 beside one via 10.221.0.1 at 20. `ip route get ... oif` named
// 10.219.0.254, fe80::fe, 10.220.0.1 and lsc2's direct route.
TEST(NetstatRoutesTest, EachInterfaceListsOnlyTheDefaultRouteTheKernelTakes) {
    const auto ipv4 = parseProcNetRoute(test::fixtureText("proc/several-defaults/route"));
    const auto ipv6 = parseProcNetIpv6Route(test::fixtureText("proc/several-defaults/ipv6_route"));
    const InterfaceIndexes indexes = {{"lo", 1}, {"lsc0", 2}, {"lsc1", 3}, {"lsc2", 4}};
    // Each family is formatted alone, so inet and inet6 hold only that family's default lines.
    const auto inet = test::defaultRouteLines(formatRoutingTable({ipv4, std::nullopt}, indexes));
    const auto inet6 = test::defaultRouteLines(formatRoutingTable({std::nullopt, ipv6}, indexes));
    using Lines = std::vector<std::vector<std::string>>;
    // Keeps the default lines whose fourth field names the interface; shorter lines are skipped.
    const auto linesOf = [](const Lines& lines, const std::string& interface) {
        Lines found;
        std::copy_if(
            lines.begin(), lines.end(), std::back_inserter(found),
            [&](const auto& fields) { return fields.size() > 3 && fields[3] == interface; });
        return found;
    };
    struct Case {
        std::string interface;
        Lines inet;
        Lines inet6;
        std::optional<IpAddress> router;
    };
    const std::vector<Case> cases = {
        {"lsc0",
         {{"default", "10.219.0.254", "UGS", "lsc0"}},
         {{"default", "fe80::fe%lsc0", "UGS", "lsc0"}},
         address("10.219.0.254")},
        {"lsc1",
         {{"default", "10.220.0.1", "UGS", "lsc1"}},
         {{"default", "fe80::1%lsc1", "UGS", "lsc1"}},
         address("10.220.0.1")},
        {"lsc2", {{"default", "link#4", "UCS", "lsc2"}}, {}, std::nullopt},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(linesOf(inet, row.interface), row.inet) << row.interface;
        EXPECT_EQ(linesOf(inet6, row.interface), row.inet6) << row.interface;
        // The router is the gateway of the IPv4 default the kernel takes; lsc2's chosen default
        // has no gateway, so none is expected.
        EXPECT_EQ(routerOfInterface(ipv4, row.interface), row.router) << row.interface;
    }
    // Three IPv4 lines plus two IPv6 ones, since lsc2 has no IPv6 default: no interface lists a
    // second default.
    EXPECT_EQ(inet.size() + inet6.size(), 5u);
}

// Whole tables compared with reviewed copies.
TEST(NetstatRoutesTest, FormatsTablesLikeBsdNetstat) {
    const auto ipv4 = parseProcNetRoute(test::fixtureText("proc/route"));
    const auto ipv6 = parseProcNetIpv6Route(test::fixtureText("proc/ipv6_route"));
    // The combined table must equal its stored copy too, not just the two families printed alone.
    EXPECT_EQ(formatRoutingTable({ipv4, std::nullopt}, kIndexes),
              test::fixtureText("expected/netstat-rn-f-inet.txt"));
    EXPECT_EQ(formatRoutingTable({std::nullopt, ipv6}, kIndexes),
              test::fixtureText("expected/netstat-rn-f-inet6.txt"));
    EXPECT_EQ(formatRoutingTable({ipv4, ipv6}, kIndexes),
              test::fixtureText("expected/netstat-rn.txt"));
}

TEST(NetstatRoutesTest, LongNamesWidenColumnsSoFieldsStaySeparate) {
    // A host route with a 15-character address and a long interface name tests that columns grow
    // with their widest field.
    const std::vector<Route> routes = {
        {address("255.255.255.255"), 32, address("203.0.113.254"), "enp0s31f6abcdefg", 0, 0x7},
    };
    const auto lines = test::splitLines(formatRoutingTable({routes, std::nullopt}, kIndexes));
    ASSERT_EQ(lines.size(), 4u);
    // The fourth line is the route's row; splitting it on whitespace must give exactly four
    // fields, which fails if two columns run together.
    EXPECT_EQ(
        test::splitFields(lines[3]),
        (std::vector<std::string>{"255.255.255.255", "203.0.113.254", "UGHS", "enp0s31f6abcdefg"}));
}

} // namespace
} // namespace lumra
