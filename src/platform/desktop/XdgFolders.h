// This user's folders by the XDG base-directory rules, read from the
// environment (and the password database when it names no home). Only
// names the places: nothing here looks at a folder or makes one; whoever
// writes there makes what it needs.
#pragma once

#include "platform/bundle/ProcessInformation.h"

#include <filesystem>
#include <functional>

namespace lumra {

// The home directory the password database gives this user; empty when it
// gives no absolute one.
std::filesystem::path passwordDatabaseHome();

struct XdgFolders {
    // $XDG_CONFIG_HOME when it holds an absolute path (the rules ignore a
    // relative one), else <home>/.config, home being $HOME when absolute and
    // otherwise the account's home; empty when there is no home at all.
    std::filesystem::path configuration;
    // $XDG_RUNTIME_DIR when it holds an absolute path, else empty.
    std::filesystem::path runtime;

    // Lumra's own folder in configuration: the settings file, and the lock
    // when the runtime folder cannot hold it. Empty when configuration is.
    std::filesystem::path lumraConfiguration() const;

    // accountHome is asked only when neither XDG_CONFIG_HOME nor HOME serves.
    static XdgFolders
    of(const ProcessInformation& process,
       const std::function<std::filesystem::path()>& accountHome = passwordDatabaseHome);
};

} // namespace lumra
