/*
 * Tests XdgAutostartLoginItem, which manages an autostart desktop entry. entryFileFor derives the
 * entry's path as autostart/lumra.desktop under the configuration folder that XdgFolders picks. An
 * item built from an entry path and an executable registers by writing that file, unregisters by
 * removing it, and reports its status by reading the file back. The fixture works in a temporary
 * home, and failures surface as LoginItemError.
 */
#include "platform/login/XdgAutostartLoginItem.h"

#include "tests/platform/login/DesktopEntryReader.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace lumra {
namespace {

namespace fs = std::filesystem;

std::string contentsOf(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The value of key in the entry's text, as written.
std::optional<std::string> valueOf(const std::string& entry, const std::string& key) {
    std::istringstream lines(entry);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    }
    return std::nullopt;
}

TEST(XdgAutostartLoginItemTest, FindsTheEntryUnderTheUsersConfigurationDirectory) {
    struct Case {
        ProcessInformation::Environment environment;
        fs::path account;
        // An absent entry means there is no configuration folder to put it in.
        std::optional<fs::path> entry;
    };
    const std::vector<Case> cases = {
        {{{"XDG_CONFIG_HOME", "/x/config"}, {"HOME", "/home/u"}},
         {},
         "/x/config/autostart/lumra.desktop"},
        {{{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/home/u"}},
         {},
         "/home/u/.config/autostart/lumra.desktop"},
        {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}},
         {},
         "/home/u/.config/autostart/lumra.desktop"},
        {{{"HOME", "/home/u"}}, {}, "/home/u/.config/autostart/lumra.desktop"},
        {{{"HOME", ""}}, "/account", "/account/.config/autostart/lumra.desktop"},
        {{{"HOME", ""}}, {}, std::nullopt},
        {{}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto folders =
            XdgFolders::of(ProcessInformation(c.environment), [&] { return c.account; });
        EXPECT_EQ(XdgAutostartLoginItem::entryFileFor(folders), c.entry);
    }
}

class XdgAutostartLoginItemFileTest : public ::testing::Test {
protected:
    test::TempDir home;
    fs::path entry = fs::path(home.path()) / "config" / "autostart" / "lumra.desktop";
    // The space and the percent sign force the Exec line to quote and escape the path.
    fs::path executable = fs::path(home.path()) / "My Apps 100%" / "lumra";
};

TEST_F(XdgAutostartLoginItemFileTest, RegisteringWritesAnEntryThatStartsTheExecutable) {
    XdgAutostartLoginItem item(entry, executable);
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    item.registerLoginItem();
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);

    const std::string text = contentsOf(entry);
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u) << text;
    EXPECT_EQ(valueOf(text, "Type"), "Application");
    EXPECT_EQ(valueOf(text, "Name"), "Lumra");
    const auto exec = valueOf(text, "Exec");
    ASSERT_TRUE(exec);
    // The path is wrapped in double quotes and % is doubled, because a lone % starts a field code
    // in a desktop entry's Exec value. Parsing the line back must give exactly one argument, the
    // executable path.
    EXPECT_EQ(*exec, "\"" + home.path() + "/My Apps 100%%/lumra\"");
    EXPECT_EQ(test::readExecValue(*exec), std::vector<std::string>{executable.string()});

    struct stat info {};
    ASSERT_EQ(::stat(entry.c_str(), &info), 0);
    // 0644 lets the session read the entry while only the owner can change it.
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    std::vector<std::string> names;
    for (const auto& file : fs::directory_iterator(entry.parent_path()))
        names.push_back(file.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"lumra.desktop"}) << "no temporary file is left";
}

TEST_F(XdgAutostartLoginItemFileTest, UnregisteringRemovesTheEntryAndToleratesItsAbsence) {
    XdgAutostartLoginItem item(entry, executable);
    item.registerLoginItem();
    item.unregisterLoginItem();
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    EXPECT_NO_THROW(item.unregisterLoginItem());
}

TEST_F(XdgAutostartLoginItemFileTest, AnEntrySwitchedOffBySessionSettingsIsNotEnabled) {
    XdgAutostartLoginItem item(entry, executable);
    for (const std::string extra :
         {"Hidden=true\n", "X-GNOME-Autostart-enabled=false\n", "Hidden = true \n"}) {
        home.write("config/autostart/lumra.desktop",
                   "[Desktop Entry]\nType=Application\nExec=lumra\n" + extra);
        EXPECT_EQ(item.status(), LoginItemStatus::notRegistered) << extra;
    }
    // The same keys in another group do not concern the session.
    home.write("config/autostart/lumra.desktop",
               "[Desktop Entry]\nType=Application\nExec=lumra\n[Desktop Action x]\nHidden=true\n");
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
    // Registering again replaces a switched-off entry with a working one.
    home.write("config/autostart/lumra.desktop", "[Desktop Entry]\nHidden=true\n");
    item.registerLoginItem();
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
}

TEST_F(XdgAutostartLoginItemFileTest, AFileWhereTheDirectoryBelongsFailsWithTheReason) {
    // A regular file sits where the autostart directory should be. The error must carry the
    // system's reason text.
    home.write("config/autostart", "not a directory");
    XdgAutostartLoginItem item(entry, executable);
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    try {
        item.registerLoginItem();
        FAIL() << "registering succeeded";
    } catch (const LoginItemError& error) {
        EXPECT_NE(error.localizedDescription().find("Not a directory"), std::string::npos)
            << error.localizedDescription();
    }
    // With no entry file to remove, unregistering succeeds just as it does when the entry is
    // absent.
    EXPECT_NO_THROW(item.unregisterLoginItem()) << "there is no entry to remove";
}

TEST_F(XdgAutostartLoginItemFileTest,
       ADirectoryWhereTheEntryBelongsIsNotEnabledAndCannotBeRemoved) {
    fs::create_directories(entry);
    XdgAutostartLoginItem item(entry, executable);
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    EXPECT_THROW(item.registerLoginItem(), LoginItemError);
    // A non-empty directory at the entry's path cannot be removed, so unregistering fails.
    fs::create_directories(entry / "inside");
    EXPECT_THROW(item.unregisterLoginItem(), LoginItemError);
}

TEST_F(XdgAutostartLoginItemFileTest, WithoutAConfigurationDirectoryNothingIsFound) {
    XdgAutostartLoginItem item(std::nullopt, executable);
    // notFound, unlike notRegistered, means there is nowhere to put an entry.
    EXPECT_EQ(item.status(), LoginItemStatus::notFound);
    EXPECT_THROW(item.registerLoginItem(), LoginItemError);
}

TEST_F(XdgAutostartLoginItemFileTest, AnExecutablePathNoEntryCanHoldIsRefused) {
    // The path contains a BEL control character, which the entry cannot represent; registration is
    // refused before anything is written.
    XdgAutostartLoginItem item(entry, fs::path(home.path()) / "bell\a" / "lumra");
    EXPECT_THROW(item.registerLoginItem(), LoginItemError);
    EXPECT_FALSE(fs::exists(entry));
}

} // namespace
} // namespace lumra
