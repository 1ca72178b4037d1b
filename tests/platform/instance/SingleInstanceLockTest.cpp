/*
 * Tests SingleInstanceLock, which holds a lock file so that only one start runs at a time, and
 * acquireDefault, which places that file using XdgFolders. The file goes in XDG_RUNTIME_DIR when
 * that is a private directory, otherwise beside the DefaultsStore settings in the lumra
 * configuration folder. With no usable folder, acquireDefault still returns a lock that holds no
 * file and writes "starting without it" to stderr. Folders are built from literal environments
 * plus an account path. When run as root, some cases add another user's directory or run in a
 * forked child under uid 65534.
 */
#include "platform/instance/SingleInstanceLock.h"

#include "platform/defaults/DefaultsStore.h"
#include "tests/support/TempDir.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace lumra::test {
namespace {

// The folders of an environment, with `account` standing for the password
// database's home (this user's real one is never touched).
XdgFolders foldersOf(const ProcessInformation::Environment& environment,
                     const std::filesystem::path& account = {}) {
    // With the default empty account, falling back to the account home yields no folder, as
    // XdgFoldersTest shows.
    return XdgFolders::of(ProcessInformation(environment), [&] { return account; });
}

// Where a start holds its lock: empty when it holds none, absent when it
// was refused.
std::optional<std::filesystem::path> heldPath(const XdgFolders& folders) {
    // The result has three outcomes: nullopt when another holder refuses this one, an empty path
    // for a lock without a file, and otherwise the file's path. The lock is local and released on
    // return, so consecutive calls do not refuse each other.
    const auto lock = SingleInstanceLock::acquireDefault(folders);
    if (!lock)
        return std::nullopt;
    return lock->path();
}

TEST(SingleInstanceLockTest, ASecondHolderIsRefusedUntilTheFirstIsGone) {
    TempDir directory;
    const std::filesystem::path path = std::filesystem::path(directory.path()) / "lumra.lock";
    auto first = SingleInstanceLock::acquire(path);
    ASSERT_TRUE(first.has_value());
    // The refusal happens inside one process, so two holders of the same file conflict even when
    // they share a process.
    EXPECT_FALSE(SingleInstanceLock::acquire(path).has_value());
    // Destroying the first holder is what frees the file for the third acquire.
    first.reset();
    EXPECT_TRUE(SingleInstanceLock::acquire(path).has_value());
}

TEST(SingleInstanceLockTest, TheLockLivesOnlyInADirectoryOfThisUsersAlone) {
    TempDir root;
    const std::filesystem::path base(root.path());
    // runtime is the one acceptable private directory. The others are rejected for different
    // reasons: shared is sticky and world-writable, group is group-writable, and link is a symlink
    // to the private one.
    ASSERT_EQ(::mkdir((base / "runtime").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((base / "shared").c_str(), 0700), 0);
    // chmod follows mkdir because the umask may strip bits from the mode that mkdir was given.
    ASSERT_EQ(::chmod((base / "shared").c_str(), 01777), 0);
    ASSERT_EQ(::mkdir((base / "group").c_str(), 0770), 0);
    ASSERT_EQ(::chmod((base / "group").c_str(), 0770), 0);
    std::filesystem::create_directory_symlink(base / "runtime", base / "link");
    const std::string config = (base / "config").string();
    const std::filesystem::path beside = base / "config" / "lumra" / "lumra.lock";
    struct Row {
        ProcessInformation::Environment environment;
        std::filesystem::path expected;
    };
    // Every rejected runtime directory, and an unset one, leads to the same fallback. With only
    // HOME set, the file lands under HOME/.config/lumra. An empty environment yields an empty
    // path, meaning a lock without a file.
    std::vector<Row> rows{
        {{{"XDG_RUNTIME_DIR", (base / "runtime").string()}, {"XDG_CONFIG_HOME", config}},
         base / "runtime" / "lumra.lock"},
        {{{"XDG_RUNTIME_DIR", (base / "missing").string()}, {"XDG_CONFIG_HOME", config}}, beside},
        {{{"XDG_RUNTIME_DIR", "relative/dir"}, {"XDG_CONFIG_HOME", config}}, beside},
        {{{"XDG_RUNTIME_DIR", (base / "shared").string()}, {"XDG_CONFIG_HOME", config}}, beside},
        {{{"XDG_RUNTIME_DIR", (base / "group").string()}, {"XDG_CONFIG_HOME", config}}, beside},
        {{{"XDG_RUNTIME_DIR", (base / "link").string()}, {"XDG_CONFIG_HOME", config}}, beside},
        {{{"XDG_CONFIG_HOME", config}}, beside},
        {{{"HOME", (base / "home").string()}}, base / "home" / ".config" / "lumra" / "lumra.lock"},
        {{}, {}},
    };
    // Only root can hand a directory to uid 65534. That directory passes every mode check, so it
    // tests ownership alone.
    if (::getuid() == 0) {
        // Another user's directory, as root can make one.
        ASSERT_EQ(::mkdir((base / "theirs").c_str(), 0700), 0);
        ASSERT_EQ(::chown((base / "theirs").c_str(), 65534, 65534), 0);
        rows.push_back(
            {{{"XDG_RUNTIME_DIR", (base / "theirs").string()}, {"XDG_CONFIG_HOME", config}},
             beside});
    }
    // Captures stderr so the fallback messages do not clutter the output; the captured text is
    // discarded further down.
    testing::internal::CaptureStderr();
    for (const Row& row : rows) {
        const auto path = heldPath(foldersOf(row.environment));
        EXPECT_EQ(path, row.expected) << (row.expected.empty() ? "" : row.expected.string());
        if (path && !path->empty()) {
            // Whenever a file is held, its parent must pass isPrivateDirectory. This includes
            // config/lumra, which acquireDefault creates itself.
            EXPECT_TRUE(SingleInstanceLock::isPrivateDirectory(path->parent_path())) << *path;
        }
    }
    // Made private when missing; never a directory others may write.
    struct stat made {};
    // config/lumra was created by the earlier rows. Its mode is 0700 regardless of the umask.
    ASSERT_EQ(::stat((base / "config" / "lumra").c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 0777, 0700u);
    ASSERT_EQ(::chmod((base / "config" / "lumra").c_str(), 0777), 0);
    // After the folder is widened to 0777, the same environment gives a lock with an empty path:
    // the open folder is refused and is not narrowed back.
    EXPECT_EQ(heldPath(foldersOf({{"XDG_CONFIG_HOME", config}})), std::filesystem::path());
    testing::internal::GetCapturedStderr();
    // An empty path is accepted and yields a lock that holds no file.
    EXPECT_TRUE(SingleInstanceLock::acquire({}).has_value());
}

TEST(SingleInstanceLockTest, AMissingRuntimeDirectoryStillAllowsOneInstance) {
    TempDir root;
    // The root itself is XDG_CONFIG_HOME, so the fallback file is root/lumra/lumra.lock. Because
    // the second start is refused, the fallback still enforces a single instance.
    const auto folders = foldersOf(
        {{"XDG_RUNTIME_DIR", root.path() + "/missing"}, {"XDG_CONFIG_HOME", root.path()}});
    auto first = SingleInstanceLock::acquireDefault(folders);
    ASSERT_TRUE(first && first->holdsFile());
    EXPECT_FALSE(SingleInstanceLock::acquireDefault(folders).has_value());
}

// Two starts where the runtime directory cannot hold the lock: the first
// takes it beside the settings, the second is refused. Root writes into a
// directory of mode 0500 all the same, so as root each case runs in a child
// that has become nobody and owns the directories.
TEST(SingleInstanceLockTest, WhereTheRuntimeDirectoryCannotHoldTheLockItGoesBesideTheSettings) {
    TempDir root;
    const std::filesystem::path base(root.path());
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> prepare;
        ProcessInformation::Environment environment;
        std::filesystem::path expected;
    };
    const std::string runtime = (base / "runtime").string();
    const std::filesystem::path beside = base / "config" / "lumra" / "lumra.lock";
    const std::filesystem::path home = base / "home" / ".config" / "lumra" / "lumra.lock";
    // Mode 0500 keeps the directory private but stops its owner from creating the lock file there.
    const auto unwritable = [](const std::filesystem::path& dir) {
        ASSERT_EQ(::mkdir((dir / "runtime").c_str(), 0500), 0);
    };
    const std::vector<Case> cases{
        {"a runtime directory of mode 0500",
         unwritable,
         {{"XDG_RUNTIME_DIR", runtime}, {"XDG_CONFIG_HOME", (base / "config").string()}},
         beside},
        {"a runtime directory of mode 0500, no XDG_CONFIG_HOME",
         unwritable,
         {{"XDG_RUNTIME_DIR", runtime}, {"HOME", (base / "home").string()}},
         home},
        {"a directory where the lock file goes",
         [](const std::filesystem::path& dir) {
             ASSERT_EQ(::mkdir((dir / "runtime").c_str(), 0700), 0);
             // The runtime directory is acceptable, but a directory sits at the lock file's name,
             // so the file cannot be opened.
             ASSERT_EQ(::mkdir((dir / "runtime" / "lumra.lock").c_str(), 0700), 0);
         },
         {{"XDG_RUNTIME_DIR", runtime}, {"XDG_CONFIG_HOME", (base / "config").string()}},
         beside},
    };
    const bool asNobody = ::geteuid() == 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears whatever the previous case created, so each case starts from nothing.
        std::filesystem::remove_all(base / "runtime");
        std::filesystem::remove_all(base / "config");
        std::filesystem::remove_all(base / "home");
        c.prepare(base);
        if (asNobody) {
            // lchown changes links themselves rather than their targets. Owning everything,
            // including base, lets the child create config and home while still being denied by
            // the mode of runtime.
            for (const auto& entry : std::filesystem::recursive_directory_iterator(base))
                ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0);
            ASSERT_EQ(::chown(base.c_str(), 65534, 65534), 0);
        }
        // 0 when the first start holds the expected file and the second is refused.
        const auto twoStarts = [&]() -> int {
            const auto folders = foldersOf(c.environment);
            auto first = SingleInstanceLock::acquireDefault(folders);
            if (!first || !first->holdsFile())
                return 1;
            if (SingleInstanceLock::acquireDefault(folders))
                return 2;
            // Checks that the file exists at the expected path, not merely that some lock was
            // held.
            return ::access(c.expected.c_str(), F_OK) == 0 ? 0 : 3;
        };
        int outcome = 0;
        if (asNobody) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // setgid must come before setuid, because once the uid is no longer root the
                // process cannot change its group. _exit leaves the child without running gtest's
                // exit handlers.
                if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                    ::_exit(4);
                ::_exit(twoStarts());
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            // A child that dies from a signal fails here instead of being read as an outcome code.
            ASSERT_TRUE(WIFEXITED(status));
            outcome = WEXITSTATUS(status);
        } else {
            outcome = twoStarts();
        }
        EXPECT_NE(outcome, 1) << "the first start holds no lock";
        EXPECT_NE(outcome, 2) << "the second start was not refused";
        EXPECT_NE(outcome, 3) << "the lock is not at " << c.expected;
        ASSERT_NE(outcome, 4) << "cannot become nobody";
        ::chmod((base / "runtime").c_str(), 0700);
    }
}

// Whatever XDG_CONFIG_HOME and HOME say, a start whose runtime folder cannot
// hold the lock holds it beside the file the settings store writes; where no
// folder can be made for the settings (a regular file in the way), it starts
// without the lock and says so.
TEST(SingleInstanceLockTest, WithoutARuntimeFolderTheLockIsBesideTheSettings) {
    TempDir root;
    const std::filesystem::path base(root.path());
    // root.write returns the path of a regular file. As a value, that path is absolute but can
    // never hold a folder.
    const std::string file = root.write("file", "x");
    const std::string config = (base / "config").string();
    const std::string home = (base / "home").string();
    const std::filesystem::path account = base / "account";
    const std::filesystem::path inConfig = base / "config" / "lumra";
    const std::filesystem::path inHome = base / "home" / ".config" / "lumra";
    const std::filesystem::path inAccount = account / ".config" / "lumra";
    struct Row {
        std::optional<std::string> configHome;
        std::optional<std::string> home;
        std::filesystem::path settings;
    };
    // An empty settings folder means no folder can be made. Example: {file, home} picks the
    // absolute XDG_CONFIG_HOME over HOME, then fails because it is a file. {"relative", home}
    // skips the relative value and uses home/.config/lumra.
    const std::vector<Row> rows{
        {config, home, inConfig},
        {config, std::nullopt, inConfig},
        {config, "relative", inConfig},
        {config, file, inConfig},
        {std::nullopt, home, inHome},
        {std::nullopt, std::nullopt, inAccount},
        {std::nullopt, "relative", inAccount},
        {std::nullopt, file, ""},
        {"relative", home, inHome},
        {"relative", std::nullopt, inAccount},
        {"relative", "relative", inAccount},
        {"relative", file, ""},
        {file, home, ""},
        {file, std::nullopt, ""},
        {file, "relative", ""},
        {file, file, ""},
    };
    // None of these runtime values can hold the lock, so every combination exercises the fallback.
    const std::vector<std::optional<std::string>> runtimes{std::nullopt, file, "relative"};
    for (const Row& row : rows) {
        for (const auto& runtime : runtimes) {
            SCOPED_TRACE(row.configHome.value_or("(unset)") + " " + row.home.value_or("(unset)") +
                         " " + runtime.value_or("(unset)"));
            // Removes folders left by the previous combination, so a folder made earlier cannot
            // make this one look usable.
            for (const auto& made : {base / "config", base / "home", account})
                std::filesystem::remove_all(made);
            ProcessInformation::Environment environment;
            for (const auto& [name, value] :
                 {std::pair{"XDG_CONFIG_HOME", row.configHome}, std::pair{"HOME", row.home},
                  std::pair{"XDG_RUNTIME_DIR", runtime}}) {
                // Only variables with a value are set, so nullopt really means unset.
                if (value)
                    environment.emplace(name, *value);
            }
            const auto folders = foldersOf(environment, account);
            // Capturing only around acquireDefault ties the message to it and not to the settings
            // store.
            testing::internal::CaptureStderr();
            const auto lock = SingleInstanceLock::acquireDefault(folders);
            const std::string said = testing::internal::GetCapturedStderr();
            // The store as the application makes it from the same folders.
            const auto settings = DefaultsStore::ofUser(folders);
            // Writing a value makes the store save its file; whether that file exists shows
            // whether a settings folder could actually be made.
            settings->setBool("written", true);
            const bool saved = std::filesystem::exists(settings->filePath());
            // A lock is never refused here, even when no folder exists, because the start must go
            // on.
            ASSERT_TRUE(lock.has_value());
            if (row.settings.empty()) {
                EXPECT_FALSE(saved) << settings->filePath();
                EXPECT_FALSE(lock->holdsFile()) << lock->path();
                EXPECT_NE(said.find("starting without it"), std::string::npos) << said;
                continue;
            }
            EXPECT_EQ(settings->filePath(), row.settings / "defaults.json");
            EXPECT_TRUE(saved);
            // The lock file lives in the same folder as defaults.json.
            EXPECT_EQ(lock->path(), settings->filePath().parent_path() / "lumra.lock");
        }
    }
}

TEST(SingleInstanceLockTest, WithNoPrivateFolderAtAllTheStartGoesOnWithoutTheLock) {
    TempDir root;
    std::ofstream(std::filesystem::path(root.path()) / "file") << "x";
    const auto folders = foldersOf({{"XDG_CONFIG_HOME", root.path() + "/file"}});
    testing::internal::CaptureStderr();
    auto first = SingleInstanceLock::acquireDefault(folders);
    auto second = SingleInstanceLock::acquireDefault(folders);
    const std::string said = testing::internal::GetCapturedStderr();
    // Neither start is refused: with no file held there is nothing to conflict, and each start
    // only reports the missing lock.
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->holdsFile());
    EXPECT_NE(said.find("starting without it"), std::string::npos) << said;
}

} // namespace
} // namespace lumra::test
