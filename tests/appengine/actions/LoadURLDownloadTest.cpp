// A LoadURL download replaces the file at its path only once the body is written and flushed
// whole; however a request fails, the file that was there stays as it was and nothing is left
// beside it.

#include "LoadURLFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tovik::AppEngine::Testing {
namespace {

using Tovik::Testing::CRawServer;

std::string Answer(const std::string& body, std::size_t announced) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(announced) + "\r\n\r\n" + body;
}

// The names in a folder.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// Lowers the process's file size limit while it lives: a disk that takes that much of a file and
// no more, without filling one.
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit lowered = m_previous;
        lowered.rlim_cur = bytes;
        m_set = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~CFileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_previous); }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;
    bool IsSet() const { return m_set; }

private:
    rlimit m_previous{};
    bool m_set = false;
};

TEST(LoadURLDownload, AFailedRequestLeavesTheEarlierFileAsItWas) {
    constexpr std::size_t kLimit = 64 * 1024;
    const struct {
        const char* what;
        std::string body;
        std::size_t announced;
        const char* maxMegabytes;
        bool diskLimited;
        const char* reason; // in the logged error, when one is logged
    } cases[] = {
        {"a body the server cuts short", "first part", 1000, "1", false, nullptr},
        {"a body past the download's bound", std::string((3u << 20) / 2, 'b'), (3u << 20) / 2, "1",
         false, "reached its bound of 1048576 bytes"},
        {"a disk that takes a part of the body", std::string(4 * kLimit, 'd'), 4 * kLimit, "1024",
         true, "could not be written"},
        // The last bytes are still in the stream's buffer when the body has come: only flushing
        // them finds that the disk has no room.
        {"a disk that takes all but the last bytes", std::string(kLimit + 10, 'd'), kLimit + 10,
         "1024", true, "could not be written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRawServer server([&](const std::string&) { return Answer(c.body, c.announced); });
        CLoadURLFixture f(Overrides{{"max_file_size_mb", c.maxMegabytes}});
        const std::string folder = f.documents.Path("out");
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        const std::string file = folder + "/earlier.bin";
        f.documents.Write("out/earlier.bin", "earlier");
        {
            CFileSizeLimit limit(c.diskLimited ? kLimit : RLIM_INFINITY);
            ASSERT_TRUE(!c.diskLimited || limit.IsSet());
            f.String("file").SetValue(file.c_str());
            ASSERT_TRUE(f.Run(server.Url("/download")));
        }
        EXPECT_EQ(f.Value("status"), 1);
        EXPECT_EQ(ReadFile(file), "earlier");
        EXPECT_EQ(Names(folder), std::vector<std::string>{"earlier.bin"});
        EXPECT_EQ(f.begins, f.ends);
        if (c.reason) {
            const auto errors = MessagesOfType(f.log, 0);
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
            EXPECT_NE(errors[0].find(file), std::string::npos) << errors[0];
        }
    }
}

// Only a successful answer's body is a download: an error page (or a redirect that is not
// followed) leaves the earlier file as it was, with the status published and the reason logged.
TEST(LoadURLDownload, OnlyASuccessfulAnswerReplacesTheFile) {
    const struct {
        const char* statusLine;
        int status;
        bool replaces;
    } cases[] = {
        {"200 OK", 200, true},         {"203 Non-Authoritative Information", 203, true},
        {"404 Not Found", 404, false}, {"500 Internal Server Error", 500, false},
        {"302 Found", 302, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statusLine);
        const std::string page = "the page";
        CRawServer server([&](const std::string&) {
            return std::string("HTTP/1.1 ") + c.statusLine +
                   "\r\nContent-Length: " + std::to_string(page.size()) + "\r\n\r\n" + page;
        });
        CLoadURLFixture f(Overrides{{"follow_redirects", "0"}});
        const std::string folder = f.documents.Path("out");
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        const std::string file = f.documents.Write("out/earlier.bin", "earlier");
        f.String("file").SetValue(file.c_str());
        ASSERT_TRUE(f.Run(server.Url("/download")));
        EXPECT_EQ(f.Value("status"), c.status);
        EXPECT_EQ(f.Text("body"), page);
        EXPECT_EQ(ReadFile(file), c.replaces ? page : "earlier");
        EXPECT_EQ(Names(folder), std::vector<std::string>{"earlier.bin"});
        const auto errors = MessagesOfType(f.log, 0);
        if (c.replaces) {
            EXPECT_TRUE(errors.empty());
        } else {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find("answered " + std::to_string(c.status)), std::string::npos)
                << errors[0];
        }
    }
}

// A complete download takes the earlier file's place with that file's permissions, and through
// a link at the path: the link stays a link to the file that now holds the download.
TEST(LoadURLDownload, ACompleteDownloadReplacesTheFileThroughItsLink) {
    const std::string body = "new bytes";
    CRawServer server([&](const std::string&) { return Answer(body, body.size()); });
    CLoadURLFixture f;
    const std::string folder = f.documents.Path("out");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const std::string target = f.documents.Write("out/target.bin", "earlier");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    const std::string link = folder + "/link.bin";
    ASSERT_EQ(::symlink("target.bin", link.c_str()), 0);
    f.String("file").SetValue(link.c_str());
    ASSERT_TRUE(f.Run(server.Url("/download")));
    EXPECT_EQ(f.Value("status"), 200);
    EXPECT_EQ(ReadFile(target), body);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    auto names = Names(folder);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"link.bin", "target.bin"}));
}

} // namespace
} // namespace Tovik::AppEngine::Testing
