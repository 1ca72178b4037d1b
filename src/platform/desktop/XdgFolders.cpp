/*
 * Works out this user's configuration and runtime folders from environment values, asking the
 * password database for a home only as a last resort. An environment value counts only when it is
 * set, non-empty and starts with '/'. of() reads XDG_RUNTIME_DIR for runtime, then tries
 * XDG_CONFIG_HOME, HOME and accountHome in turn for configuration.
 */
#include "platform/desktop/XdgFolders.h"

#include <optional>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace lumra {

namespace {

std::optional<std::filesystem::path> absoluteValue(const ProcessInformation& process,
                                                   std::string_view name) {
    auto value = process.environmentValue(name);
    // Unset, empty and relative values all count as absent, so XDG_CONFIG_HOME=config falls
    // through to HOME.
    if (!value || value->empty() || value->front() != '/')
        return std::nullopt;
    return std::filesystem::path(*value);
}

} // namespace

std::filesystem::path passwordDatabaseHome() {
    passwd entry{};
    passwd* found = nullptr;
    // A fixed 16 KiB buffer: should the entry not fit, getpwuid_r fails and the home reads as
    // empty.
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/')
        return {};
    return found->pw_dir;
}

std::filesystem::path XdgFolders::lumraConfiguration() const {
    if (configuration.empty())
        return {};
    return configuration / "lumra";
}

XdgFolders XdgFolders::of(const ProcessInformation& process,
                          const std::function<std::filesystem::path()>& accountHome) {
    XdgFolders folders;
    folders.runtime = absoluteValue(process, "XDG_RUNTIME_DIR").value_or(std::filesystem::path());
    if (auto configuration = absoluteValue(process, "XDG_CONFIG_HOME")) {
        folders.configuration = std::move(*configuration);
    } else {
        const auto variable = absoluteValue(process, "HOME");
        const std::filesystem::path home = variable ? *variable : accountHome();
        // An accountHome that returns an empty or relative path leaves configuration empty, and
        // lumraConfiguration() then reads empty too.
        if (home.is_absolute())
            folders.configuration = home / ".config";
    }
    return folders;
}

} // namespace lumra
