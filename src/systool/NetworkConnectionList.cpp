// Formats the VPN service list in the layout of scutil --nc list.
#include "systool/NetworkConnectionList.h"

#include <algorithm>
#include <fmt/format.h>

namespace lumra {

// Any other state value yields an empty view, which formatNetworkConnectionList treats as "skip
// this connection".
std::string_view scutilStateName(std::uint32_t state) {
    switch (state) {
    case nm_active_state::activating:
        return "Connecting";
    case nm_active_state::activated:
        return "Connected";
    case nm_active_state::deactivating:
        return "Disconnecting";
    case nm_active_state::deactivated:
        return "Disconnected";
    default:
        return {};
    }
}

// Each control byte, DEL and Unicode line break becomes one space, and each double quote becomes a
// single quote so a name cannot close its quoted field. The output is never longer than the input:
// "a\"b\n" gives "a'b ".
std::string lineSafeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // U+0085 (C2 85), U+2028 and U+2029 (E2 80 A8/A9) break lines for
        // readers that follow Unicode.
        if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
            out += ' ';
            ++i;
        } else if (c == 0xe2 && i + 2 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xa8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xa9)) {
            out += ' ';
            i += 2;
        } else if (c < 0x20 || c == 0x7f) {
            out += ' ';
        } else if (c == '"') {
            out += '\'';
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

namespace {

// The service's identifier as one field: blanks become dashes, and an empty
// one reads "-".
std::string identifierField(std::string_view uuid) {
    std::string identifier = lineSafeText(uuid);
    // lineSafeText never empties non-empty input, so only an empty uuid reads "-".
    if (identifier.empty()) {
        return "-";
    }
    // This includes blanks made from control characters, so the identifier stays a single field.
    std::replace(identifier.begin(), identifier.end(), ' ', '-');
    return identifier;
}

} // namespace

std::string formatNetworkConnectionList(const std::vector<ActiveConnection>& connections) {
    std::string out(kNetworkConnectionListHeader);
    for (const ActiveConnection& connection : connections) {
        const std::string_view state = scutilStateName(connection.state);
        // Only connections of type "vpn" or "wireguard" in one of the four known states are
        // listed.
        if (state.empty() || (connection.type != "vpn" && connection.type != "wireguard")) {
            continue;
        }
        const std::string identifier = identifierField(connection.uuid);
        const std::string type = lineSafeText(connection.type);
        // The state is put in parentheses before padding, so "(Connected)" fills 11 of its 16
        // columns. Longer fields push the later columns right rather than being cut.
        out += fmt::format("* {:<16} {:<36} {:<20} \"{}\" [VPN:{}]\n", fmt::format("({})", state),
                           identifier, fmt::format("VPN ({})", type), lineSafeText(connection.id),
                           type);
    }
    return out;
}

} // namespace lumra
