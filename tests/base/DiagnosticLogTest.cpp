/*
 * Checks how DiagnosticLog reads its switch from an environment value, that LUMRA_LOG builds no
 * text while the log is off, and what a captured line looks like. A line reads "lumra: <area>:
 * <text>", where controls, backslashes, reordering characters and bytes that are not UTF-8 are
 * escaped and long text is cut on a character boundary. Each test collects lines through a
 * DiagnosticLog::Capture, whose callback gets every line written while it lives. LUMRA_LOG_CAUGHT
 * adds what the exception being handled says.
 */
#include "base/DiagnosticLog.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumra {
namespace {

// A value as getenv would return it, nullptr standing for an unset variable, and whether
// switchesOn takes it as on.
struct SwitchCase {
    const char* value;
    bool on;
};

TEST(DiagnosticLogTest, EnvironmentValuesThatSwitchItOn) {
    // Only the listed words count as on, in any letter case; "2" is off, so a number other than 1
    // does not switch it on.
    const SwitchCase cases[] = {{nullptr, false}, {"", false},    {"0", false},  {"off", false},
                                {"no", false},    {"2", false},   {"1", true},   {"yes", true},
                                {"ON", true},     {"true", true}, {"True", true}};
    for (const auto& c : cases)
        EXPECT_EQ(DiagnosticLog::switchesOn(c.value), c.on) << (c.value ? c.value : "(unset)");
}

TEST(DiagnosticLogTest, OffByDefaultAndTextNotBuiltWhenOff) {
    // With the environment switch on, the text would be built, so the count below could not show
    // that it is skipped.
    if (DiagnosticLog::isOn())
        GTEST_SKIP() << "LUMRA_LOG switched the log on for this run";
    int built = 0;
    // The counter shows whether LUMRA_LOG evaluated its text argument at all; while off, the
    // argument must stay unevaluated.
    auto text = [&] {
        ++built;
        return std::string("never");
    };
    LUMRA_LOG("area", text());
    EXPECT_EQ(built, 0);
}

TEST(DiagnosticLogTest, OneLinePerEventWithItsArea) {
    std::vector<std::string> lines;
    {
        // The inner block ends the capture before the lines are compared. Lines reach the callback
        // here even though the log is off by default.
        DiagnosticLog::Capture capture([&](std::string line) { lines.push_back(std::move(line)); });
        LUMRA_LOG("settings", "refused /home/a/b.json: not an object");
        // The text may be a std::string as well as a literal.
        LUMRA_LOG("bus", std::string("reply handler failed"));
    }
    EXPECT_EQ(lines,
              (std::vector<std::string>{"lumra: settings: refused /home/a/b.json: not an object",
                                        "lumra: bus: reply handler failed"}));
    // Leaving the capture's scope must restore the switch to what LUMRA_LOG in the environment
    // says.
    EXPECT_EQ(DiagnosticLog::isOn(), DiagnosticLog::switchesOn(std::getenv("LUMRA_LOG")))
        << "the capture leaves the switch as it found it";
}

// A localized system message reads as it is; what could forge a line,
// reorder or drive the terminal, and bytes that are not UTF-8, are escaped.
TEST(DiagnosticLogTest, EscapesControlsAndInvalidUtf8AndKeepsOtherText) {
    struct Case {
        std::string text;
        std::string written;
    };
    // Common controls become \n, \t or \r, other bytes become \xNN in lower-case hex, and a
    // backslash is doubled so an escape can't be forged.
    const Case cases[] = {
        {"plain text", "plain text"},
        {"two\nlines", "two\\nlines"},
        {"tab\there\r", "tab\\there\\r"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
        {"back\\slash", "back\\\\slash"},
        {"\x7f", "\\x7f"},
        // Text in other scripts is kept.
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"B\xc3\xb6yle bir dosya ya da dizin yok", "B\xc3\xb6yle bir dosya ya da dizin yok"},
        {"\xe6\x96\x87\xe4\xbb\xb6 \xf0\x9f\x93\x81", "\xe6\x96\x87\xe4\xbb\xb6 \xf0\x9f\x93\x81"},
        // C1 controls: U+009B is a terminal's one-byte CSI, U+0085 a line break.
        {"\xc2\x9b"
         "31m",
         "\\xc2\\x9b"
         "31m"},
        {"one\xc2\x85two", "one\\xc2\\x85two"},
        // Line and paragraph separators.
        {"a\xe2\x80\xa8"
         "b\xe2\x80\xa9",
         "a\\xe2\\x80\\xa8"
         "b\\xe2\\x80\\xa9"},
        // Bidirectional override, isolate and mark: they reorder what follows.
        {"gpj.\xe2\x80\xae"
         "exe",
         "gpj.\\xe2\\x80\\xaeexe"},
        {"\xe2\x81\xa6x\xe2\x81\xa9\xe2\x80\x8f\xd8\x9c",
         "\\xe2\\x81\\xa6x\\xe2\\x81\\xa9\\xe2\\x80\\x8f\\xd8\\x9c"},
        // Not UTF-8: a stray continuation byte, a cut sequence, an overlong
        // slash, an encoded surrogate.
        {"\x80", "\\x80"},
        {"caf\xc3", "caf\\xc3"},
        {"\xc0\xaf", "\\xc0\\xaf"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines;
        // A capture and a vector for each case, so the single line checked belongs to this case
        // alone.
        DiagnosticLog::Capture capture([&](std::string line) { lines.push_back(std::move(line)); });
        LUMRA_LOG("net", c.text);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], "lumra: net: " + c.written);
    }
}

TEST(DiagnosticLogTest, LongTextIsCutAndMarked) {
    std::vector<std::string> lines;
    DiagnosticLog::Capture capture([&](std::string line) { lines.push_back(std::move(line)); });
    // Each newline escapes to two characters, so 5000 of them make 10000; the line is held to at
    // most 1100 bytes and must end after a whole "\n", never half of one.
    LUMRA_LOG("http", std::string(5000, '\n'));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_LE(lines[0].size(), 1100u);
    EXPECT_TRUE(lines[0].ends_with("\\n [cut]")) << lines[0].substr(lines[0].size() - 20);
}

TEST(DiagnosticLogTest, ACutLineEndsOnACharacterBoundary) {
    std::vector<std::string> lines;
    DiagnosticLog::Capture capture([&](std::string line) { lines.push_back(std::move(line)); });
    // One byte and then 1000 two-byte sequences, 2001 bytes in all, so each sequence starts at an
    // odd offset; a cut made by byte count alone could split one, and the check wants a whole
    // sequence before " [cut]".
    std::string text = "x";
    for (int i = 0; i < 1000; ++i)
        text += "\xc3\xb6";
    LUMRA_LOG("fs", text);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_TRUE(lines[0].ends_with("\xc3\xb6 [cut]")) << lines[0].substr(lines[0].size() - 20);
}

TEST(DiagnosticLogTest, ACaughtErrorNamesWhatFailedAndWhy) {
    std::vector<std::string> lines;
    DiagnosticLog::Capture capture([&](std::string line) { lines.push_back(std::move(line)); });
    try {
        // The newline in the exception's message is escaped like any other text.
        throw std::runtime_error("no route\nto host");
    } catch (...) {
        LUMRA_LOG_CAUGHT("probe", "ping failed");
    }
    try {
        // An int carries no message, so the line falls back to a fixed phrase.
        throw 42;
    } catch (...) {
        LUMRA_LOG_CAUGHT("probe", "odd failure");
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "lumra: probe: ping failed: no route\\nto host",
                         "lumra: probe: odd failure: an exception of no standard type"}));
}

} // namespace
} // namespace lumra
