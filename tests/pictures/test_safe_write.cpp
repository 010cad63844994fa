// The failures of the file system that a safe write must refuse cleanly or report: a new
// file's permissions that cannot be set, an owner that cannot be handed on, a folder that
// cannot be flushed. The system does not fail so on request; a child process runs the write
// with a seccomp filter that answers the chosen system calls with an error, as the kernel
// would on a file system that refuses them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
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

// What a write in the filtered child came to.
struct Outcome {
    bool Filtered = false;  // false: the system takes no filter; the case is skipped
    bool Written = false;
    bool Replaced = false;
    int FolderFlushes = 0;
    int FileFlushes = 0;
    std::string Error;
};

// WriteFileSafely(target) in a child under umask 022 whose `calls` fail with `error`.
Outcome WriteFiltered(const std::string& target, Calls calls, int error) {
    Outcome outcome;
    int ends[2];
    if (pipe(ends) != 0) return outcome;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        umask(022);
        if (!Filter(calls, error)) _exit(77);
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
// other failure refuses the save. Only the superuser can make such a file.
TEST_F(SafeWriteFailures, AnOwnerThatCannotBeHandedOn) {
    if (geteuid() != 0) GTEST_SKIP() << "needs the superuser to give a file away";
    WriteOld(P("theirs.png"), 0646);
    ASSERT_EQ(chown(P("theirs.png").c_str(), 4321, 4322), 0);
    const ino_t inode = Stat(P("theirs.png")).st_ino;

    const Outcome refused = WriteFiltered(P("theirs.png"), Calls::Chown, EIO);
    if (!refused.Filtered) GTEST_SKIP() << "no seccomp filter can be installed here";
    EXPECT_FALSE(refused.Written);
    EXPECT_EQ(refused.Error, "the new file cannot be given the old file's owner (Input/output error)");
    EXPECT_EQ(Read(P("theirs.png")), kOld);
    EXPECT_EQ(Names(), (std::set<std::string>{"theirs.png"}));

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

}  // namespace
