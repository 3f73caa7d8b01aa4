/*
 * Takes, refuses and releases the one-copy lock, then checks the directory it is kept in. The lock
 * tests call acquireIn on a directory of their own and read the Result; the lock lasts as long as
 * the TInstanceLock that took it. The directory tests call privateDirectory and lockDirectory,
 * where a refusal shows as an empty path with a text in error.
 */
#include "app/instancelock.h"

#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Result = TInstanceLock::Result;

// lstat looks at a link itself and not at its target. The mask drops the file type, so a regular
// file's 0100600 comes back as 0600.
mode_t modeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(InstanceLock, OneHolderAtATime)
{
    TableDir dir(false);
    const std::string file = dir.dir + "/" + TInstanceLock::fileName;
    {
        TInstanceLock first;
        ASSERT_EQ(first.acquireIn(dir.dir), Result::acquired);
        EXPECT_EQ(modeOf(file), 0600u);
        // The second lock is asked for in the same process, so the lock must also keep two objects
        // of one process apart; a classic fcntl record lock belongs to the process and would let
        // both in.
        TInstanceLock second;
        EXPECT_EQ(second.acquireIn(dir.dir), Result::heldByAnother);
    }
    // Both locks above went out of scope with their block, which frees the file for a new holder.
    TInstanceLock again;
    EXPECT_EQ(again.acquireIn(dir.dir), Result::acquired);
}

TEST(InstanceLock, LinkInPlaceOfTheFileIsNotFollowed)
{
    TableDir dir(false);
    const std::string target = dir.dir + "/elsewhere";
    // The link's target does not exist. An open that followed the link and created the file would
    // make "elsewhere", which the last check would find.
    ASSERT_EQ(symlink(target.c_str(), (dir.dir + "/" + TInstanceLock::fileName).c_str()), 0);
    TInstanceLock lock;
    EXPECT_EQ(lock.acquireIn(dir.dir), Result::unavailable);
    EXPECT_FALSE(lock.error().empty());
    EXPECT_FALSE(fs::exists(target));
}

TEST(InstanceLock, PrivateDirectoryIsMadeAndChecked)
{
    TableDir root(false);
    const std::string expected = root.dir + "/ringlore-" + std::to_string(getuid());
    std::string error;
    EXPECT_EQ(TInstanceLock::privateDirectory(root.dir, error), expected);
    EXPECT_EQ(modeOf(expected), 0700u);

    // Ours but open to others: made private.
    ASSERT_EQ(chmod(expected.c_str(), 0777), 0);
    EXPECT_EQ(TInstanceLock::privateDirectory(root.dir, error), expected);
    EXPECT_EQ(modeOf(expected), 0700u);

    // A link in its place, to a directory or a file: refused.
    fs::remove(expected);
    ASSERT_EQ(mkdir((root.dir + "/real").c_str(), 0700), 0);
    ASSERT_EQ(symlink((root.dir + "/real").c_str(), expected.c_str()), 0);
    error.clear();
    EXPECT_EQ(TInstanceLock::privateDirectory(root.dir, error), "");
    EXPECT_FALSE(error.empty());
    fs::remove(expected);
    { std::ofstream(expected) << "x"; }
    error.clear();
    EXPECT_EQ(TInstanceLock::privateDirectory(root.dir, error), "");
    EXPECT_FALSE(error.empty());
}

TEST(InstanceLock, RuntimeDirectoryComesFirst)
{
    TableDir dir(false);
    const char* saved = getenv("XDG_RUNTIME_DIR");
    const std::string old = saved ? saved : "";
    setenv("XDG_RUNTIME_DIR", dir.dir.c_str(), 1);
    std::string error;
    EXPECT_EQ(TInstanceLock::lockDirectory(error), dir.dir);
    // A relative runtime directory is passed over, and the private directory under /tmp, named by
    // the user's number, is used instead.
    setenv("XDG_RUNTIME_DIR", "relative/dir", 1);
    EXPECT_EQ(TInstanceLock::lockDirectory(error), "/tmp/ringlore-" + std::to_string(getuid()));
    if (saved)
        setenv("XDG_RUNTIME_DIR", old.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
