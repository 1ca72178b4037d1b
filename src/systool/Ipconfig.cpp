// Router and address look-ups of the ipconfig stand-in.
#include "systool/Ipconfig.h"

namespace lumra {

// Routes go through withKernelDefaultRoutesOnly first, so only the default routes it keeps are
// candidates. The first IPv4 default route on the named interface returns its gateway, which may
// itself be absent.
std::optional<IpAddress> routerOfInterface(const std::vector<Route>& ipv4Routes,
                                           std::string_view interfaceName) {
    for (const Route& route : withKernelDefaultRoutesOnly(ipv4Routes)) {
        if (route.isDefault() && route.destination.family == IpFamily::ipv4 &&
            route.interfaceName == interfaceName) {
            return route.gateway;
        }
    }
    return std::nullopt;
}

std::optional<IpAddress> ipv4AddressOfInterface(const std::vector<NetworkInterface>& interfaces,
                                                std::string_view interfaceName) {
    // Same-named records are searched in order. The first IPv4 address of the first matching
    // record that has one wins, so IPv6-only records are passed over rather than ending the
    // search.
    for (const NetworkInterface& interface : interfaces) {
        if (interface.name != interfaceName) {
            continue;
        }
        for (const InterfaceAddress& entry : interface.addresses) {
            if (entry.address.family == IpFamily::ipv4) {
                return entry.address;
            }
        }
    }
    return std::nullopt;
}

} // namespace lumra
