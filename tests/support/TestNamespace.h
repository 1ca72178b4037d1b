// True only inside the network namespace the ctest fixture named in
// LUMRA_TEST_NETNS: tests that resolve names, open sockets or change links
// must never reach the machine's own resolver, routes or interfaces.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace lumra::test {

inline bool insideTestNamespace() {
    const char* name = std::getenv("LUMRA_TEST_NETNS");
    if (name == nullptr || *name == '\0')
        return false;
    struct stat own {};
    struct stat named {};
    const std::string namedPath = std::string("/run/netns/") + name;
    return ::stat("/proc/self/ns/net", &own) == 0 && ::stat(namedPath.c_str(), &named) == 0 &&
           own.st_dev == named.st_dev && own.st_ino == named.st_ino;
}

// Lets every group open ICMP datagram sockets in this namespace, or, in a
// user namespace (an ordinary user's run), which can name only the groups it
// maps, ours; false when neither could be written.
inline bool admitPingGroups() {
    constexpr const char* path = "/proc/sys/net/ipv4/ping_group_range";
    const auto read = [&] {
        std::ifstream file(path);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    std::ofstream(path) << "0 2147483647\n";
    if (read() == "0\t2147483647\n")
        return true;
    const std::string own = std::to_string(::getgid());
    std::ofstream(path) << own << ' ' << own << '\n';
    return read() == own + '\t' + own + '\n';
}

} // namespace lumra::test
