// The pending output file both ways: unnamed until Commit where the file system allows it, and
// the way taken where it does not (O_TMPFILE refused): a hidden name beside the path, renamed
// into place. Either way a committed file holds what was written with the mode of the file it
// replaces, and one that is not committed leaves the folder as it was. Files committed together
// lose no file when one of them fails.

#include "tovik-host/PendingFile.h"

#include "HostRun.h"

#include <gtest/gtest.h>

#include "tovik-host/HostError.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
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

// The files of one run go in place together: one that fails before any file replaced another
// leaves every file as it was (a new path that went in place goes again, a link stays a link to
// its older file); one that fails after that keeps what is in place. Either way the message
// names every file.
TEST_F(PendingFileTest, FilesCommittedTogetherLoseNoFileWhenOneFails) {
    const struct {
        const char* name;
        std::string state;
        std::function<void()> between; // what changes while the files are written
        std::string message;
        std::string output; // what the link's target holds after
        std::vector<std::string> listing;
    } cases[] = {
        {"the state file's folder goes: nothing replaced, nothing left",
         PathOf("gone/s.state"),
         [&] { fs::remove_all(m_folder / "gone"); },
         "state file " + PathOf("gone/s.state") +
             " cannot be put in place: No such file or directory; output " + PathOf("link.wav") +
             " was not written (the file there is kept as it was); preset file " +
             PathOf("new.preset") + " was not written",
         "old",
         {"link.wav", "old.state", "real.wav"}},
        {"the older state file becomes a folder: the output replaced its older file by then",
         PathOf("old.state"),
         [&] {
             fs::remove(PathOf("old.state"));
             fs::create_directories(m_folder / "old.state" / "held");
         },
         "state file " + PathOf("old.state") + " cannot be put in place: Is a directory; output " +
             PathOf("link.wav") + " was written over the file there; preset file " +
             PathOf("new.preset") + " was written",
         "new",
         {"gone", "link.wav", "new.preset", "old.state", "real.wav"}},
    };
    for (const CPendingFile::EWay way :
         {CPendingFile::EWay::kNamed, CPendingFile::EWay::kUnnamedWhereAllowed}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way == CPendingFile::EWay::kNamed ? "named: " : "unnamed: ") +
                         c.name);
            fs::remove_all(m_folder);
            fs::create_directories(m_folder / "gone");
            WriteText("real.wav", "old");
            fs::create_symlink(PathOf("real.wav"), PathOf("link.wav"));
            WriteText("old.state", "old");
            std::string message = "no failure";
            {
                CPendingFile output(PathOf("link.wav"), false, way);
                CPendingFile fresh(PathOf("new.preset"), false, way, "preset file");
                CPendingFile state(c.state, false, way, "state file");
                for (CPendingFile* file : {&output, &fresh, &state})
                    file->Write("new", 3);
                c.between();
                try {
                    CPendingFile::CommitTogether({&output, &fresh, &state});
                } catch (const Tovik::Host::CHostError& error) {
                    message = error.what();
                }
            }
            EXPECT_EQ(message, c.message);
            EXPECT_TRUE(fs::is_symlink(PathOf("link.wav")));
            EXPECT_EQ(Bytes(PathOf("real.wav")), c.output);
            EXPECT_EQ(Listing(), c.listing);
        }
    }
}

} // namespace
