/*
 * Reads the kernel's network interfaces and the interfaces that carry usable default routes, over
 * rtnetlink. dumpRoutingFacts opens one NETLINK_ROUTE socket and sends a link dump request and
 * then a route dump request, each with its own sequence number. For each one, receiveDump polls
 * and reads datagrams until that dump's NLMSG_DONE, an error message or the shared deadline.
 * readRoutingDatagram walks the messages in each datagram and hands them to readLink or readRoute,
 * which append to one RoutingFacts. Facts are returned only when both dumps finish; any failure
 * discards everything gathered.
 */
#include "platform/network/RtnetlinkDump.h"

#include "base/DiagnosticLog.h"
#include "base/NetlinkPayload.h"
#include "base/UniqueFd.h"

#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace lumra {

namespace {

using Clock = std::chrono::steady_clock;

bool sendDumpRequest(int fd, std::uint16_t type, std::uint32_t sequence) {
    struct {
        nlmsghdr header;
        union {
            ifinfomsg link;
            rtmsg route;
        } body;
    } request{};
    // The union sizes the buffer for either body, but nlmsg_len counts the header plus only the
    // body this type needs, so a link request sends no trailing rtmsg bytes.
    const std::size_t bodySize = type == RTM_GETLINK ? sizeof(ifinfomsg) : sizeof(rtmsg);
    request.header.nlmsg_len = NLMSG_LENGTH(bodySize);
    request.header.nlmsg_type = type;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = sequence;
    // AF_UNSPEC in either body: every family (the family byte comes first in both).
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    // The zeroed address has nl_pid 0, which is the kernel. A short or failed send counts as
    // refused, and errno is left for the caller's message.
    const auto sent = ::sendto(fd, &request, request.header.nlmsg_len, 0,
                               reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel);
    return sent == static_cast<ssize_t>(request.header.nlmsg_len);
}

// Reads the dump with that sequence number into facts until NLMSG_DONE;
// otherwise why it stopped (an error message, a failed read, the deadline).
const char* receiveDump(int fd, std::uint32_t sequence, Clock::time_point deadline,
                        RoutingDump kind, RoutingFacts& facts) {
    // Large enough for any one datagram of a dump (the kernel sends at most 32 KiB).
    std::vector<std::uint32_t> storage(64 * 1024 / sizeof(std::uint32_t));
    // The storage is held as 32-bit words so that each nlmsghdr read in place is 4-byte aligned,
    // as readRoutingDatagram requires.
    auto* const buffer = reinterpret_cast<std::uint8_t*>(storage.data());
    const std::size_t capacity = storage.size() * sizeof(std::uint32_t);
    for (;;) {
        // Each wait covers only what is left before the deadline, rounded up, so 0.3 ms left
        // becomes a 1 ms poll rather than an immediate timeout. A retry after EINTR recomputes the
        // wait.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return "no answer in time";
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return "no answer in time";
        if (ready < 0)
            return "waiting failed";
        const ssize_t received = ::recv(fd, buffer, capacity, 0);
        if (received < 0 && errno == EINTR)
            continue;
        if (received <= 0)
            return "reading failed";
        // The span covers only the received bytes, so the message walk never reads stale buffer
        // contents.
        const auto datagram = std::span(buffer, static_cast<std::size_t>(received));
        switch (readRoutingDatagram(datagram, sequence, kind, facts)) {
        case NetlinkDumpStep::more:
            break;
        case NetlinkDumpStep::done:
            return nullptr;
        case NetlinkDumpStep::failed:
            return "the kernel answered with an error";
        }
    }
}

// Only RTM_NEWLINK messages long enough for an ifinfomsg are read. Every such link is kept, and a
// later IFLA_IFNAME overwrites an earlier one.
void readLink(const nlmsghdr& header, RoutingFacts& facts) {
    if (header.nlmsg_type != RTM_NEWLINK || header.nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg)))
        return;
    const auto* info = static_cast<const ifinfomsg*>(netlinkPayload(&header));
    LinkFacts link;
    link.index = info->ifi_index;
    link.hardwareType = info->ifi_type;
    link.flags = info->ifi_flags;
    int length = static_cast<int>(IFLA_PAYLOAD(&header));
    for (const auto* attribute = IFLA_RTA(info); netlinkAttributeFits(attribute, length);
         attribute = RTA_NEXT(attribute, length)) {
        if (attribute->rta_type != IFLA_IFNAME)
            continue;
        const auto* text = static_cast<const char*>(RTA_DATA(attribute));
        // The name stops at its first NUL or at the payload's end, so an unterminated name cannot
        // run past its attribute.
        link.name.assign(text, ::strnlen(text, RTA_PAYLOAD(attribute)));
    }
    facts.links.push_back(std::move(link));
}

// A route or next hop marked dead or link-down is never counted as a usable default route.
constexpr unsigned unusableNextHop = RTNH_F_DEAD | RTNH_F_LINKDOWN;

void readNextHops(const rtattr& attribute, RoutingFacts& facts) {
    const auto* hop = static_cast<const rtnexthop*>(RTA_DATA(&attribute));
    auto left = static_cast<std::size_t>(RTA_PAYLOAD(&attribute));
    // Each rtnexthop record must be at least a header long and fit in what is left. The step is
    // its aligned length.
    while (left >= sizeof(rtnexthop) && hop->rtnh_len >= sizeof(rtnexthop) &&
           hop->rtnh_len <= left) {
        if ((hop->rtnh_flags & unusableNextHop) == 0)
            facts.defaultRouteInterfaces.push_back(hop->rtnh_ifindex);
        const auto step = static_cast<std::size_t>(RTNH_ALIGN(hop->rtnh_len));
        // Stopping when the step reaches what is left keeps the unsigned count from wrapping. For
        // example, with 16 bytes and 8-byte hops, the first step leaves 8, and the second hop's
        // step of 8 ends the walk.
        if (step >= left)
            break;
        left -= step;
        hop = reinterpret_cast<const rtnexthop*>(reinterpret_cast<const char*>(hop) + step);
    }
}

void readRoute(const nlmsghdr& header, RoutingFacts& facts) {
    if (header.nlmsg_type != RTM_NEWROUTE || header.nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg)))
        return;
    const auto* route = static_cast<const rtmsg*>(netlinkPayload(&header));
    // A default route here is IPv4 or IPv6 with a zero-length prefix, unicast, and not dead or
    // link-down.
    const bool isDefault = (route->rtm_family == AF_INET || route->rtm_family == AF_INET6) &&
                           route->rtm_dst_len == 0 && route->rtm_type == RTN_UNICAST &&
                           (route->rtm_flags & unusableNextHop) == 0;
    if (!isDefault)
        return;
    // rtm_table holds only 8 bits, so an RTA_TABLE attribute with the full table id overrides it.
    // Attributes shorter than a word are ignored.
    std::uint32_t table = route->rtm_table;
    std::optional<int> outputInterface;
    const rtattr* multipath = nullptr;
    int length = static_cast<int>(RTM_PAYLOAD(&header));
    for (const auto* attribute = RTM_RTA(route); netlinkAttributeFits(attribute, length);
         attribute = RTA_NEXT(attribute, length)) {
        const bool holdsWord = RTA_PAYLOAD(attribute) >= sizeof(std::uint32_t);
        if (attribute->rta_type == RTA_TABLE && holdsWord)
            std::memcpy(&table, RTA_DATA(attribute), sizeof table);
        else if (attribute->rta_type == RTA_OIF && holdsWord) {
            int index = 0;
            std::memcpy(&index, RTA_DATA(attribute), sizeof index);
            outputInterface = index;
        } else if (attribute->rta_type == RTA_MULTIPATH)
            multipath = attribute;
    }
    // Routes in the local table are skipped. A route may add both its RTA_OIF and its multipath
    // hops, so an interface can appear more than once.
    if (table == RT_TABLE_LOCAL)
        return;
    if (outputInterface)
        facts.defaultRouteInterfaces.push_back(*outputInterface);
    if (multipath != nullptr)
        readNextHops(*multipath, facts);
}

} // namespace

NetlinkDumpStep readRoutingDatagram(std::span<const std::uint8_t> datagram, std::uint32_t sequence,
                                    RoutingDump kind, RoutingFacts& facts) {
    // Signed, so that a malformed tail leaves it below zero (a datagram is
    // far below 2 GiB).
    int remaining = static_cast<int>(datagram.size());
    for (const auto* header = reinterpret_cast<const nlmsghdr*>(datagram.data());
         netlinkMessageFits(header, remaining); header = NLMSG_NEXT(header, remaining)) {
        // Replies with another sequence number are skipped, so one dump's leftovers cannot end or
        // fill the other.
        if (header->nlmsg_seq != sequence)
            continue;
        if (header->nlmsg_type == NLMSG_DONE)
            return NetlinkDumpStep::done;
        // Any NLMSG_ERROR ends the dump as failed, whatever its error code. A datagram without
        // DONE returns more, keeping what it added.
        if (header->nlmsg_type == NLMSG_ERROR)
            return NetlinkDumpStep::failed;
        if (kind == RoutingDump::links)
            readLink(*header, facts);
        else
            readRoute(*header, facts);
    }
    return NetlinkDumpStep::more;
}

std::optional<RoutingFacts> dumpRoutingFacts(std::chrono::milliseconds timeout) {
    // Callers go on without the facts; the line says why they had none.
    const auto failed = [](std::string_view step, std::string_view why) {
        LUMRA_LOG("network", fmt::format("routing dump failed: {}: {}", step, why));
        return std::nullopt;
    };
    UniqueFd socket(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
    if (socket.get() < 0)
        return failed("opening a netlink socket", std::strerror(errno));
    // One deadline covers both dumps, so the route dump gets only the time the link dump left.
    const auto deadline = Clock::now() + timeout;
    RoutingFacts facts;
    // Links are dumped before routes. UniqueFd closes the socket on every return.
    for (const auto& [type, sequence, kind, step] :
         {std::tuple{RTM_GETLINK, 1u, RoutingDump::links, "links"},
          std::tuple{RTM_GETROUTE, 2u, RoutingDump::routes, "routes"}}) {
        if (!sendDumpRequest(socket.get(), type, sequence))
            return failed(step, fmt::format("request refused ({})", std::strerror(errno)));
        if (const char* why = receiveDump(socket.get(), sequence, deadline, kind, facts))
            return failed(step, why);
    }
    return facts;
}

} // namespace lumra
