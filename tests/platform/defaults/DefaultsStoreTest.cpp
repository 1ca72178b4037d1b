/*
 * Tests DefaultsStore, a key-value settings store that serves registered defaults from memory and
 * writes set values as a JSON object to defaults.json in its directory. The fixture gives each
 * test a fresh temporary root whose store directory does not exist yet. The tests cover typed
 * reads, persistence and file modes, and the setting aside of corrupt or unreadable files. They
 * also cover cleanup of stale temporaries, observers and their subscriptions, and writes from
 * several threads. The helpers read files byte for byte and find set-aside copies by their name
 * prefix.
 */
#include "platform/defaults/DefaultsStore.h"

#include "base/DiagnosticLog.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace lumra {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Reads the whole file in binary, so the bytes compared are exactly those on disk.
std::string contentsOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Truncates and writes the exact bytes. The stream closes at the end of the statement, so a store
// built next sees the full contents.
void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Throws on invalid JSON, which fails the calling test.
Json parsedFile(const fs::path& path) {
    return Json::parse(contentsOf(path));
}

// Any file whose name starts with the corrupt prefix counts as a copy, whatever suffix follows.
std::vector<fs::path> corruptCopiesIn(const fs::path& directory) {
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(directory)) {
        if (entry.path().filename().string().starts_with("defaults.json.corrupt-"))
            copies.push_back(entry.path());
    }
    return copies;
}

class DefaultsStoreTest : public ::testing::Test {
protected:
    // The store's directory does not exist until something is written.
    fs::path storeDirectory() const { return m_root / "config" / "lumra"; }
    // Every path derives from the per-test root, so tests never share a file.
    fs::path storeFile() const { return storeDirectory() / "defaults.json"; }
    void createStoreDirectory() const { fs::create_directories(storeDirectory()); }

private:
    test::TempDir m_root;
};

// Checking the parent proves that reading and registering create nothing at all on disk.
TEST_F(DefaultsStoreTest, FreshStoreReadsRegisteredDefaultsAndWritesNothing) {
    DefaultsStore store(storeDirectory());
    store.registerDefaults(
        {{"flag", true}, {"count", std::int64_t{7}}, {"ratio", 0.25}, {"name", "x"}});

    EXPECT_TRUE(store.boolForKey("flag"));
    EXPECT_EQ(store.integerForKey("count"), 7);
    EXPECT_EQ(store.doubleForKey("ratio"), 0.25);
    EXPECT_EQ(store.stringForKey("name"), "x");
    // An unregistered key reads as false and as no string, rather than failing.
    EXPECT_FALSE(store.boolForKey("unregistered"));
    EXPECT_EQ(store.stringForKey("unregistered"), std::nullopt);

    EXPECT_FALSE(fs::exists(storeDirectory().parent_path()));
}

// The inner scope destroys the first store, so the second reads only what reached the file.
TEST_F(DefaultsStoreTest, ValuesSurviveARestartInAPrivateFile) {
    {
        DefaultsStore store(storeDirectory());
        store.registerDefaults({{"flag", true}});
        store.setBool("flag", false);
        store.setInteger("count", -3);
        store.setDouble("ratio", 1.5);
        store.setString("lumra.speedTest.windowFrame", "10 20 980 680");
    }
    DefaultsStore restarted(storeDirectory());
    restarted.registerDefaults({{"flag", true}});

    EXPECT_FALSE(restarted.boolForKey("flag"));
    EXPECT_EQ(restarted.integerForKey("count"), -3);
    EXPECT_EQ(restarted.doubleForKey("ratio"), 1.5);
    EXPECT_EQ(restarted.stringForKey("lumra.speedTest.windowFrame"), "10 20 980 680");

    struct stat status {};
    ASSERT_EQ(::stat(storeFile().c_str(), &status), 0);
    // Masking with 07777 drops the file-type bits, leaving the permissions: owner-only 0600 for
    // the file and 0700 for the directory.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(storeDirectory().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
}

// The file holds only keys that were set, never the registered defaults.
TEST_F(DefaultsStoreTest, RegisteredDefaultsAreNeverWritten) {
    {
        DefaultsStore store(storeDirectory());
        store.registerDefaults({{"registered", true}});
        store.setBool("written", true);
    }
    EXPECT_EQ(parsedFile(storeFile()), Json::parse(R"({"written": true})"));
}

// Removing a key drops its stored value, so its default shows again, both in memory and after a
// restart.
TEST_F(DefaultsStoreTest, RemovedKeyReadsItsDefaultAfterARestart) {
    {
        DefaultsStore store(storeDirectory());
        store.registerDefaults({{"target", "default.example"}});
        store.setString("target", "stored.example");
        store.setString("other", "kept");
        store.removeObjectForKey("target");
        EXPECT_EQ(store.stringForKey("target"), "default.example");
    }
    DefaultsStore restarted(storeDirectory());
    restarted.registerDefaults({{"target", "default.example"}});
    EXPECT_EQ(restarted.stringForKey("target"), "default.example");
    EXPECT_EQ(parsedFile(storeFile()), Json::parse(R"({"other": "kept"})"));
}

struct TypedReadCase {
    std::string storedJson;
    bool asBool;
    std::int64_t asInteger;
    double asDouble;
    std::optional<std::string> asString;
};

// Each stored JSON value is read through all four typed getters. For example, -2.9 reads as true,
// -2 and -2.9. Both 1e300 and 2^64−1 clamp to INT64_MAX as integers. A string reads only as a
// string, and null, arrays and objects read as false, 0 and no string.
TEST_F(DefaultsStoreTest, StoredValuesReadThroughEachType) {
    const std::vector<TypedReadCase> cases = {
        {"true", true, 1, 1.0, std::nullopt},
        {"false", false, 0, 0.0, std::nullopt},
        {"0", false, 0, 0.0, std::nullopt},
        {"2", true, 2, 2.0, std::nullopt},
        {"-2.9", true, -2, -2.9, std::nullopt},
        {"0.0", false, 0, 0.0, std::nullopt},
        {"1e300", true, INT64_MAX, 1e300, std::nullopt},
        {"18446744073709551615", true, INT64_MAX, 18446744073709551615.0, std::nullopt},
        {R"("")", false, 0, 0.0, ""},
        {R"("yes")", false, 0, 0.0, "yes"},
        {"null", false, 0, 0.0, std::nullopt},
        {"[1, 2]", false, 0, 0.0, std::nullopt},
        {R"({"a": 1})", false, 0, 0.0, std::nullopt},
    };
    // The directory must exist first, because writeFile creates no directories.
    createStoreDirectory();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.storedJson);
        // The file is rewritten before each fresh store loads it, so the cases stay independent.
        writeFile(storeFile(), R"({"key": )" + row.storedJson + "}");
        DefaultsStore store(storeDirectory());
        // A stored value of any type hides the registered default.
        store.registerDefaults({{"key", "registered"}});
        EXPECT_EQ(store.boolForKey("key"), row.asBool);
        EXPECT_EQ(store.integerForKey("key"), row.asInteger);
        EXPECT_EQ(store.doubleForKey("key"), row.asDouble);
        EXPECT_EQ(store.stringForKey("key"), row.asString);
    }
}

// Each case is an empty, truncated or non-JSON file, a top level that is not an object, or string
// bytes the store refuses.
TEST_F(DefaultsStoreTest, CorruptFileIsKeptAsideAndNeverOverwritten) {
    const std::vector<std::string> corruptContents = {
        "",
        "{",
        R"({"flag": fal)",
        "not json at all",
        "[true]",
        "\"just a string\"",
        "{\"name\": \"\xff\xfe\"}",
    };
    for (const auto& bytes : corruptContents) {
        SCOPED_TRACE(bytes);
        // The directory is cleared for each case, so exactly one set-aside copy is expected.
        fs::remove_all(storeDirectory());
        createStoreDirectory();
        writeFile(storeFile(), bytes);

        DefaultsStore store(storeDirectory());
        store.registerDefaults({{"flag", true}});
        EXPECT_TRUE(store.boolForKey("flag"));

        const auto copies = corruptCopiesIn(storeDirectory());
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(contentsOf(copies[0]), bytes);
        EXPECT_FALSE(fs::exists(storeFile()));

        // A later write creates a new file and leaves the copy byte for byte unchanged.
        store.setBool("flag", false);
        EXPECT_EQ(parsedFile(storeFile()), Json::parse(R"({"flag": false})"));
        EXPECT_EQ(contentsOf(copies[0]), bytes);
    }
}

// Each load that finds a corrupt file gets a separate copy. The contents are sorted because the
// copies' names fix no order.
TEST_F(DefaultsStoreTest, SecondCorruptFileGetsItsOwnCopy) {
    createStoreDirectory();
    writeFile(storeFile(), "first");
    { DefaultsStore store(storeDirectory()); }
    writeFile(storeFile(), "second");
    { DefaultsStore store(storeDirectory()); }

    auto copies = corruptCopiesIn(storeDirectory());
    std::vector<std::string> kept;
    for (const auto& copy : copies)
        kept.push_back(contentsOf(copy));
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"first", "second"}));
}

// The whole directory standing where the file should be is moved aside with its contents, and a
// later write creates a real file.
TEST_F(DefaultsStoreTest, UnreadableFileIsKeptAsideAndDefaultsRead) {
    // Tests run as root, so a directory stands in for an unreadable file.
    fs::create_directories(storeFile());
    writeFile(storeFile() / "inside", "kept");

    DefaultsStore store(storeDirectory());
    store.registerDefaults({{"flag", true}});
    EXPECT_TRUE(store.boolForKey("flag"));

    const auto copies = corruptCopiesIn(storeDirectory());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(contentsOf(copies[0] / "inside"), "kept");

    store.setBool("flag", false);
    EXPECT_EQ(parsedFile(storeFile()), Json::parse(R"({"flag": false})"));
}

TEST_F(DefaultsStoreTest, ARefusedFileLeavesOneLineInTheDiagnosticLog) {
    createStoreDirectory();
    // The refused file's bytes must not appear in the log; the single line names only the path,
    // the reason and the copy's file name.
    writeFile(storeFile(), "[\"\x1b]0;title\x07\"]");
    std::vector<std::string> lines;
    {
        // The capture is scoped so that only lines logged by this store's load and write are
        // collected.
        DiagnosticLog::Capture capture([&](std::string line) { lines.push_back(std::move(line)); });
        DefaultsStore store(storeDirectory());
        store.setBool("flag", false);
    }
    const auto copies = corruptCopiesIn(storeDirectory());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(lines, (std::vector<std::string>{"lumra: settings: refused " + storeFile().string() +
                                               " (not a settings object); set aside as " +
                                               copies[0].filename().string()}));
}

// Keys and value types the store never reads are kept and written back alongside the new key.
TEST_F(DefaultsStoreTest, UnknownKeysAndTypesAreWrittenBack) {
    createStoreDirectory();
    const Json original =
        Json::parse(R"({"list": [1, "two", null], "nested": {"a": 1.5}, "flag": true})");
    writeFile(storeFile(), original.dump());

    DefaultsStore store(storeDirectory());
    store.setString("name", "new");

    Json expected = original;
    expected["name"] = "new";
    EXPECT_EQ(parsedFile(storeFile()), expected);
}

// With a regular file where the directory should be, values live only in memory and the file keeps
// its bytes.
TEST_F(DefaultsStoreTest, UnusableDirectoryKeepsValuesInMemoryAndTouchesNothing) {
    // A regular file where the store's directory should be.
    fs::create_directories(storeDirectory().parent_path());
    writeFile(storeDirectory(), "someone else's file");

    DefaultsStore store(storeDirectory());
    store.setString("name", "in memory");
    store.setString("name", "still in memory");

    EXPECT_EQ(store.stringForKey("name"), "still in memory");
    EXPECT_EQ(contentsOf(storeDirectory()), "someone else's file");
}

// An empty directory path means no file, so filePath stays empty too.
TEST_F(DefaultsStoreTest, EmptyDirectoryKeepsEverythingInMemory) {
    DefaultsStore store{fs::path()};
    store.setBool("flag", true);
    EXPECT_TRUE(store.boolForKey("flag"));
    EXPECT_EQ(store.filePath(), fs::path());
}

// NaN and infinity are ignored, so the last finite value stays both in memory and on disk.
TEST_F(DefaultsStoreTest, NonFiniteDoubleIsRefused) {
    DefaultsStore store(storeDirectory());
    store.setDouble("ratio", 0.5);
    store.setDouble("ratio", std::numeric_limits<double>::quiet_NaN());
    store.setDouble("ratio", std::numeric_limits<double>::infinity());

    EXPECT_EQ(store.doubleForKey("ratio"), 0.5);
    EXPECT_EQ(parsedFile(storeFile()), Json::parse(R"({"ratio": 0.5})"));
}

TEST_F(DefaultsStoreTest, InvalidUtf8IsStoredAsReplacementCharacters) {
    DefaultsStore store(storeDirectory());
    store.setString("name", "caf\xe9!");

    EXPECT_EQ(store.stringForKey("name"), "caf\xef\xbf\xbd!");
    EXPECT_EQ(parsedFile(storeFile())["name"], "caf\xef\xbf\xbd!");
}

// Only temporaries with the store's own file prefix are removed at load; other names are left
// alone.
TEST_F(DefaultsStoreTest, StaleTemporaryFilesAreRemovedAtLoad) {
    {
        DefaultsStore store(storeDirectory());
        store.setBool("flag", true);
    }
    writeFile(storeDirectory() / "defaults.json.tmp-Ab12Cd", "{\"flag\": fa");
    writeFile(storeDirectory() / "unrelated.tmp-Ab12Cd", "kept");

    DefaultsStore restarted(storeDirectory());

    EXPECT_TRUE(restarted.boolForKey("flag"));
    EXPECT_FALSE(fs::exists(storeDirectory() / "defaults.json.tmp-Ab12Cd"));
    EXPECT_TRUE(fs::exists(storeDirectory() / "unrelated.tmp-Ab12Cd"));
}

// The observer fires on every write of its key, even when the value is repeated, and on removal.
// It never fires for other keys. Reading inside the callback shows that the new value is already
// stored.
TEST_F(DefaultsStoreTest, ObserverHearsEveryWriteOfItsKeyAfterTheValueIsStored) {
    DefaultsStore store(storeDirectory());
    std::vector<std::optional<std::string>> seen;
    auto subscription = store.observe("name", [&] { seen.push_back(store.stringForKey("name")); });

    store.setString("name", "a");
    store.setString("other", "b");
    store.setString("name", "a");
    store.removeObjectForKey("name");

    EXPECT_EQ(seen, (std::vector<std::optional<std::string>>{"a", "a", std::nullopt}));

    // After cancel, no further calls reach the callback.
    subscription.cancel();
    store.setString("name", "c");
    EXPECT_EQ(seen.size(), 3u);
}

// The first observer cancels itself and then writes. The nested write reaches only the second
// observer, and the outer write then reaches it again, so the first runs once and the second
// twice.
TEST_F(DefaultsStoreTest, ObserverMayWriteAndUnsubscribeInsideItsCallback) {
    DefaultsStore store(storeDirectory());
    int firstCalls = 0;
    int secondCalls = 0;
    Subscription first;
    first = store.observe("flag", [&] {
        ++firstCalls;
        first.cancel();
        store.setBool("flag", false);
    });
    auto second = store.observe("flag", [&] { ++secondCalls; });

    store.setBool("flag", true);

    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 2); // the nested write, then the outer one
    EXPECT_FALSE(store.boolForKey("flag"));
}

// Registration notifies only when a key's read value changes. "stored" has a stored value that
// hides its default, and the second registration of "free" repeats the same value, so only the
// first registration of "free" notifies.
TEST_F(DefaultsStoreTest, RegistrationNotifiesOnlyWhenTheReadValueChanges) {
    DefaultsStore store(storeDirectory());
    store.setBool("stored", true);
    std::vector<std::string> notified;
    auto stored = store.observe("stored", [&] { notified.push_back("stored"); });
    auto free = store.observe("free", [&] { notified.push_back("free"); });

    store.registerDefaults({{"stored", false}, {"free", true}});
    store.registerDefaults({{"free", true}});

    EXPECT_EQ(notified, std::vector<std::string>{"free"});
}

// Cancelling after the store is gone, and cancelling twice, must do nothing. The old observer also
// never hears the new store's write.
TEST_F(DefaultsStoreTest, SubscriptionMayOutliveTheStore) {
    int calls = 0;
    auto store = std::make_unique<DefaultsStore>(storeDirectory());
    auto subscription = store->observe("flag", [&] { ++calls; });
    store->setBool("flag", true);
    ASSERT_EQ(calls, 1);
    store.reset();
    // A new store of the same file knows nothing of the old one's observers.
    DefaultsStore successor(storeDirectory());
    successor.setBool("flag", false);
    subscription.cancel();
    subscription.cancel();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(successor.boolForKey("flag"));
    EXPECT_FALSE(DefaultsStore(storeDirectory()).boolForKey("flag"))
        << "the gone store left its file intact";
}

// Observers are called synchronously on the thread that wrote, not on the thread that subscribed.
TEST_F(DefaultsStoreTest, ObserversRunOnTheWritersThread) {
    DefaultsStore store(storeDirectory());
    std::thread::id observedOn;
    auto subscription = store.observe("flag", [&] { observedOn = std::this_thread::get_id(); });

    std::thread::id writer;
    std::thread thread([&] {
        writer = std::this_thread::get_id();
        store.setBool("flag", true);
    });
    thread.join();

    EXPECT_EQ(observedOn, writer);
}

// Four threads each write their own key 25 times while reading a neighbour's key. Once the store
// is destroyed, the file must hold every key's last value, 24. A missing key would read as -1.
TEST_F(DefaultsStoreTest, ConcurrentWritersLeaveEveryKeyInTheFile) {
    constexpr int threadCount = 4;
    constexpr int writesPerThread = 25;
    {
        DefaultsStore store(storeDirectory());
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t) {
            threads.emplace_back([&store, t] {
                for (int i = 0; i < writesPerThread; ++i) {
                    store.setInteger("writer" + std::to_string(t), i);
                    (void)store.integerForKey("writer" + std::to_string((t + 1) % threadCount));
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
    }
    const Json file = parsedFile(storeFile());
    for (int t = 0; t < threadCount; ++t)
        EXPECT_EQ(file.value("writer" + std::to_string(t), -1), writesPerThread - 1) << t;
}

} // namespace
} // namespace lumra
