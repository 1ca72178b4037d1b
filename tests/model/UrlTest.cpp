// Url: which texts parse and how they split, reference resolution (with the
// RFC 3986 section 5.4 examples), and path editing.
#include "model/Url.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unordered_set>

namespace lumra {
namespace {

using std::nullopt;

struct ParsedCase {
    std::string text;
    std::optional<std::string> scheme;
    std::optional<std::string> host;
    std::optional<int> port;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

class UrlParseAcceptsTest : public testing::TestWithParam<ParsedCase> {};

TEST_P(UrlParseAcceptsTest, SplitsIntoComponentsAndKeepsTheText) {
    const ParsedCase& expected = GetParam();
    const auto url = Url::parse(expected.text);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->absoluteString(), expected.text);
    EXPECT_EQ(url->scheme(), expected.scheme);
    EXPECT_EQ(url->isAbsolute(), expected.scheme.has_value());
    EXPECT_EQ(url->host(), expected.host);
    EXPECT_EQ(url->port(), expected.port);
    EXPECT_EQ(url->path(), expected.path);
    EXPECT_EQ(url->query(), expected.query);
    EXPECT_EQ(url->fragment(), expected.fragment);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlParseAcceptsTest,
    testing::Values(
        ParsedCase{"https://example.test/a?b#c", "https", "example.test", nullopt, "/a", "b", "c"},
        ParsedCase{"https://example.test", "https", "example.test", nullopt, "", nullopt, nullopt},
        ParsedCase{"HTTPS://Example.TEST/", "HTTPS", "Example.TEST", nullopt, "/", nullopt,
                   nullopt},
        ParsedCase{"http://user:secret@example.test:8080/x", "http", "example.test", 8080, "/x",
                   nullopt, nullopt},
        ParsedCase{"http://127.0.0.1:0", "http", "127.0.0.1", 0, "", nullopt, nullopt},
        ParsedCase{"http://[::1]:8080/p", "http", "::1", 8080, "/p", nullopt, nullopt},
        ParsedCase{"http://[2001:db8::192.0.2.1]/", "http", "2001:db8::192.0.2.1", nullopt, "/",
                   nullopt, nullopt},
        ParsedCase{"http://[fe80::1%25en0]/", "http", "fe80::1%25en0", nullopt, "/", nullopt,
                   nullopt},
        ParsedCase{"http://[v7.fe:x]/", "http", "v7.fe:x", nullopt, "/", nullopt, nullopt},
        ParsedCase{"http://example.test:/", "http", "example.test", nullopt, "/", nullopt, nullopt},
        ParsedCase{"http://example.test:65536/", "http", "example.test", nullopt, "/", nullopt,
                   nullopt},
        ParsedCase{"file:///tmp/report.txt", "file", nullopt, nullopt, "/tmp/report.txt", nullopt,
                   nullopt},
        ParsedCase{"mailto:someone@example.test", "mailto", nullopt, nullopt,
                   "someone@example.test", nullopt, nullopt},
        ParsedCase{"urn:isbn:0451450523", "urn", nullopt, nullopt, "isbn:0451450523", nullopt,
                   nullopt},
        ParsedCase{"http:g", "http", nullopt, nullopt, "g", nullopt, nullopt},
        ParsedCase{"a+b.c-d:x", "a+b.c-d", nullopt, nullopt, "x", nullopt, nullopt},
        ParsedCase{"https://h/a%20b/%C3%A9?q=%2F&x=a/b?c#top/?", "https", "h", nullopt,
                   "/a%20b/%C3%A9", "q=%2F&x=a/b?c", "top/?"},
        ParsedCase{"/path", nullopt, nullopt, nullopt, "/path", nullopt, nullopt},
        ParsedCase{"a/b", nullopt, nullopt, nullopt, "a/b", nullopt, nullopt},
        ParsedCase{"a/b:c", nullopt, nullopt, nullopt, "a/b:c", nullopt, nullopt},
        ParsedCase{"./1abc:def", nullopt, nullopt, nullopt, "./1abc:def", nullopt, nullopt},
        ParsedCase{"?q", nullopt, nullopt, nullopt, "", "q", nullopt},
        ParsedCase{"?", nullopt, nullopt, nullopt, "", "", nullopt},
        ParsedCase{"#f", nullopt, nullopt, nullopt, "", nullopt, "f"},
        ParsedCase{"//host/p", nullopt, "host", nullopt, "/p", nullopt, nullopt},
        ParsedCase{"//", nullopt, nullopt, nullopt, "", nullopt, nullopt}));

class UrlParseRefusesTest : public testing::TestWithParam<std::string> {};

TEST_P(UrlParseRefusesTest, GivesNoValue) {
    EXPECT_EQ(Url::parse(GetParam()), nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlParseRefusesTest,
    testing::Values("", " ", " https://example.test", "https://example.test ",
                    "https://example.test/a b", "https://exa mple.test/", "https://h/\t",
                    std::string("https://h/\0", 11), "https://h/\x7f", "https://h/\xc3\xa9",
                    "https://h/<a>", "https://h/\"", "https://h/a\\b", "https://h/^", "https://h/`",
                    "https://h/{x}", "https://h/a|b", "%", "%4", "%zz", "https://h/a%2",
                    "https://h/%g0", "1abc:def", ":def", "-x:y", "https://h/a#b#c",
                    "https://h/a[1]", "https://h/?a[1]", "https://h[/", "https://[::1/",
                    "https://[::1]x/", "https://[::g]/", "https://[1:2:3:4:5:6:7:8:9]/",
                    "https://[1::2::3]/", "https://[1:2:3:4::5:6:7:8]/", "https://[127.0.0.1]/",
                    "https://[::256.0.0.1]/", "https://[v.x]/", "https://h:8a/", "https://h:-1/",
                    "https://a@b@c/"));

TEST(UrlTest, EqualityAndHashFollowTheText) {
    const auto plain = Url::parse("http://example.test");
    EXPECT_EQ(plain, Url::parse("http://example.test"));
    EXPECT_NE(plain, Url::parse("http://example.test/"));
    EXPECT_NE(plain, Url::parse("HTTP://example.test"));
    EXPECT_EQ(std::hash<Url>{}(*plain), std::hash<std::string>{}("http://example.test"));

    const std::unordered_set<Url> seen{*plain, *Url::parse("http://example.test"),
                                       *Url::parse("http://example.test/")};
    EXPECT_EQ(seen.size(), 2u);
}

struct ResolutionCase {
    std::string reference;
    std::string expected;
};

class UrlResolveTest : public testing::TestWithParam<ResolutionCase> {};

TEST_P(UrlResolveTest, FollowsTheRfcExamples) {
    const auto base = Url::parse("http://a/b/c/d;p?q");
    ASSERT_TRUE(base.has_value());
    const auto reference = Url::parse(GetParam().reference);
    ASSERT_TRUE(reference.has_value());
    const auto resolved = reference->resolved(*base);
    ASSERT_TRUE(resolved.has_value());
    EXPECT_EQ(resolved->absoluteString(), GetParam().expected);
    EXPECT_EQ(Url::parse(GetParam().reference, *base), resolved);
}

// Section 5.4.1 (all but the empty reference, which does not parse).
INSTANTIATE_TEST_SUITE_P(
    Normal, UrlResolveTest,
    testing::Values(
        ResolutionCase{"g:h", "g:h"}, ResolutionCase{"g", "http://a/b/c/g"},
        ResolutionCase{"./g", "http://a/b/c/g"}, ResolutionCase{"g/", "http://a/b/c/g/"},
        ResolutionCase{"/g", "http://a/g"}, ResolutionCase{"//g", "http://g"},
        ResolutionCase{"?y", "http://a/b/c/d;p?y"}, ResolutionCase{"g?y", "http://a/b/c/g?y"},
        ResolutionCase{"#s", "http://a/b/c/d;p?q#s"}, ResolutionCase{"g#s", "http://a/b/c/g#s"},
        ResolutionCase{"g?y#s", "http://a/b/c/g?y#s"}, ResolutionCase{";x", "http://a/b/c/;x"},
        ResolutionCase{"g;x", "http://a/b/c/g;x"},
        ResolutionCase{"g;x?y#s", "http://a/b/c/g;x?y#s"}, ResolutionCase{".", "http://a/b/c/"},
        ResolutionCase{"./", "http://a/b/c/"}, ResolutionCase{"..", "http://a/b/"},
        ResolutionCase{"../", "http://a/b/"}, ResolutionCase{"../g", "http://a/b/g"},
        ResolutionCase{"../..", "http://a/"}, ResolutionCase{"../../", "http://a/"},
        ResolutionCase{"../../g", "http://a/g"}));

// Section 5.4.2, with the strict reading of "http:g".
INSTANTIATE_TEST_SUITE_P(
    Abnormal, UrlResolveTest,
    testing::Values(
        ResolutionCase{"../../../g", "http://a/g"}, ResolutionCase{"../../../../g", "http://a/g"},
        ResolutionCase{"/./g", "http://a/g"}, ResolutionCase{"/../g", "http://a/g"},
        ResolutionCase{"g.", "http://a/b/c/g."}, ResolutionCase{".g", "http://a/b/c/.g"},
        ResolutionCase{"g..", "http://a/b/c/g.."}, ResolutionCase{"..g", "http://a/b/c/..g"},
        ResolutionCase{"./../g", "http://a/b/g"}, ResolutionCase{"./g/.", "http://a/b/c/g/"},
        ResolutionCase{"g/./h", "http://a/b/c/g/h"}, ResolutionCase{"g/../h", "http://a/b/c/h"},
        ResolutionCase{"g;x=1/./y", "http://a/b/c/g;x=1/y"},
        ResolutionCase{"g;x=1/../y", "http://a/b/c/y"},
        ResolutionCase{"g?y/./x", "http://a/b/c/g?y/./x"},
        ResolutionCase{"g?y/../x", "http://a/b/c/g?y/../x"},
        ResolutionCase{"g#s/./x", "http://a/b/c/g#s/./x"},
        ResolutionCase{"g#s/../x", "http://a/b/c/g#s/../x"}, ResolutionCase{"http:g", "http:g"}));

TEST(UrlTest, ResolvesDownloadReferencesAgainstAReleasesBase) {
    const auto base = Url::parse("https://downloads.example.test/releases/");
    ASSERT_TRUE(base.has_value());
    EXPECT_EQ(Url::parse("builds/a.dmg", *base),
              Url::parse("https://downloads.example.test/releases/builds/a.dmg"));
    EXPECT_EQ(Url::parse("/a.dmg", *base), Url::parse("https://downloads.example.test/a.dmg"));
    EXPECT_EQ(Url::parse("HTTPS://mirror.example.test/x.dmg", *base),
              Url::parse("HTTPS://mirror.example.test/x.dmg"));
    EXPECT_EQ(Url::parse("a b.dmg", *base), nullopt);

    const auto bareHost = Url::parse("https://downloads.example.test");
    ASSERT_TRUE(bareHost.has_value());
    EXPECT_EQ(Url::parse("builds/a.dmg", *bareHost),
              Url::parse("https://downloads.example.test/builds/a.dmg"));
}

TEST(UrlTest, ResolutionNeedsAnAbsoluteBaseAndAWritableResult) {
    const auto relativeBase = Url::parse("/releases/");
    ASSERT_TRUE(relativeBase.has_value());
    EXPECT_EQ(Url::parse("a.dmg", *relativeBase), nullopt);

    // The path "//x" without an authority would read back as host "x".
    const auto noAuthority = Url::parse("s:/b");
    ASSERT_TRUE(noAuthority.has_value());
    EXPECT_EQ(Url::parse("/..//x", *noAuthority), nullopt);
    EXPECT_EQ(Url::parse("/../x", *noAuthority), Url::parse("s:/x"));
}

struct EditCase {
    std::string url;
    std::string argument;
    std::optional<std::string> expected;
};

class UrlAppendingPathComponentTest : public testing::TestWithParam<EditCase> {};

TEST_P(UrlAppendingPathComponentTest, AppendsOneSegment) {
    const auto url = Url::parse(GetParam().url);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->appendingPathComponent(GetParam().argument).absoluteString(),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlAppendingPathComponentTest,
    testing::Values(EditCase{"https://h", "x", "https://h/x"},
                    EditCase{"https://h/", "x", "https://h/x"},
                    EditCase{"https://h/releases", "lumra-2.1.0", "https://h/releases/lumra-2.1.0"},
                    EditCase{"https://h/releases/", "lumra-2.1.0",
                             "https://h/releases/lumra-2.1.0"},
                    EditCase{"https://h/a?q=1#f", "b", "https://h/a/b?q=1#f"},
                    EditCase{"https://h/a", "with space", "https://h/a/with%20space"},
                    EditCase{"https://h/a", "100%", "https://h/a/100%25"},
                    EditCase{"https://h/a", "what?#", "https://h/a/what%3F%23"},
                    EditCase{"https://h/a", "\xc3\xa9t\xc3\xa9", "https://h/a/%C3%A9t%C3%A9"},
                    EditCase{"https://h/a", "x/y", "https://h/a/x/y"},
                    EditCase{"https://h/a", "/y", "https://h/a/y"},
                    EditCase{"https://h/a", "user:pw@host;v=1", "https://h/a/user:pw@host;v=1"},
                    EditCase{"?q", "x", "/x?q"}));

class UrlAppendingPathExtensionTest : public testing::TestWithParam<EditCase> {};

TEST_P(UrlAppendingPathExtensionTest, ExtendsTheLastSegment) {
    const auto url = Url::parse(GetParam().url);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->appendingPathExtension(GetParam().argument).absoluteString(),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, UrlAppendingPathExtensionTest,
                         testing::Values(EditCase{"https://h/releases/lumra-2.1.0", "dmg",
                                                  "https://h/releases/lumra-2.1.0.dmg"},
                                         EditCase{"https://h/a/", "dmg", "https://h/a.dmg/"},
                                         EditCase{"https://h/a?q#f", "tar gz",
                                                  "https://h/a.tar%20gz?q#f"},
                                         EditCase{"https://h/a", "x/y", "https://h/a.x%2Fy"},
                                         EditCase{"https://h/a", "", "https://h/a"},
                                         EditCase{"https://h", "dmg", "https://h"},
                                         EditCase{"https://h/", "dmg", "https://h/"},
                                         EditCase{"https://h/a//", "dmg", "https://h/a//"}));

TEST(UrlTest, AppendingAComponentThenAnExtensionBuildsTheFallbackDownload) {
    const auto base = Url::parse("https://downloads.example.test/releases/");
    ASSERT_TRUE(base.has_value());
    EXPECT_EQ(base->appendingPathComponent("lumra-2.1.0").appendingPathExtension("dmg").path(),
              "/releases/lumra-2.1.0.dmg");
}

class UrlReplacingPathTest : public testing::TestWithParam<EditCase> {};

TEST_P(UrlReplacingPathTest, KeepsEverythingButThePath) {
    const auto url = Url::parse(GetParam().url);
    ASSERT_TRUE(url.has_value());
    const auto replaced = url->replacingPath(GetParam().argument);
    EXPECT_EQ(replaced ? std::optional(replaced->absoluteString()) : nullopt, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlReplacingPathTest,
    testing::Values(EditCase{"https://h/releases?x#y", "/releases/", "https://h/releases/?x#y"},
                    EditCase{"https://h", "/", "https://h/"},
                    EditCase{"https://h/a", "/a%20b", "https://h/a%20b"},
                    EditCase{"https://h/a", "", "https://h"}, EditCase{"https://h/a", "b", nullopt},
                    EditCase{"https://h/a", "/a b", nullopt},
                    EditCase{"https://h/a", "/a?b", nullopt},
                    EditCase{"https://h/a", "/a#b", nullopt}, EditCase{"s:/a", "//b", nullopt},
                    EditCase{"a", "b:c", nullopt}));

} // namespace
} // namespace lumra
