// Reads the kernel's routing tables.
//   route:      Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT
//   ipv6_route: dest plen src plen nexthop metric refcnt use flags dev
#include "systool/RouteTable.h"

#include "systool/KernelText.h"

#include <cstddef>
#include <map>
#include <utility>

namespace lumra {

namespace {

// Reads columns Iface to Mask (fields 0 to 7) of one /proc/net/route line; a short line, an
// unparsable column or a non-IPv4 address yields nothing, and the caller drops it.
std::optional<Route> parseIpv4RouteLine(std::string_view line) {
    const auto fields = splitFields(line);
    if (fields.size() < 8) {
        return std::nullopt;
    }
    const auto destination = parseKernelWordAddress(fields[1]);
    const auto gateway = parseKernelWordAddress(fields[2]);
    const auto flags = parseHex32(fields[3]);
    // The metric column is decimal, printed with %d: a priority above
    // INT_MAX shows as a negative number.
    const auto metric = parseDecimal64(fields[6]);
    const auto mask = parseKernelWordAddress(fields[7]);
    if (!destination || destination->family != IpFamily::ipv4 || !gateway ||
        gateway->family != IpFamily::ipv4 || !flags || !metric || *metric < INT32_MIN ||
        *metric > UINT32_MAX || !mask || mask->family != IpFamily::ipv4) {
        return std::nullopt;
    }
    Route route;
    route.destination = *destination;
    route.prefixLength = prefixLength(*mask);
    // The Gateway column is kept only under the gateway flag; without it the route has no gateway,
    // whatever the column holds.
    if ((*flags & kernel_route_flag::gateway) != 0) {
        route.gateway = *gateway;
    }
    route.interfaceName = std::string(fields[0]);
    // The range check above lets this cast recover the unsigned priority: a metric printed as -1
    // becomes 4294967295.
    route.metric = static_cast<std::uint32_t>(*metric);
    route.kernelFlags = *flags;
    return route;
}

// Columns are dest, plen, src, plen, nexthop, metric, refcnt, use, flags, dev (fields 0 to 9); the
// source columns are not read, and the next hop must parse even when no gateway flag makes it
// used.
std::optional<Route> parseIpv6RouteLine(std::string_view line) {
    const auto fields = splitFields(line);
    if (fields.size() < 10) {
        return std::nullopt;
    }
    const auto destination = parseKernelByteAddress(fields[0]);
    const auto length = parseHex32(fields[1]);
    const auto nextHop = parseKernelByteAddress(fields[4]);
    const auto metric = parseHex32(fields[5]);
    const auto flags = parseHex32(fields[8]);
    // A prefix length above 128 cannot be IPv6, so the line is dropped.
    if (!destination || !length || *length > 128 || !nextHop || !metric || !flags) {
        return std::nullopt;
    }
    Route route;
    route.destination = *destination;
    route.prefixLength = static_cast<int>(*length);
    if ((*flags & kernel_route_flag::gateway) != 0) {
        route.gateway = *nextHop;
    }
    route.interfaceName = std::string(fields[9]);
    route.metric = *metric;
    route.kernelFlags = *flags;
    return route;
}

// A default route (prefix length 0) counts only when up and not a reject route.
bool isUsableDefault(const Route& route) {
    return route.isDefault() && route.hasFlag(kernel_route_flag::up) &&
           !route.hasFlag(kernel_route_flag::reject);
}

} // namespace

std::vector<Route> parseProcNetRoute(std::string_view text) {
    std::vector<Route> routes;
    for (const std::string_view line : splitLines(text)) {
        if (auto route = parseIpv4RouteLine(line)) {
            routes.push_back(std::move(*route));
        }
    }
    return routes;
}

std::vector<Route> parseProcNetIpv6Route(std::string_view text) {
    std::vector<Route> routes;
    for (const std::string_view line : splitLines(text)) {
        if (auto route = parseIpv6RouteLine(line)) {
            routes.push_back(std::move(*route));
        }
    }
    return routes;
}

std::vector<Route> withKernelDefaultRoutesOnly(std::vector<Route> routes) {
    // The kernel keeps routes of one destination in metric order and takes
    // the first of the lowest metric: the strict comparison keeps table order
    // on a tie.
    std::map<std::pair<std::string, IpFamily>, std::size_t> taken;
    // First pass: per interface and family, the index of the chosen usable default; try_emplace
    // stores the first seen, and a later one replaces it only with a strictly lower metric. Usable
    // eth0 IPv4 defaults at indices 0, 1, 2 with metrics 100, 50, 50 end at index 1.
    for (std::size_t i = 0; i < routes.size(); ++i) {
        const Route& route = routes[i];
        if (!isUsableDefault(route)) {
            continue;
        }
        const auto [entry, first] =
            taken.try_emplace({route.interfaceName, route.destination.family}, i);
        if (!first && route.metric < routes[entry->second].metric) {
            entry->second = i;
        }
    }
    std::vector<Route> kept;
    // Second pass keeps table order: every non-default stays, and a default only when usable and
    // chosen; at() cannot throw, as every usable default entered its key above. Kept routes are
    // moved out of the by-value argument.
    for (std::size_t i = 0; i < routes.size(); ++i) {
        const Route& route = routes[i];
        if (!route.isDefault() ||
            (isUsableDefault(route) &&
             taken.at({route.interfaceName, route.destination.family}) == i)) {
            kept.push_back(std::move(routes[i]));
        }
    }
    return kept;
}

} // namespace lumra
