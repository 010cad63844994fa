// The failures of the file system that a safe write must refuse cleanly or report: a new
// file's permissions that cannot be set, an owner that cannot be handed on, a folder that
// cannot be flushed. The system does not fail so on request; a child process runs the write
// with a seccomp filter that answers the chosen system calls with an error, as the kernel
// would on a file system that refuses them. A child in a user namespace of its own writes
// files whose owner or group that namespace does not map, as under Flatpak.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "pictures/safe_write.h"
#include "support/picture_fixtures.h"
#include "support/system_call_filter.h"

namespace {

namespace fs = std::filesystem;
using namespace syscalls;

constexpr char kNewContent[] = "the new content";

bool WriteNew(const std::string& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    const bool written = std::fputs(kNewContent, file) >= 0;
    return std::fclose(file) == 0 && written;
}

// What a write in the child came to.
struct Outcome {
    bool Filtered = false;  // false: the child could not be set up (no filter, no namespace); the case is skipped
    bool Written = false;
    bool Replaced = false;
    int FolderFlushes = 0;
    int FileFlushes = 0;
    std::string Error;
};

// WriteFileSafely(target) in a child under umask 022, after `prepare` (false: the system
// does not allow what it does, and the outcome says so).
Outcome WriteInChild(const std::string& target, const std::function<bool()>& prepare) {
    Outcome outcome;
    int ends[2];
    if (pipe(ends) != 0) return outcome;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        umask(022);
        if (!prepare()) _exit(77);
        std::string reason;
        bool replaced = false;
        const bool written = WriteFileSafely(target, WriteNew, reason, &replaced);
        const std::string report = std::to_string(written) + " " + std::to_string(replaced) + " " +
                                   std::to_string(FolderFlushes) + " " + std::to_string(FileFlushes) + " " + reason;
        const bool sent = write(ends[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
        _exit(sent ? 0 : 1);
    }
    close(ends[1]);
    std::string report;
    char buffer[512];
    for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) {
        report.append(buffer, static_cast<std::size_t>(got));
    }
    close(ends[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 77) {
        return outcome;
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
    int written = 0;
    int replaced = 0;
    int consumed = 0;
    if (std::sscanf(report.c_str(), "%d %d %d %d %n", &written, &replaced, &outcome.FolderFlushes,
                    &outcome.FileFlushes, &consumed) < 4) {
        ADD_FAILURE() << "the child's report: " << report;
        return outcome;
    }
    outcome.Filtered = true;
    outcome.Written = written != 0;
    outcome.Replaced = replaced != 0;
    outcome.Error = report.substr(static_cast<std::size_t>(consumed));
    return outcome;
}

// WriteFileSafely(target) in a child whose `calls` fail with `error`.
Outcome WriteFiltered(const std::string& target, Calls calls, int error) {
    return WriteInChild(target, [&] { return Filter(calls, error); });
}

bool WriteText(const char* path, const std::string& text) {
    std::ofstream file(path);
    return static_cast<bool>(file << text << std::flush);
}

// WriteFileSafely(target) in a child that has entered a user namespace of its own mapping the
// user to root and nothing else, as `unshare --user --map-root-user` does and Flatpak and
// rootless containers do alike: every other owner and group shows there as the overflow id,
// and no call can give a file that id.
Outcome WriteInUserNamespace(const std::string& target) {
    return WriteInChild(target, [] {
        const std::string uid = std::to_string(geteuid());
        const std::string gid = std::to_string(getegid());
        return unshare(CLONE_NEWUSER) == 0 && WriteText("/proc/self/setgroups", "deny") &&
               WriteText("/proc/self/uid_map", "0 " + uid + " 1") && WriteText("/proc/self/gid_map", "0 " + gid + " 1");
    });
}

class SafeWriteFailures : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kFiltersWork) GTEST_SKIP() << "the filters are written for x86-64";
    }
    std::string P(const std::string& name) const { return folder.Path(name); }
    void WriteOld(const std::string& path, mode_t mode) const {
        fixtures::WriteFile(path, fixtures::Bytes(kOld.begin(), kOld.end()));
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
    }
    static std::string Read(const std::string& path) {
        const fixtures::Bytes bytes = fixtures::ReadFile(path);
        return std::string(bytes.begin(), bytes.end());
    }
    static struct stat Stat(const std::string& path) {
        struct stat info {};
        EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
        return info;
    }
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.Folder())) names.insert(entry.path().filename());
        return names;
    }

    const std::string kOld = "the old content";
    fixtures::TempFolder folder;
};

// Permissions that cannot be set refuse the replacement: the old file stays whole, with its
// own permissions, and the temporary file goes. A new file under a usual umask needs no
// change of permissions at all, so it is written all the same.
TEST_F(SafeWriteFailures, PermissionsThatCannotBeKeptRefuseTheReplacement) {
    WriteOld(P("pic.png"), 0640);
    const ino_t inode = Stat(P("pic.png")).st_ino;
    const Outcome refused = WriteFiltered(P("pic.png"), Calls::Chmod, EPERM);
    if (!refused.Filtered) GTEST_SKIP() << "no seccomp filter can be installed here";
    EXPECT_FALSE(refused.Written);
    EXPECT_FALSE(refused.Replaced);
    EXPECT_EQ(refused.Error, "the new file cannot be given the old file's permissions (Operation not permitted)");
    EXPECT_EQ(Read(P("pic.png")), kOld);
    EXPECT_EQ(Stat(P("pic.png")).st_mode & 07777, 0640u);
    EXPECT_EQ(Stat(P("pic.png")).st_ino, inode);
    EXPECT_EQ(Names(), (std::set<std::string>{"pic.png"})) << "the temporary file is removed";

    const Outcome made = WriteFiltered(P("new.png"), Calls::Chmod, EPERM);
    EXPECT_TRUE(made.Written) << made.Error;
    EXPECT_EQ(Read(P("new.png")), kNewContent);
    EXPECT_EQ(Stat(P("new.png")).st_mode & 07777, 0644u) << "0666 less the umask 022";
}

// A file of another owner: where the system says the user may not give a file away (EPERM,
// as for anybody but the superuser), the old file is written in place and stays theirs; any
// other failure refuses the save, EINVAL too for an owner that is no overflow id (so one
// the user namespace maps). Only the superuser can make such a file.
TEST_F(SafeWriteFailures, AnOwnerThatCannotBeHandedOn) {
    if (geteuid() != 0) GTEST_SKIP() << "needs the superuser to give a file away";
    WriteOld(P("theirs.png"), 0646);
    ASSERT_EQ(chown(P("theirs.png").c_str(), 4321, 4322), 0);
    const ino_t inode = Stat(P("theirs.png")).st_ino;

    struct Refusal {
        int ChownError;
        const char* Reason;
    };
    for (const Refusal& r : {Refusal{EIO, "Input/output error"}, Refusal{EINVAL, "Invalid argument"}}) {
        SCOPED_TRACE(r.Reason);
        const Outcome refused = WriteFiltered(P("theirs.png"), Calls::Chown, r.ChownError);
        if (!refused.Filtered) GTEST_SKIP() << "no seccomp filter can be installed here";
        EXPECT_FALSE(refused.Written);
        EXPECT_EQ(refused.Error, std::string("the new file cannot be given the old file's owner (") + r.Reason + ")");
        EXPECT_EQ(Read(P("theirs.png")), kOld);
        EXPECT_EQ(Names(), (std::set<std::string>{"theirs.png"}));
    }

    const Outcome inPlace = WriteFiltered(P("theirs.png"), Calls::Chown, EPERM);
    EXPECT_TRUE(inPlace.Written) << inPlace.Error;
    EXPECT_TRUE(inPlace.Replaced);
    EXPECT_EQ(Read(P("theirs.png")), kNewContent);
    const struct stat after = Stat(P("theirs.png"));
    EXPECT_EQ(after.st_ino, inode) << "written in place";
    EXPECT_EQ(after.st_uid, 4321u);
    EXPECT_EQ(after.st_gid, 4322u);
    EXPECT_EQ(after.st_mode & 07777, 0646u);
    EXPECT_EQ(Names(), (std::set<std::string>{"theirs.png"})) << "neither the temporary file nor the backup stays";
}

// After the rename the folder is flushed once. When the disk fails that flush, the new
// content is in place and cannot be taken back: the write reports the failure and says the
// content is in place. A file system that keeps no folder to flush (EINVAL) is no failure.
TEST_F(SafeWriteFailures, TheFolderIsFlushedAfterTheRename) {
    struct Case {
        const char* Why;
        bool Exists;
        int FolderError;
        bool Written;
    };
    const Case cases[] = {
        {"a new file, the flush passing", false, 0, true},
        {"a replaced file, the flush passing", true, 0, true},
        {"a new file, the disk failing", false, EIO, false},
        {"a replaced file, the disk failing", true, EIO, false},
        {"a file system without folders to flush", true, EINVAL, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        fs::remove(P("pic.png"));
        if (c.Exists) WriteOld(P("pic.png"), 0600);
        const Outcome outcome = WriteFiltered(P("pic.png"), Calls::Fsync, c.FolderError);
        if (!outcome.Filtered) GTEST_SKIP() << "no seccomp filter can be installed here";
        EXPECT_EQ(outcome.Written, c.Written) << outcome.Error;
        EXPECT_TRUE(outcome.Replaced) << "the new content is in place either way";
        EXPECT_EQ(outcome.FolderFlushes, 1);
        EXPECT_GE(outcome.FileFlushes, 1) << "the content is flushed before the rename";
        if (!c.Written) {
            EXPECT_EQ(outcome.Error, "the folder " + folder.Folder().string() +
                                         " could not be flushed to the disk (Input/output error), so a power cut "
                                         "may still undo the save");
        }
        EXPECT_EQ(Read(P("pic.png")), kNewContent);
        EXPECT_EQ(Names(), (std::set<std::string>{"pic.png"}));
    }
}

// The in-place copy writes over the only copy of the old content but for its backup, so
// the backup, and the folder entry that names it, are on the disk before the target's first
// byte is written: a folder whose flush fails at that point refuses the save with the target
// untouched and the backup gone. A file with a second hard link goes that way.
TEST_F(SafeWriteFailures, TheBackupIsOnTheDiskBeforeTheFileIsWrittenOver) {
    struct Case {
        const char* Why;
        int FolderError;
        bool Written;
    };
    const Case cases[] = {
        {"the flush passing", 0, true},
        {"the disk failing", EIO, false},
        {"a file system without folders to flush", EINVAL, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        fs::remove(P("pic.png"));
        fs::remove(P("link.png"));
        WriteOld(P("pic.png"), 0640);
        ASSERT_EQ(link(P("pic.png").c_str(), P("link.png").c_str()), 0);
        const ino_t inode = Stat(P("pic.png")).st_ino;

        const Outcome outcome = WriteFiltered(P("pic.png"), Calls::Fsync, c.FolderError);
        if (!outcome.Filtered) GTEST_SKIP() << "no seccomp filter can be installed here";
        EXPECT_EQ(outcome.Written, c.Written) << outcome.Error;
        EXPECT_EQ(outcome.Replaced, c.Written);
        EXPECT_EQ(outcome.FolderFlushes, 1) << "once, after the backup";
        EXPECT_EQ(Stat(P("pic.png")).st_ino, inode) << "written in place";
        if (c.Written) {
            EXPECT_EQ(outcome.FileFlushes, 3) << "the temporary file, the backup and the target";
            EXPECT_EQ(Read(P("link.png")), kNewContent);
        } else {
            EXPECT_EQ(outcome.FileFlushes, 2) << "the temporary file and the backup, never the target";
            EXPECT_EQ(outcome.Error, "no backup of the old content could be made: the folder " +
                                         folder.Folder().string() +
                                         " could not be flushed to the disk (Input/output error)");
            EXPECT_EQ(Read(P("pic.png")), kOld);
            EXPECT_EQ(Stat(P("pic.png")).st_mode & 07777, 0640u);
        }
        EXPECT_EQ(Names(), (std::set<std::string>{"link.png", "pic.png"})) << "no temporary file or backup stays";
    }
}

// In a user namespace that maps the user alone (Flatpak, rootless containers), a file of
// another owner or group shows the overflow id, which the new file cannot be given (EINVAL):
// the file is written in place and, seen from outside, keeps its owner, group and mode. The
// superuser outside makes the files; 12345 and 12346 are ids the namespace does not map.
TEST(SafeWriteInUserNamespace, AnOwnerOrGroupTheNamespaceDoesNotMapIsKept) {
    if (geteuid() != 0) GTEST_SKIP() << "needs the superuser to make files of owners the namespace does not map";
    const std::string kOld = "the old content";
    fixtures::TempFolder folder;
    struct Case {
        const char* Why;
        uid_t Owner;
        gid_t Group;
        mode_t Mode;  // with the write bit of the class the user falls in inside
    };
    const Case cases[] = {
        {"the owner not mapped", 12345, getegid(), 0664},
        {"the group alone not mapped", geteuid(), 12345, 0640},
        {"neither mapped", 12345, 12346, 0646},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        const std::string path = folder.Path("pic.png");
        fixtures::WriteFile(path, fixtures::Bytes(kOld.begin(), kOld.end()));
        ASSERT_EQ(chown(path.c_str(), c.Owner, c.Group), 0);
        ASSERT_EQ(chmod(path.c_str(), c.Mode), 0);
        struct stat before {};
        ASSERT_EQ(stat(path.c_str(), &before), 0);

        const Outcome outcome = WriteInUserNamespace(path);
        if (!outcome.Filtered) GTEST_SKIP() << "the system allows no user namespace here";
        EXPECT_TRUE(outcome.Written) << outcome.Error;
        EXPECT_TRUE(outcome.Replaced);
        const fixtures::Bytes content = fixtures::ReadFile(path);
        EXPECT_EQ(std::string(content.begin(), content.end()), kNewContent);
        struct stat after {};
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_uid, c.Owner);
        EXPECT_EQ(after.st_gid, c.Group);
        EXPECT_EQ(after.st_mode & 07777, c.Mode);
        EXPECT_EQ(after.st_ino, before.st_ino) << "written in place";
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.Folder())) names.insert(entry.path().filename());
        EXPECT_EQ(names, (std::set<std::string>{"pic.png"})) << "no temporary file or backup stays";
        fs::remove(path);
    }
}

}  // namespace
