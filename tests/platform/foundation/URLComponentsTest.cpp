#include "platform/foundation/URLComponents.h"

#include "platform/foundation/TextFile.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace {

using foundation::URLComponents;
using foundation::URLQueryItem;

TEST(URLComponents, SplitsEveryPartAsWritten) {
    auto url = URLComponents::parse("https://ann:s%40cret@Example.COM:8443/a/b%20c?x=1&y#frag/?");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme, "https");
    EXPECT_EQ(url->user, "ann");
    EXPECT_EQ(url->password, "s%40cret");
    EXPECT_EQ(url->host, "Example.COM");
    EXPECT_EQ(url->port, 8443);
    EXPECT_EQ(url->path, "/a/b%20c");
    EXPECT_EQ(url->query, "x=1&y");
    EXPECT_EQ(url->fragment, "frag/?");
}

TEST(URLComponents, AbsentAndEmptyPartsDiffer) {
    auto bare = URLComponents::parse("https://example.com");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->path, "");
    EXPECT_FALSE(bare->query);
    EXPECT_FALSE(bare->fragment);
    EXPECT_FALSE(bare->user);
    EXPECT_FALSE(bare->port);

    auto marks = URLComponents::parse("https://@example.com/?#");
    ASSERT_TRUE(marks);
    EXPECT_EQ(marks->user, "");
    EXPECT_FALSE(marks->password);
    EXPECT_EQ(marks->query, "");
    EXPECT_EQ(marks->fragment, "");

    auto emptyPassword = URLComponents::parse("https://u:@example.com/");
    ASSERT_TRUE(emptyPassword);
    EXPECT_EQ(emptyPassword->password, "");

    auto file = URLComponents::parse("file:///etc/hosts");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->host, "");
    EXPECT_EQ(file->path, "/etc/hosts");
}

TEST(URLComponents, ReferencesWithoutSchemeOrAuthority) {
    auto mail = URLComponents::parse("mailto:someone@example.com?subject=Hi");
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->scheme, "mailto");
    EXPECT_FALSE(mail->host);
    EXPECT_EQ(mail->path, "someone@example.com");

    auto relative = URLComponents::parse("downloads/a:b");
    ASSERT_TRUE(relative);
    EXPECT_FALSE(relative->scheme);
    EXPECT_EQ(relative->path, "downloads/a:b");

    auto network = URLComponents::parse("//example.com/x");
    ASSERT_TRUE(network);
    EXPECT_FALSE(network->scheme);
    EXPECT_EQ(network->host, "example.com");

    auto ipv6 = URLComponents::parse("https://[2001:db8::1]:443/");
    ASSERT_TRUE(ipv6);
    EXPECT_EQ(ipv6->host, "[2001:db8::1]");
    EXPECT_EQ(ipv6->port, 443);
}

TEST(URLComponents, RejectsWhatAStrictParserMust) {
    const char* rejected[] = {
        "https://exa mple.com/",   // space in the host
        "https://example.com/a b", // space in the path
        " https://example.com/",   // leading space
        "https://example.com/\t",  // control characters
        "https://example.com/\n",
        "https://example.com/\x7f",
        "https://example.com/\xc3\xa9", // raw non-ASCII
        "https://example.com:-1/",      // bad ports
        "https://example.com:65536/",
        "https://example.com:99999999/",
        "https://example.com:0443/",
        "https://example.com:+443/",
        "https://example.com:/",
        "https://example.com:44 3/",
        "https://example.com:8080:80/",
        "https://a@b@example.com/", // "@" inside the user info
        "https://example.com\\@evil.com/",
        "https://example.com/%zz", // bad escapes
        "https://example.com/%4",
        "https://example.com/%",
        "https://example.com/<script>",
        "https://example.com/a\"b",
        "https://example.com/a|b",
        "https://example.com/{x}",
        "https://example.com/a^b",
        "https://example.com/a`b",
        "https://example.com/[x]", // brackets only around an IP literal
        "https://[not:an:address/",
        "https://[::1/",
        "https://[zz::1]/",
        "https://[::1]x/",
        "https://example.com/#a#b", // "#" inside the fragment
        "1http://example.com/",     // scheme must start with a letter
        "ht_tp://example.com/",
        "://example.com/",
        "a:b/c:d:e/f\x01",
    };
    for (const char* text : rejected)
        EXPECT_FALSE(URLComponents::parse(text)) << text;
    EXPECT_FALSE(URLComponents::parse(std::string_view("https://a.com/\0x", 16)));
}

TEST(URLComponents, PortBoundaries) {
    EXPECT_EQ(URLComponents::parse("https://h:0/")->port, 0);
    EXPECT_EQ(URLComponents::parse("https://h:65535/")->port, 65535);
    EXPECT_EQ(URLComponents::parse("https://h:443")->port, 443);
}

TEST(URLComponents, ParsedTextComposesBackExactly) {
    const char* texts[] = {
        "https://ann:pw@Example.COM:8443/a/b%20c?x=1&y#frag",
        "https://@h/?#",
        "file:///etc/hosts",
        "mailto:a@b.c?subject=Hi",
        "//h",
        "relative/path",
        "",
        "https://[::1]:80",
    };
    for (const char* text : texts) {
        auto url = URLComponents::parse(text);
        ASSERT_TRUE(url) << text;
        EXPECT_EQ(url->string(), text);
    }
}

TEST(URLComponents, PartsThatCannotFormAURLGiveNoText) {
    URLComponents noSlash;
    noSlash.scheme = "https";
    noSlash.host = "example.com";
    noSlash.path = "x";
    EXPECT_FALSE(noSlash.string());

    URLComponents userWithoutHost;
    userWithoutHost.scheme = "https";
    userWithoutHost.user = "u";
    EXPECT_FALSE(userWithoutHost.string());

    URLComponents spaceInHost;
    spaceInHost.scheme = "https";
    spaceInHost.host = "a b";
    EXPECT_FALSE(spaceInHost.string());

    URLComponents doubleSlashPath;
    doubleSlashPath.scheme = "x";
    doubleSlashPath.path = "//evil.com";
    EXPECT_FALSE(doubleSlashPath.string());

    URLComponents hostInQuery;
    hostInQuery.scheme = "https";
    hostInQuery.host = "a.com";
    hostInQuery.path = "/";
    hostInQuery.query = "x#y";
    EXPECT_FALSE(hostInQuery.string());
}

TEST(URLComponents, QueryItemsRoundTripAnyText) {
    const std::string body = "Pulsedeck 1.0\nLinux 12\n\n& = # + % ? \xe2\x80\x94 \xf0\x9f\x98\x80 "
                             "/?:@;,$!'()*";
    URLComponents mail;
    mail.scheme = "mailto";
    mail.setDecodedPath("feedback@example.com");
    mail.setQueryItems({{"subject", "Pulsedeck \xe2\x80\x94 Feedback"}, {"body", body}});
    auto text = mail.string();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->rfind("mailto:feedback@example.com?subject=Pulsedeck%20%E2%80%94%20Feedback&"
                          "body=",
                          0),
              0u)
        << *text;
    EXPECT_EQ(text->find(' '), std::string::npos);

    auto back = URLComponents::parse(*text);
    ASSERT_TRUE(back);
    auto items = back->queryItems();
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[0], (URLQueryItem{"subject", "Pulsedeck \xe2\x80\x94 Feedback"}));
    EXPECT_EQ((*items)[1], (URLQueryItem{"body", body}));
}

TEST(URLComponents, QueryItemsOfWrittenQueries) {
    auto items = URLComponents::parse("https://h/?a=1&b&c=&=d")->queryItems();
    ASSERT_TRUE(items);
    std::vector<URLQueryItem> expected{{"a", "1"}, {"b", std::nullopt}, {"c", ""}, {"", "d"}};
    EXPECT_EQ(*items, expected);
    EXPECT_FALSE(URLComponents::parse("https://h/")->queryItems());

    URLComponents emptyFirst;
    emptyFirst.setQueryItems({{"", std::nullopt}, {"?", std::nullopt}});
    EXPECT_EQ(emptyFirst.query, "&?");
    EXPECT_TRUE(URLComponents::parse("https://h/?")->queryItems()->empty());
}

TEST(URLComponents, PercentDecoding) {
    EXPECT_EQ(foundation::percentDecode("%41%e2%80%94b"), "A\xe2\x80\x94"
                                                          "b");
    EXPECT_FALSE(foundation::percentDecode("%4"));
    EXPECT_FALSE(foundation::percentDecode("%g0"));
    EXPECT_EQ(foundation::percentDecode(""), "");
}

// The fuzz seeds hold the same invariant the fuzz target checks: a parsed text composes back.
TEST(URLComponents, FuzzSeedsComposeBack) {
    int seeds = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(testsupport::fixturePath("fuzz/URLComponentsFuzz"))) {
        auto text = foundation::readTextFile(entry.path()).value();
        auto url = URLComponents::parse(text);
        ASSERT_TRUE(url) << entry.path();
        EXPECT_EQ(url->string(), text);
        ++seeds;
    }
    EXPECT_GT(seeds, 0);
}

} // namespace
