// ICMP echo over SOCK_DGRAM/IPPROTO_ICMP: the kernel fills in the id and
// the checksum and hands back only this socket's replies.
#include "systool/IcmpPing.h"

#include "base/UniqueFd.h"
#include "systool/PingClosingWait.h"
#include "systool/RunDeadline.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fmt/format.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace lumra {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;

// Echo payload bytes after the 8-byte ICMP header. The banner adds 28 (a 20-byte IP header plus 8)
// to give 56(84).
constexpr std::size_t kPayload = 56;
// Far beyond any run, and far inside the clock's range: counts and waits as
// large as iputils takes would overflow it.
constexpr std::chrono::seconds kFarBeyondAnyRun{1'000'000'000};

// Lines show at once on a terminal. Into a pipe they go at exit in one
// write: the reader collects the whole output anyway, and each write would
// wake it.
void printLine(const std::string& line) {
    // Static, so isatty runs once per process.
    static const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    std::fwrite(line.data(), 1, line.size(), stdout);
    if (terminal) {
        std::fflush(stdout);
    }
}

// Text for an ICMP error queued against an echo. Administratively prohibited codes and filtered
// packets share one message; time-exceeded code 0 is TTL expiry, and any other code is reassembly.
std::string unreachableText(std::uint8_t type, std::uint8_t code) {
    if (type == ICMP_DEST_UNREACH) {
        switch (code) {
        case ICMP_NET_UNREACH:
            return "Destination Net Unreachable";
        case ICMP_HOST_UNREACH:
            return "Destination Host Unreachable";
        case ICMP_PROT_UNREACH:
            return "Destination Protocol Unreachable";
        case ICMP_PORT_UNREACH:
            return "Destination Port Unreachable";
        case ICMP_NET_ANO:
        case ICMP_HOST_ANO:
        case ICMP_PKT_FILTERED:
            return "Packet filtered";
        default:
            return fmt::format("Dest Unreachable, Bad Code: {}", code);
        }
    }
    if (type == ICMP_TIME_EXCEEDED) {
        return code == 0 ? "Time to live exceeded" : "Frag reassembly time exceeded";
    }
    return fmt::format("Bad ICMP type: {}", type);
}

// Counters for one run; all times are in microseconds and squares in microseconds squared.
struct Statistics {
    long transmitted = 0;
    long received = 0;
    long duplicates = 0;
    long errors = 0;
    long long sum = 0;
    long long sumOfSquares = 0;
    long long minimum = 0;
    long long maximum = 0;
    // Most echoes in flight when one was answered (iputils' "pipe").
    long pipe = 0;

    void addTrip(long long us, bool duplicate) {
        // Duplicate replies count apart from received ones but still enter min, max and the sums.
        ++(duplicate ? duplicates : received);
        // The first sample seeds min and max, so the zero defaults never win.
        if (received + duplicates == 1) {
            minimum = maximum = us;
        }
        minimum = std::min(minimum, us);
        maximum = std::max(maximum, us);
        sum += us;
        sumOfSquares += us * us;
    }
};

std::string microsText(long long value) {
    // Microseconds as milliseconds with three decimals: 12345 gives "12.345".
    return fmt::format("{}.{:03}", value / 1000, value % 1000);
}

std::string statisticsText(const std::string& host, const Statistics& s,
                           std::chrono::milliseconds took) {
    std::string out = fmt::format("\n--- {} ping statistics ---\n", host);
    out += fmt::format("{} packets transmitted, {} received", s.transmitted, s.received);
    if (s.duplicates > 0) {
        out += fmt::format(", +{} duplicates", s.duplicates);
    }
    if (s.errors > 0) {
        out += fmt::format(", +{} errors", s.errors);
    }
    if (s.transmitted > 0) {
        // Loss is narrowed to float and printed with {:g}: 3 sent and 1 received give 66.6667%.
        const auto loss = static_cast<float>(static_cast<double>(s.transmitted - s.received) *
                                             100.0 / s.transmitted);
        out += fmt::format(", {:g}% packet loss", loss);
    }
    out += fmt::format(", time {}ms\n", took.count());
    const long samples = s.received + s.duplicates;
    std::string comma;
    if (samples > 0) {
        const long long average = s.sum / samples;
        // Mean of squares minus square of mean, clamped at zero. For trips of 1000 and 3000 µs:
        // 10,000,000/2 − 2000² = 1,000,000, whose root 1000 prints as "1.000".
        const long long variance = s.sumOfSquares / samples - average * average;
        const auto deviation =
            static_cast<long long>(std::sqrt(static_cast<double>(std::max(variance, 0LL))));
        out += fmt::format("rtt min/avg/max/mdev = {}/{}/{}/{} ms", microsText(s.minimum),
                           microsText(average), microsText(s.maximum), microsText(deviation));
        comma = ", ";
    }
    // Pipe is printed only above 1. The comma appears only when the rtt line came before it.
    if (s.pipe > 1) {
        out += fmt::format("{}pipe {}", comma, s.pipe);
    }
    return out + "\n";
}

// A zeroed request with type echo and a 16-bit sequence in network order. Payload bytes 16 to 55
// hold their own index; bytes 0 to 15 stay zero.
std::array<std::uint8_t, sizeof(icmphdr) + kPayload> echoRequest(long sequence) {
    std::array<std::uint8_t, sizeof(icmphdr) + kPayload> packet{};
    auto* header = reinterpret_cast<icmphdr*>(packet.data());
    header->type = ICMP_ECHO;
    header->un.echo.sequence = htons(static_cast<std::uint16_t>(sequence));
    for (std::size_t i = 16; i < kPayload; ++i) {
        packet[sizeof(icmphdr) + i] = static_cast<std::uint8_t>(i);
    }
    return packet;
}

// One buffer for data and N bytes of room for control messages.
template <std::size_t N> msghdr messageInto(iovec& chunk, char (&control)[N]) {
    msghdr message{};
    message.msg_iov = &chunk;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = N;
    return message;
}

// The reply's TTL from its control messages; -1 without one.
int ttlOf(msghdr& message) {
    int ttl = -1;
    for (cmsghdr* part = CMSG_FIRSTHDR(&message); part != nullptr;
         part = CMSG_NXTHDR(&message, part)) {
        if (part->cmsg_level == IPPROTO_IP && part->cmsg_type == IP_TTL) {
            // Copied out because the control data need not be aligned for an int. The message only
            // exists because IP_RECVTTL is enabled on the socket.
            std::memcpy(&ttl, CMSG_DATA(part), sizeof ttl);
        }
    }
    return ttl;
}

std::string addressText(const in_addr& address) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

// As iputils does: a route to the host must exist before anything is sent.
bool hasRoute(const sockaddr_in& target) {
    // Connecting a UDP socket sends nothing; it only makes the kernel pick a route, so failure
    // here means the host is unreachable.
    UniqueFd probe(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in port = target;
    port.sin_port = htons(1025);
    if (probe.get() < 0 ||
        ::connect(probe.get(), reinterpret_cast<sockaddr*>(&port), sizeof port) != 0) {
        std::fprintf(stderr, "ping: connect: %s\n", std::strerror(errno));
        return false;
    }
    return true;
}

// The echoes of one run over the socket, and what came back for them.
class EchoExchange {
public:
    // The socket is borrowed: the caller's UniqueFd owns it and must outlive this object. The
    // run's clock starts at construction.
    EchoExchange(int socket, const sockaddr_in& target) : m_socket(socket), m_target(target) {}

    // Sends `count` echoes a second apart and waits out the closing wait
    // after the last. It ends sooner once the replies and errors account for
    // every echo, as iputils does, or at endBy.
    void run(long count, microseconds wait, std::optional<Clock::time_point> endBy) {
        // Echo n goes out at start + (n−1) intervals. With a count of 3: echo 1 at once, replies
        // read until the first interval, echo 2, then echo 3 one interval later, then the closing
        // wait.
        const Clock::time_point last = endBy.value_or(Clock::time_point::max());
        send(1);
        for (long next = 2; next <= count; ++next) {
            if (!receiveUntil(std::min(m_start + (next - 1) * kEchoInterval, last), count) ||
                Clock::now() >= last) {
                return;
            }
            send(next);
        }
        // Whole milliseconds from the start to endBy, rounded down, or none without an end.
        const std::optional<std::chrono::milliseconds> left =
            endBy ? std::optional(std::chrono::floor<std::chrono::milliseconds>(*endBy - m_start))
                  : std::nullopt;
        const microseconds closing = closingWait({count, longestRoundTrip(), wait, left});
        // The closing wait is capped before it is added to a time point so the sum cannot overflow
        // the clock.
        receiveUntil(m_start + (count - 1) * kEchoInterval +
                         std::min<microseconds>(closing, kFarBeyondAnyRun),
                     count);
    }

    const Statistics& statistics() const { return m_stats; }

    // From the first echo to the last thing that came or went.
    std::chrono::milliseconds took() const {
        // Adding 500 µs before truncating rounds to the nearest millisecond: 2,000,500 µs gives
        // 2001 ms, and 2,000,499 gives 2000.
        return std::chrono::duration_cast<std::chrono::milliseconds>(m_lastEvent - m_start +
                                                                     microseconds(500));
    }

private:
    // The slowest round trip so far, including duplicates; none before the first reply.
    std::optional<microseconds> longestRoundTrip() const {
        return m_stats.received > 0 ? std::optional(microseconds(m_stats.maximum)) : std::nullopt;
    }

    void send(long sequence) {
        auto packet = echoRequest(sequence);
        // Time and answered slot are recorded before sendto, so a failed send still counts as
        // transmitted and sequence n keeps index n−1.
        m_lastEvent = Clock::now();
        m_sentAt.push_back(m_lastEvent);
        m_answered.push_back(false);
        ++m_stats.transmitted;
        if (::sendto(m_socket, packet.data(), packet.size(), 0,
                     reinterpret_cast<const sockaddr*>(&m_target), sizeof m_target) < 0) {
            ++m_stats.errors;
            printLine(fmt::format("ping: sendmsg: {}\n", std::strerror(errno)));
        }
    }

    // Reads what comes until `until`: true then, false as soon as the
    // replies and errors account for every echo of `count`.
    bool receiveUntil(Clock::time_point until, long count) {
        while (m_stats.received + m_stats.errors < count) {
            if (Clock::now() >= until) {
                return true;
            }
            pollfd entry{m_socket, POLLIN, 0};
            // A poll that times out or fails just loops back to the time check.
            if (::poll(&entry, 1, pollTimeout(until)) > 0) {
                if ((entry.revents & POLLERR) != 0) {
                    // Queued errors are drained before replies, each loop running until its reader
                    // reports nothing left.
                    while (readError()) {
                    }
                }
                while (readReply()) {
                }
            }
        }
        return false;
    }

    // One datagram off the socket; false once none is left.
    bool readReply() {
        std::array<std::uint8_t, 4096> buffer{};
        alignas(cmsghdr) char control[512] = {};
        sockaddr_in from{};
        iovec chunk{buffer.data(), buffer.size()};
        msghdr message = messageInto(chunk, control);
        message.msg_name = &from;
        message.msg_namelen = sizeof from;
        const ssize_t size = ::recvmsg(m_socket, &message, MSG_DONTWAIT);
        // A failed non-blocking read (nothing waiting) or a datagram shorter than an ICMP header
        // ends the drain.
        if (size < static_cast<ssize_t>(sizeof(icmphdr))) {
            return false;
        }
        const auto now = Clock::now();
        const auto* header = reinterpret_cast<const icmphdr*>(buffer.data());
        const long sequence = ntohs(header->un.echo.sequence);
        // Other ICMP types and sequences never sent are skipped, and draining goes on.
        if (header->type != ICMP_ECHOREPLY || sequence < 1 ||
            sequence > static_cast<long>(m_sentAt.size())) {
            return true;
        }
        const auto index = static_cast<std::size_t>(sequence - 1);
        const auto trip = std::chrono::duration_cast<microseconds>(now - m_sentAt[index]);
        const bool duplicate = m_answered[index];
        m_answered[index] = true;
        m_lastEvent = now;
        // Echoes in flight when this one was answered: with 5 sent, a reply to 3 means 3.
        m_stats.pipe = std::max(m_stats.pipe, m_stats.transmitted - sequence + 1);
        m_stats.addTrip(trip.count(), duplicate);
        printLine(fmt::format("{} bytes from {}: icmp_seq={} ttl={} time={} ms{}\n", size,
                              addressText(from.sin_addr), sequence, ttlOf(message),
                              roundTripText(trip), duplicate ? " (DUP!)" : ""));
        return true;
    }

    // One error the kernel queued for an echo (an ICMP error about it);
    // false once none is left.
    bool readError() {
        std::array<std::uint8_t, 512> buffer{};
        alignas(cmsghdr) char control[512] = {};
        iovec chunk{buffer.data(), buffer.size()};
        msghdr message = messageInto(chunk, control);
        if (::recvmsg(m_socket, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) {
            return false;
        }
        const long sequence =
            ntohs(reinterpret_cast<const icmphdr*>(buffer.data())->un.echo.sequence);
        for (cmsghdr* part = CMSG_FIRSTHDR(&message); part != nullptr;
             part = CMSG_NXTHDR(&message, part)) {
            if (part->cmsg_level != IPPROTO_IP || part->cmsg_type != IP_RECVERR) {
                continue;
            }
            sock_extended_err error{};
            std::memcpy(&error, CMSG_DATA(part), sizeof error);
            // Only errors carried by ICMP count. The offender is the address of the host or router
            // that sent it.
            if (error.ee_origin != SO_EE_ORIGIN_ICMP) {
                continue;
            }
            sockaddr_in offender{};
            std::memcpy(&offender,
                        SO_EE_OFFENDER(reinterpret_cast<sock_extended_err*>(CMSG_DATA(part))),
                        sizeof offender);
            ++m_stats.errors;
            m_lastEvent = Clock::now();
            m_stats.pipe = std::max(m_stats.pipe, m_stats.transmitted - sequence + 1);
            printLine(fmt::format("From {} icmp_seq={} {}\n", addressText(offender.sin_addr),
                                  sequence, unreachableText(error.ee_type, error.ee_code)));
        }
        // True even when no part counted, so the caller keeps draining the queue.
        return true;
    }

    int m_socket;
    sockaddr_in m_target;
    Statistics m_stats;
    Clock::time_point m_start = Clock::now();
    Clock::time_point m_lastEvent = m_start;
    // Both vectors are indexed by sequence − 1 and grow by one per send.
    std::vector<Clock::time_point> m_sentAt;
    std::vector<bool> m_answered;
};

} // namespace

// Each band's lower bound is half a unit of its own precision lower, so values that round up into
// the next band print in that band's form. 99950 gives "100", 12345 gives "12.3", 9995 gives
// "10.0" (not "10.00"), 1234 gives "1.23" and 999 gives "0.999".
std::string roundTripText(microseconds time) {
    const long long us = time.count();
    if (us >= 100000 - 50) {
        return fmt::format("{}", (us + 500) / 1000);
    }
    if (us >= 10000 - 5) {
        return fmt::format("{}.{:01}", (us + 50) / 1000, ((us + 50) % 1000) / 100);
    }
    if (us >= 1000) {
        return fmt::format("{}.{:02}", (us + 5) / 1000, ((us + 5) % 1000) / 10);
    }
    return fmt::format("{}.{:03}", us / 1000, us % 1000);
}

// Returns nullopt when the host is not a numeric IPv4 address or the ICMP datagram socket cannot
// be opened. Otherwise it returns 2 without a route, 0 if any echo was answered, and 1 if none
// was.
std::optional<int> pingOverDatagramSocket(const IcmpPingRequest& request) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    if (inet_pton(AF_INET, request.host.c_str(), &target.sin_addr) != 1) {
        return std::nullopt;
    }
    UniqueFd icmp(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (icmp.get() < 0) {
        return std::nullopt;
    }
    if (!hasRoute(target)) {
        return 2;
    }
    // These options make replies carry their TTL and queue ICMP errors; their results are not
    // checked.
    const int on = 1;
    ::setsockopt(icmp.get(), IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
    ::setsockopt(icmp.get(), IPPROTO_IP, IP_RECVERR, &on, sizeof on);

    printLine(fmt::format("PING {} ({}) {}({}) bytes of data.\n", request.host, request.host,
                          kPayload, kPayload + 28));
    EchoExchange exchange(icmp.get(), target);
    // At least one echo is sent, even for a count of zero or below.
    exchange.run(std::max(request.count, 1L), request.wait, request.endBy);
    printLine(statisticsText(request.host, exchange.statistics(), exchange.took()));
    return exchange.statistics().received > 0 ? 0 : 1;
}

} // namespace lumra
