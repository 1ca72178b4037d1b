/*
 * what() returns a fixed text for the one case, and a general text for any value outside the enum.
 */
#include "probes/wifi/WiFiNetworkScannerError.h"

namespace lumra {

const char* WiFiNetworkScannerError::what() const noexcept {
    switch (m_case) {
    case Case::interfaceUnavailable:
        return "no Wi-Fi interface to scan with";
    }
    return "the Wi-Fi scan failed";
}

} // namespace lumra
