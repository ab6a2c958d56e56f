// The pending output file both ways: unnamed until Commit where the file system allows it, and
// the way taken where it does not (O_TMPFILE refused): a hidden name beside the path, renamed
// into place. Either way a committed file holds what was written with the mode of the file it
// replaces, and one that is not committed leaves the folder as it was.

#include "tovik-host/PendingFile.h"

#include "HostRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace HostRun;
using Tovik::Host::CPendingFile;

// A folder of the test's own.
class PendingFileTest : public TovikHostTest {};

TEST_F(PendingFileTest, BothWaysPutTheFileInPlaceOnlyOnCommit) {
    struct SCase {
        CPendingFile::EWay way;
        bool replaces;
    } const cases[] = {
        {CPendingFile::EWay::kNamed, false},
        {CPendingFile::EWay::kNamed, true},
        {CPendingFile::EWay::kUnnamedWhereAllowed, false},
        {CPendingFile::EWay::kUnnamedWhereAllowed, true},
    };
    for (const SCase& c : cases) {
        const bool named = c.way == CPendingFile::EWay::kNamed;
        SCOPED_TRACE(std::string(named ? "named" : "unnamed") + (c.replaces ? ", replacing" : ""));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        const std::string out = PathOf("out.wav");
        if (c.replaces) {
            std::ofstream(out) << "old";
            fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write);
        }
        const std::vector<std::string> before = Listing();
        for (const bool commit : {false, true}) {
            {
                CPendingFile file(out, false, c.way);
                file.Write("new", 3);
                if (named) {
                    // Hidden beside the path, under the path's name.
                    EXPECT_EQ(fs::path(file.TemporaryPath()).parent_path(), m_folder);
                    EXPECT_EQ(
                        fs::path(file.TemporaryPath()).filename().string().rfind(".out.wav.", 0),
                        0u)
                        << file.TemporaryPath();
                    EXPECT_EQ(Listing().size(), before.size() + 1);
                } else {
                    EXPECT_EQ(Listing(), before);
                }
                if (commit)
                    file.Commit();
            }
            if (!commit) {
                EXPECT_EQ(Listing(), before);
                EXPECT_EQ(Bytes(out), c.replaces ? "old" : "");
                continue;
            }
            EXPECT_EQ(Listing(), std::vector<std::string>{"out.wav"});
            EXPECT_EQ(Bytes(out), "new");
            struct stat status {};
            ASSERT_EQ(stat(out.c_str(), &status), 0);
            if (c.replaces) {
                EXPECT_EQ(status.st_mode & 0777, 0600u);
            }
        }
    }
}

} // namespace
