#include "platform/instance/SingleInstanceLock.h"

#include "tests/support/TempDir.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumra::test {
namespace {

TEST(SingleInstanceLockTest, ASecondHolderIsRefusedUntilTheFirstIsGone) {
    TempDir directory;
    const std::filesystem::path path = std::filesystem::path(directory.path()) / "lumra.lock";
    auto first = SingleInstanceLock::acquire(path);
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(SingleInstanceLock::acquire(path).has_value());
    first.reset();
    EXPECT_TRUE(SingleInstanceLock::acquire(path).has_value());
}

TEST(SingleInstanceLockTest, TheLockLivesOnlyInADirectoryOfThisUsersAlone) {
    TempDir root;
    const std::filesystem::path base(root.path());
    ASSERT_EQ(::mkdir((base / "runtime").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((base / "shared").c_str(), 0700), 0);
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
    if (::getuid() == 0) {
        // Another user's directory, as root can make one.
        ASSERT_EQ(::mkdir((base / "theirs").c_str(), 0700), 0);
        ASSERT_EQ(::chown((base / "theirs").c_str(), 65534, 65534), 0);
        rows.push_back(
            {{{"XDG_RUNTIME_DIR", (base / "theirs").string()}, {"XDG_CONFIG_HOME", config}},
             beside});
    }
    for (const Row& row : rows) {
        const auto path = SingleInstanceLock::defaultPath(ProcessInformation(row.environment));
        EXPECT_EQ(path, row.expected) << (row.expected.empty() ? "" : row.expected.string());
        if (!path.empty()) {
            EXPECT_TRUE(SingleInstanceLock::isPrivateDirectory(path.parent_path())) << path;
        }
    }
    // Made private when missing; never a directory others may write.
    struct stat made {};
    ASSERT_EQ(::stat((base / "config" / "lumra").c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 0777, 0700u);
    ASSERT_EQ(::chmod((base / "config" / "lumra").c_str(), 0777), 0);
    EXPECT_TRUE(
        SingleInstanceLock::defaultPath(ProcessInformation({{"XDG_CONFIG_HOME", config}})).empty());
    EXPECT_TRUE(SingleInstanceLock::acquire({}).has_value());
}

TEST(SingleInstanceLockTest, AMissingRuntimeDirectoryStillAllowsOneInstance) {
    TempDir root;
    const ProcessInformation process(
        {{"XDG_RUNTIME_DIR", root.path() + "/missing"}, {"XDG_CONFIG_HOME", root.path()}});
    auto first = SingleInstanceLock::acquire(SingleInstanceLock::defaultPath(process));
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(SingleInstanceLock::acquire(SingleInstanceLock::defaultPath(process)).has_value());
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
             ASSERT_EQ(::mkdir((dir / "runtime" / "lumra.lock").c_str(), 0700), 0);
         },
         {{"XDG_RUNTIME_DIR", runtime}, {"XDG_CONFIG_HOME", (base / "config").string()}},
         beside},
        {"no runtime directory, XDG_CONFIG_HOME a regular file",
         [](const std::filesystem::path& dir) { std::ofstream(dir / "config-file") << "x"; },
         {{"XDG_CONFIG_HOME", (base / "config-file").string()}, {"HOME", (base / "home").string()}},
         home},
    };
    const bool asNobody = ::geteuid() == 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(base / "runtime");
        std::filesystem::remove_all(base / "config");
        std::filesystem::remove_all(base / "home");
        c.prepare(base);
        if (asNobody) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(base))
                ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0);
            ASSERT_EQ(::chown(base.c_str(), 65534, 65534), 0);
        }
        // 0 when the first start holds the expected file and the second is refused.
        const auto twoStarts = [&]() -> int {
            const ProcessInformation process(c.environment);
            auto first = SingleInstanceLock::acquireDefault(process);
            if (!first || !first->holdsFile())
                return 1;
            if (SingleInstanceLock::acquireDefault(process))
                return 2;
            return ::access(c.expected.c_str(), F_OK) == 0 ? 0 : 3;
        };
        int outcome = 0;
        if (asNobody) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                    ::_exit(4);
                ::_exit(twoStarts());
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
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

TEST(SingleInstanceLockTest, WithNoPrivateFolderAtAllTheStartGoesOnWithoutTheLock) {
    TempDir root;
    std::ofstream(std::filesystem::path(root.path()) / "file") << "x";
    const ProcessInformation process({{"XDG_CONFIG_HOME", root.path() + "/file"}});
    testing::internal::CaptureStderr();
    auto first = SingleInstanceLock::acquireDefault(process);
    auto second = SingleInstanceLock::acquireDefault(process);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->holdsFile());
    EXPECT_NE(said.find("starting without it"), std::string::npos) << said;
}

} // namespace
} // namespace lumra::test
