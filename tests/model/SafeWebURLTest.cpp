#include "model/SafeWebURL.h"

#include <gtest/gtest.h>

namespace pulsedeck {
namespace {

TEST(SafeWebURL, AcceptsPublicHttpsAddresses) {
    EXPECT_EQ(safeWebURL("https://example.com/privacy"), "https://example.com/privacy");
    EXPECT_EQ(safeWebURL("https://downloads.example.org/a%20b.zip?v=2#top"),
              "https://downloads.example.org/a%20b.zip?v=2#top");
    EXPECT_EQ(safeWebURL("https://example.com:443/"), "https://example.com:443/");
    EXPECT_EQ(safeWebURL("https://EXAMPLE.com"), "https://EXAMPLE.com");
    EXPECT_EQ(safeWebURL("https://10.example.com"), "https://10.example.com");
}

TEST(SafeWebURL, RefusesEmptyUnparsableAndOtherSchemes) {
    EXPECT_EQ(safeWebURL(""), std::nullopt);
    EXPECT_EQ(safeWebURL("https://exa mple.com"), std::nullopt);
    EXPECT_EQ(safeWebURL("http://example.com"), std::nullopt);
    EXPECT_EQ(safeWebURL("HTTPS://example.com"), std::nullopt);
    EXPECT_EQ(safeWebURL("file:///etc/passwd"), std::nullopt);
    EXPECT_EQ(safeWebURL("example.com/privacy"), std::nullopt);
}

TEST(SafeWebURL, RefusesHostsWithoutADotOrALetter) {
    EXPECT_EQ(safeWebURL("https:///privacy"), std::nullopt);
    EXPECT_EQ(safeWebURL("https://localhost/"), std::nullopt);
    EXPECT_EQ(safeWebURL("https://192.168.1.10/"), std::nullopt);
    EXPECT_EQ(safeWebURL("https://[::1]/"), std::nullopt);
}

TEST(SafeWebURL, RefusesLocalNamesInAnyCaseAndWithTrailingDots) {
    EXPECT_EQ(safeWebURL("https://printer.local/"), std::nullopt);
    EXPECT_EQ(safeWebURL("https://printer.LOCAL/"), std::nullopt);
    EXPECT_EQ(safeWebURL("https://printer.local./"), std::nullopt);
    EXPECT_EQ(safeWebURL("https://printer.Local../"), std::nullopt);
    // With its trailing dot dropped, "localhost." has no dot left.
    EXPECT_EQ(safeWebURL("https://localhost./"), std::nullopt);
    EXPECT_EQ(safeWebURL("https://example.com./"), "https://example.com./");
    EXPECT_EQ(safeWebURL("https://local.example.com/"), "https://local.example.com/");
}

TEST(SafeWebURL, RefusesHostsThatBrowsersReadDifferently) {
    EXPECT_EQ(safeWebURL("https://printer.loc%61l/"), std::nullopt);
    EXPECT_EQ(safeWebURL("https://[::ffff:127.0.0.1]/"), std::nullopt);
    EXPECT_EQ(safeWebURL("https://a.0x7f/"), std::nullopt);
    EXPECT_EQ(safeWebURL("https://x.127.0.0.1/"), std::nullopt);
    EXPECT_EQ(safeWebURL("https://exa!mple.com/"), std::nullopt);
}

TEST(SafeWebURL, RefusesCredentialsAndOtherPorts) {
    EXPECT_EQ(safeWebURL("https://user@example.com/"), std::nullopt);
    EXPECT_EQ(safeWebURL("https://user:secret@example.com/"), std::nullopt);
    EXPECT_EQ(safeWebURL("https://:secret@example.com/"), std::nullopt);
    EXPECT_EQ(safeWebURL("https://@example.com/"), std::nullopt);
    EXPECT_EQ(safeWebURL("https://example.com:8443/"), std::nullopt);
    EXPECT_EQ(safeWebURL("https://example.com:80/"), std::nullopt);
}

TEST(SafeWebURL, ProductPagesPassTheCheck) {
    auto privacy = productPageURL("/privacy");
    ASSERT_TRUE(privacy);
    EXPECT_EQ(*privacy, std::string(productWebsite) + "/privacy");
    EXPECT_TRUE(productPageURL("/sensors"));
}

} // namespace
} // namespace pulsedeck
