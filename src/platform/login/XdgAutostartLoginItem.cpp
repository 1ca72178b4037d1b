/*
 * Keeps the login item as an XDG autostart desktop entry at
 * <configuration>/autostart/lumra.desktop. registerLoginItem builds the entry text from the
 * executable, makes the folder and writes the file atomically; status asks whether a regular file
 * is there and not switched off; unregisterLoginItem unlinks it. With no entry path (no
 * configuration folder), status answers notFound, registration throws and unregistering does
 * nothing.
 */
#include "platform/login/XdgAutostartLoginItem.h"

#include "platform/defaults/AtomicFileWriter.h"
#include "platform/login/DesktopEntryExec.h"

#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace lumra {

namespace {

constexpr mode_t entryMode = 0644;
constexpr mode_t directoryMode = 0755;

std::string_view trimmedAscii(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // Trailing '\r' is dropped as well, so a file with CRLF line ends still matches "true".
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The session skips an entry that is hidden (deleted by the user) or that
// GNOME's startup settings switched off.
bool isSwitchedOff(const std::filesystem::path& file) {
    // A file that cannot be opened yields no lines and counts as switched on.
    std::ifstream in(file);
    std::string line;
    bool inMainGroup = false;
    while (std::getline(in, line)) {
        const std::string_view text = trimmedAscii(line);
        // Any group header switches groups, so Hidden=true under an action group such as [Desktop
        // Action x] is ignored.
        if (!text.empty() && text.front() == '[') {
            inMainGroup = text == "[Desktop Entry]";
            continue;
        }
        const auto equals = text.find('=');
        // Blank lines, lines without '=' and keys before the first group are skipped.
        if (!inMainGroup || equals == std::string_view::npos)
            continue;
        const auto key = trimmedAscii(text.substr(0, equals));
        const auto value = trimmedAscii(text.substr(equals + 1));
        // Values compare exactly after trimming: "Hidden = true" matches, "Hidden=True" does not.
        if ((key == "Hidden" && value == "true") ||
            (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return true;
    }
    return false;
}

} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(std::optional<std::filesystem::path> entryFile,
                                             std::filesystem::path executable)
    : m_entryFile(std::move(entryFile)), m_executable(std::move(executable)) {}

std::optional<std::filesystem::path>
XdgAutostartLoginItem::entryFileFor(const XdgFolders& folders) {
    if (folders.configuration.empty())
        return std::nullopt;
    return folders.configuration / "autostart" / "lumra.desktop";
}

std::optional<std::string>
XdgAutostartLoginItem::entryText(const std::filesystem::path& executable) {
    const auto exec = desktopEntryExecValue({executable.string()});
    // When no Exec value can be formed for the path, there is no entry text and registerLoginItem
    // throws.
    if (!exec)
        return std::nullopt;
    return fmt::format("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=Lumra\n"
                       "Exec={}\n"
                       "Terminal=false\n",
                       *exec);
}

LoginItemStatus XdgAutostartLoginItem::status() const {
    if (!m_entryFile)
        return LoginItemStatus::notFound;
    struct stat info {};
    // stat follows links, so a link to a regular file counts as present; a missing file, a
    // directory or a broken link reads notRegistered.
    if (::stat(m_entryFile->c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return LoginItemStatus::notRegistered;
    // An entry that is there but hidden or disabled also reads notRegistered; registering again
    // rewrites it as an enabled entry.
    return isSwitchedOff(*m_entryFile) ? LoginItemStatus::notRegistered : LoginItemStatus::enabled;
}

void XdgAutostartLoginItem::registerLoginItem() {
    if (!m_entryFile)
        throw LoginItemError("No configuration folder is known (no home directory is set).");
    const auto text = entryText(m_executable);
    if (!text)
        throw LoginItemError(
            fmt::format("The application's path cannot be written in an autostart entry: {}",
                        m_executable.string()));
    // The autostart folder may be missing on a fresh account; it is made with mode 0755 before the
    // write.
    if (auto failure = createDirectories(m_entryFile->parent_path(), directoryMode))
        throw LoginItemError(*failure);
    if (auto failure = writeFileAtomically(*m_entryFile, *text, entryMode))
        throw LoginItemError(*failure);
}

void XdgAutostartLoginItem::unregisterLoginItem() {
    // Without a configuration folder no entry can exist, so there is nothing to remove and no
    // error, unlike registerLoginItem.
    if (!m_entryFile)
        return;
    // ENOTDIR: a file stands where the directory belongs, so no entry exists.
    if (::unlink(m_entryFile->c_str()) != 0 && errno != ENOENT && errno != ENOTDIR)
        throw LoginItemError(
            fmt::format("cannot remove {}: {}", m_entryFile->string(), std::strerror(errno)));
}

} // namespace lumra
