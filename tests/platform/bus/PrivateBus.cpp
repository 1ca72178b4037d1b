/*
 * Starts a private dbus-daemon for a test and drives a scripted fake logind on it. The constructor
 * writes a bus config into the temporary directory, with a Unix socket there and either an open
 * session policy or a system-style policy. It launches the daemon and takes the address it prints
 * as its first output line. FakeLogind runs a Python script against that address and waits for
 * "ready". Each later request is one line out, answered by "sent" within ten seconds, or the call
 * throws.
 */
#include "tests/platform/bus/PrivateBus.h"

#include <chrono>
#include <fstream>
#include <pwd.h>
#include <stdexcept>
#include <unistd.h>

namespace lumra::test {

namespace {

// Lets anyone send to anyone, eavesdrop and own any name.
std::string sessionPolicy() {
    return R"(  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
)";
}

// Who owns the services' names: root on a real system bus; here the user
// the test and its stand-in services run as.
std::string serviceOwner() {
    // Looks up the effective user's name; with no password entry, the numeric uid is used instead.
    if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr)
        return entry->pw_name;
    return std::to_string(::geteuid());
}

// As Debian's system.conf and a service's own policy file have it.
std::string systemPolicy(const std::vector<std::string>& openDestinations) {
    // The default context denies every method call and every name ownership. It still allows
    // signals, requested replies and errors, and calls to the bus driver itself.
    std::string policy = R"(  <policy context="default">
    <allow user="*"/>
    <deny own="*"/>
    <deny send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus.Introspectable"/>
)";
    // Each opened destination gets its own allow rule after the blanket deny, inside the default
    // context.
    for (const auto& destination : openDestinations)
        policy += "    <allow send_destination=\"" + destination + "\"/>\n";
    // Closes the default context, then lets only the test's own user own names.
    policy += R"(  </policy>
  <policy user=")" +
              serviceOwner() +
              R"(">
    <allow own="*"/>
  </policy>
)";
    return policy;
}

} // namespace

PrivateBus::PrivateBus(Kind kind, const std::vector<std::string>& openDestinations) {
    const auto socket = m_directory / "bus";
    const auto config = m_directory / "bus.conf";
    // The unnamed stream is flushed and closed at the end of this statement, before the daemon is
    // started and reads the file.
    std::ofstream(config)
        << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>)"
        << (kind == Kind::system ? "system" : "session") << R"(</type>
  <listen>unix:path=)"
        << socket.string() << R"(</listen>
  <auth>EXTERNAL</auth>
)" << (kind == Kind::system ? systemPolicy(openDestinations) : sessionPolicy())
        << R"(</busconfig>
)";
    ProcessOptions quiet;
    quiet.errors = ErrorOutput::discarded; // only a notice on descriptor limits
    // --nofork keeps the daemon a child of the test, and --print-address=1 writes its address as
    // the first line of standard output.
    m_daemon.emplace("/usr/bin/dbus-daemon",
                     std::vector<std::string>{"dbus-daemon", "--nofork", "--nopidfile",
                                              "--config-file=" + config.string(),
                                              "--print-address=1"},
                     quiet);
    auto address = m_daemon->readLine(std::chrono::seconds(10));
    // A missing or empty line within ten seconds throws, so no test runs against a bus that never
    // came up.
    if (!address || address->empty())
        throw std::runtime_error("the private bus did not start");
    m_address = *address;
}

PrivateBus::~PrivateBus() {
    stop();
}

void PrivateBus::stop() {
    // The daemon is checked before stopping, since the optional may hold nothing.
    if (m_daemon)
        m_daemon->stop();
}

// The script receives the bus address as its argument and must answer "ready" before any command
// is sent.
FakeLogind::FakeLogind(const std::string& address)
    : m_process("/usr/bin/python3", {"python3", LUMRA_FAKE_LOGIN1, address},
                ProcessOptions::commanded()) {
    const auto ready = m_process.readLine(std::chrono::seconds(10));
    if (ready != "ready")
        throw std::runtime_error("the fake logind did not start");
}

void FakeLogind::prepareForSleep(bool starting) {
    command(starting ? "true" : "false");
}

// The delivery picks the command prefix; for example, unicast with starting true sends
// "impostor-unicast-true".
void FakeLogind::prepareForSleepAsImpostor(bool starting, Delivery delivery) {
    const std::string kind = delivery == Delivery::unicast ? "impostor-unicast-" : "impostor-";
    command(kind + (starting ? "true" : "false"));
}

void FakeLogind::claimNameAsImpostor() {
    command("impostor-claim");
}

// Waiting for "sent" is what lets each request return only after the script reports the signal
// passed on. Any other answer, or none within ten seconds, throws with the command's text.
void FakeLogind::command(const std::string& text) {
    m_process.writeLine(text);
    if (m_process.readLine(std::chrono::seconds(10)) != "sent")
        throw std::runtime_error("the fake logind did not send " + text);
}

} // namespace lumra::test
