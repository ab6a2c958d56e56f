// The parts of a LoadURL request that need no server: URL splitting, the client's settings from
// the element's attributes, and the body's text.

#include "appengine/actions/LoadURLRequest.h"
#include "appengine/actions/BodyText.h"
#include "appengine/actions/LoadURLAction.h"
#include "appengine/skin/SkinParserTestSupport.h"
#include "core/text/NamedAttributes.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace Tovik::AppEngine::ModelActions {
namespace {

using Testing::CTextLog;

TEST(LoadURLRequest, SplitsUrlsIntoClientAddressAndPath) {
    struct Case {
        const char* text;
        const char* url;
        // Keeps the brackets of an IPv6 literal, and a port only where the text gave one.
        const char* address;
        const char* path;
        // The bare name or address: "[::1]" in the URL becomes "::1" here.
        const char* host;
        // Falls back to the scheme's default, 80 for http and 443 for https.
        int port;
    };
    const Case cases[] = {
        {"host/a?b#c", "http://host/a?b#c", "http://host", "/a?b", "host", 80},
        {"https://host:8443", "https://host:8443", "https://host:8443", "/", "host", 8443},
        {"http://[::1]:8080/x", "http://[::1]:8080/x", "http://[::1]:8080", "/x", "::1", 8080},
        {"http://[fe80::1]:8080/x", "http://[fe80::1]:8080/x", "http://[fe80::1]:8080", "/x",
         "fe80::1", 8080},
        {"https://[::ffff:127.0.0.1]/q?", "https://[::ffff:127.0.0.1]/q?",
         "https://[::ffff:127.0.0.1]", "/q?", "::ffff:127.0.0.1", 443},
    };
    for (const Case& c : cases) {
        CRequestUrl url;
        ASSERT_TRUE(ParseRequestUrl(c.text, url)) << c.text;
        EXPECT_EQ(url.url, c.url);
        EXPECT_EQ(url.clientAddress, c.address) << c.text;
        EXPECT_EQ(url.pathAndQuery, c.path) << c.text;
        EXPECT_EQ(url.host, c.host) << c.text;
        EXPECT_EQ(url.port, c.port) << c.text;
    }
    // No host, an unbalanced bracket, another scheme, a port out of range, too long.
    const std::string refusedUrls[] = {"http://[::1:8080/x",
                                       "http://::1]/x",
                                       "ftp://host/x",
                                       "http:///x",
                                       "http://host:99999/",
                                       "http://host:0/",
                                       "http://host/" + std::string(9000, 'a')};
    // The failure text is cut to 40 characters because the last URL runs to more than 9000.
    for (const std::string& refused : refusedUrls) {
        CRequestUrl url;
        EXPECT_FALSE(ParseRequestUrl(refused, url)) << refused.substr(0, 40);
    }
}

TEST(LoadURLRequest, RedirectLocationsResolveAgainstTheAnsweringUrl) {
    CRequestUrl from;
    ASSERT_TRUE(ParseRequestUrl("https://host:8443/dir/page?q=1", from));
    const std::pair<const char*, const char*> cases[] = {
        {"http://other/x", "http://other/x"},
        {"//other:81/y", "https://other:81/y"},
        {"/root?z", "https://host:8443/root?z"},
        {"next", "https://host:8443/dir/next"},
        {"../up", "https://host:8443/dir/../up"},
        {"/p?u=http://x", "https://host:8443/p?u=http://x"},
    };
    for (const auto& [location, expected] : cases) {
        CRequestUrl to;
        ASSERT_TRUE(ResolveRedirect(from, location, to)) << location;
        EXPECT_EQ(to.url, expected) << location;
    }
    CRequestUrl to;
    // An empty location is refused rather than resolved to the answering page, and a redirect
    // cannot lead to a scheme that ParseRequestUrl refuses.
    EXPECT_FALSE(ResolveRedirect(from, "", to));
    EXPECT_FALSE(ResolveRedirect(from, "ftp://elsewhere/", to));
}

TEST(LoadURLRequest, FactoryReadsFlagsAndTimeoutAndRefusesAMissingUrl) {
    CTextLog log;
    CLoadURLActionFactory factory;
    Containers::CNamedAttributes attributes;
    EXPECT_EQ(factory.CreateAction(attributes), nullptr);
    EXPECT_TRUE(log.messages.empty()); // no log yet
    factory.SetMessageLog(&log);
    // An attribute that is present but empty is refused like a missing one, this time with a log
    // to report to. The leading 0 is the message type that the download tests read as errors.
    attributes.SetAttribute("url_string_id", "");
    EXPECT_EQ(factory.CreateAction(attributes), nullptr);
    EXPECT_EQ(log.Take(), std::vector<std::string>{
                              "0:cannot create LoadURL action: url_string_id attribute is empty."});

    // With only the URL named, the defaults apply: 300 seconds, redirects followed, and a threaded
    // action, seen here by its completion event.
    attributes.SetAttribute("url_string_id", "url");
    std::unique_ptr<CLoadURLAction> plain(factory.DoCreateAction(attributes));
    EXPECT_EQ(plain->GetClientSettings().connectTimeoutSeconds, 300);
    EXPECT_TRUE(plain->GetClientSettings().followRedirects);
    EXPECT_NE(plain->GetCompletionEvent(), nullptr);

    attributes.SetAttribute("timeout_seconds", "2.9");
    attributes.SetAttribute("follow_redirects", "0");
    attributes.SetAttribute("threaded", "false");
    std::unique_ptr<CLoadURLAction> set(factory.DoCreateAction(attributes));
    // The connection and each wait for a byte are bounded by the timeout, the whole request by
    // ten of them.
    EXPECT_EQ(set->GetClientSettings().connectTimeoutSeconds, 2);
    // 2.9 seconds is truncated to 2 for the connection, which counts whole seconds, but kept as
    // 2900 ms for a read; ten times that gives the 29000 ms for the whole request.
    EXPECT_EQ(set->GetClientSettings().readTimeoutMilliseconds, 2900);
    EXPECT_EQ(set->GetClientSettings().totalTimeoutMilliseconds, 29000);
    EXPECT_FALSE(set->GetClientSettings().followRedirects);
    EXPECT_EQ(set->GetCompletionEvent(), nullptr);

    // Any other text is true.
    attributes.SetAttribute("threaded", "no");
    // A negative timeout becomes 0 for the connection instead of being passed on as a negative
    // number.
    attributes.SetAttribute("timeout_seconds", "-4");
    std::unique_ptr<CLoadURLAction> other(factory.DoCreateAction(attributes));
    EXPECT_NE(other->GetCompletionEvent(), nullptr);
    EXPECT_EQ(other->GetClientSettings().connectTimeoutSeconds, 0);

    // A skin's numbers that are no size or time keep the bounds: a request run within Execute
    // always ends, and a download's file always has a size bound.
    const struct {
        // One row feeds the same kind of text to both attributes. Only the last has a usable size:
        // 0.5 MB is half of 1048576, that is 524288 bytes or 1 << 19. The others, 0 among them,
        // fall back to the default size.
        const char* timeout;
        const char* megabytes;
        std::uint64_t maxFileBytes;
    } bounds[] = {
        {"nan", "nan", kDefaultMaxFileBytes}, {"inf", "inf", kDefaultMaxFileBytes},
        {"-inf", "-1", kDefaultMaxFileBytes}, {"1e300", "1e300", kDefaultMaxFileBytes},
        {"0", "0", kDefaultMaxFileBytes},     {"0.5", "0.5", std::uint64_t{1} << 19},
    };
    // Without a thread the request runs inside Execute, where one that never ended would hold up
    // the caller for good.
    attributes.SetAttribute("threaded", "false");
    for (const auto& bound : bounds) {
        SCOPED_TRACE(std::string(bound.timeout) + " s, " + bound.megabytes + " MB");
        attributes.SetAttribute("timeout_seconds", bound.timeout);
        attributes.SetAttribute("max_file_size_mb", bound.megabytes);
        std::unique_ptr<CLoadURLAction> action(factory.DoCreateAction(attributes));
        const CClientSettings client = action->GetClientSettings();
        // The total must be positive and at most a day, 86400000 ms, even for "inf" and "1e300".
        // The connection's whole seconds may be 0.
        EXPECT_GT(client.totalTimeoutMilliseconds, 0);
        EXPECT_LE(client.totalTimeoutMilliseconds, 24l * 3600 * 1000);
        EXPECT_GE(client.connectTimeoutSeconds, 0);
        EXPECT_EQ(client.maxFileBytes, bound.maxFileBytes);
    }
}

// Pieces stand for the chunks in which a body arrives. A sequence split between two of them must
// come out whole, so an unfinished one has to be held back until the next Append or Finish.
TEST(LoadURLRequest, BodyTextReplacesInvalidSequencesAcrossPieces) {
    struct Case {
        std::vector<std::string> pieces;
        std::string text;
    };
    const std::string e = "\xC3\xA9";        // é
    const std::string euro = "\xE2\x82\xAC"; // €
    const std::string bad = "\xEF\xBF\xBD";  // U+FFFD
    const Case cases[] = {
        {{"plain"}, "plain"},
        {{"a\xC3", "\xA9z"}, "a" + e + "z"},               // split inside a sequence
        {{"\xE2", "\x82", "\xAC"}, euro},                  // one byte at a time
        {{"ok \xFF\xFE end"}, "ok " + bad + bad + " end"}, // bytes that never lead
        {{"cut \xE2\x82"}, "cut " + bad},                  // the body ends inside one
        {{"x\xC3", "y"}, "x" + bad + "y"},                 // a lead without its follower
    };
    for (const Case& c : cases) {
        CBodyText text;
        for (const std::string& piece : c.pieces)
            text.Append(piece);
        // Finish settles a sequence that is still open. In "cut \xE2\x82" the two leftover bytes
        // become a single U+FFFD, whereas \xFF\xFE above gives two, one for each byte.
        text.Finish();
        EXPECT_EQ(text.GetText(), c.text);
    }
}

// The text is worth publishing again once it is twice as long as when last published, so a long
// body is published a few times rather than once per piece. Passing true waives the doubling, but
// not the need for something to publish.
TEST(LoadURLRequest, BodyTextIsRepublishedOnlyOnceDoubled) {
    CBodyText text;
    EXPECT_FALSE(text.IsWorthPublishing(true));
    text.Append(std::string(100, 'a'));
    EXPECT_TRUE(text.IsWorthPublishing(false));
    text.MarkPublished();
    // 199 bytes against the 100 published fall one short of double; the single byte appended below
    // makes 200 and tips it.
    text.Append(std::string(99, 'a'));
    EXPECT_FALSE(text.IsWorthPublishing(false));
    EXPECT_TRUE(text.IsWorthPublishing(true));
    text.Append("a");
    EXPECT_TRUE(text.IsWorthPublishing(false));
}

} // namespace
} // namespace Tovik::AppEngine::ModelActions
