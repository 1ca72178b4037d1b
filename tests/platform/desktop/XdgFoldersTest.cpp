/*
 * Checks how XdgFolders::of chooses the configuration and runtime folders from an environment map.
 * It uses XDG_CONFIG_HOME when it is absolute, then HOME plus .config, then the account home
 * returned by a callback. XDG_RUNTIME_DIR is kept only when it is absolute. A relative or empty
 * value counts as unset.
 */
#include "platform/desktop/XdgFolders.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace lumra {
namespace {

namespace fs = std::filesystem;

// One row: three optional variables (nullopt means unset, which differs from an empty string), the
// two folders expected, and whether the account callback must run.
struct FoldersCase {
    std::optional<std::string> configHome;
    std::optional<std::string> home;
    std::optional<std::string> runtime;
    fs::path configuration;
    fs::path runtimeFolder;
    bool asksAccount;
};

// The account's home stands in for the password database, asked only when
// neither variable names a folder; a relative value is ignored, as the
// base-directory rules say.
TEST(XdgFoldersTest, FollowsXdgConfigHomeThenHomeThenTheAccount) {
    const fs::path account = "/account";
    // Example: the row with XDG_CONFIG_HOME "relative/cfg" and HOME "/home/u" gives
    // /home/u/.config without calling the callback. The row with HOME "relative" falls through to
    // /account/.config and calls it once.
    const std::vector<FoldersCase> cases = {
        {"/cfg", "/home/u", "/run/user/7", "/cfg", "/run/user/7", false},
        {"/cfg/", "/home/u", std::nullopt, "/cfg/", {}, false},
        {"/cfg", std::nullopt, "relative/run", "/cfg", {}, false},
        {"relative/cfg", "/home/u", "", "/home/u/.config", {}, false},
        {"", "/home/u", std::nullopt, "/home/u/.config", {}, false},
        {std::nullopt, "/home/u", std::nullopt, "/home/u/.config", {}, false},
        {std::nullopt, "relative", std::nullopt, "/account/.config", {}, true},
        {std::nullopt, "", std::nullopt, "/account/.config", {}, true},
        {"relative/cfg", std::nullopt, std::nullopt, "/account/.config", {}, true},
    };
    for (const auto& row : cases) {
        // An unset variable prints as (unset), so a failing row with an empty value can be told
        // apart from one with no value.
        SCOPED_TRACE(row.configHome.value_or("(unset)") + " " + row.home.value_or("(unset)"));
        ProcessInformation::Environment environment;
        if (row.configHome)
            environment.emplace("XDG_CONFIG_HOME", *row.configHome);
        if (row.home)
            environment.emplace("HOME", *row.home);
        if (row.runtime)
            environment.emplace("XDG_RUNTIME_DIR", *row.runtime);
        // The count must be exactly 1 when every variable falls through and 0 otherwise, so the
        // account is consulted only when needed and at most once.
        int asked = 0;
        const auto folders = XdgFolders::of(ProcessInformation(environment), [&] {
            ++asked;
            return account;
        });
        EXPECT_EQ(folders.configuration, row.configuration);
        // Normalizing both sides makes the comparison independent of how separators are joined, as
        // in the "/cfg/" row, whose configuration keeps its trailing slash.
        EXPECT_EQ(folders.lumraConfiguration().lexically_normal(),
                  (row.configuration / "lumra").lexically_normal());
        EXPECT_EQ(folders.runtime, row.runtimeFolder);
        EXPECT_EQ(asked, row.asksAccount ? 1 : 0);
    }
}

TEST(XdgFoldersTest, WithoutAnyHomeThereIsNoConfigurationFolder) {
    // With HOME also relative, neither an empty nor a relative account path gives an absolute
    // home, so nothing is left to build a folder from.
    for (const fs::path& account : {fs::path(), fs::path("relative")}) {
        const auto folders =
            XdgFolders::of(ProcessInformation(ProcessInformation::Environment{{"HOME", "home"}}),
                           [&] { return account; });
        EXPECT_TRUE(folders.configuration.empty()) << account;
        EXPECT_TRUE(folders.lumraConfiguration().empty()) << account;
    }
}

} // namespace
} // namespace lumra
