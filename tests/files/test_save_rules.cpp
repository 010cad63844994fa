// Both save commands keep the file system's rules: read-only files and folders, hard
// links, symbolic links (dangling ones included) and an owner of the file. The checks are
// the program's own, so these tests mean the same run by the superuser.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "files/files_fixture.h"
#include "pictures/safe_write.h"
#include "support/system_call_filter.h"

namespace {

namespace fs = std::filesystem;

// What the converted picture looks like in a PNG file written by the program.
fixtures::Bytes PngOf(const Picture& picture) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(EncodePicture(picture, ImageFormatPng, bytes, error)) << error;
    return bytes;
}

struct stat Stat(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info;
}

mode_t Mode(const std::string& path) { return Stat(path).st_mode & 07777; }

// In-place copies that break off: the next `BreakingCopies` copies into a target stop with an
// input/output error once `BreakAfter` bytes are written. A copy starts at the file's first
// byte, so a write at offset 0 begins the next one.
int BreakingCopies = 0;
std::int64_t BreakAfter = 0;
std::int64_t CopyLimit = -1;  // of the copy under way; -1: none

bool BreakingWriter(int fd, const char* data, std::size_t size) {
    if (lseek(fd, 0, SEEK_CUR) == 0) {
        CopyLimit = -1;
        if (BreakingCopies > 0) {
            --BreakingCopies;
            CopyLimit = BreakAfter;
        }
    }
    const std::int64_t written = lseek(fd, 0, SEEK_CUR);
    std::size_t allowed = size;
    if (CopyLimit >= 0) allowed = static_cast<std::size_t>(std::max<std::int64_t>(0, std::min<std::int64_t>(
                                        static_cast<std::int64_t>(size), CopyLimit - written)));
    while (allowed > 0) {
        const ssize_t n = write(fd, data, allowed);
        if (n < 0) return false;
        data += n;
        allowed -= static_cast<std::size_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    if (size > 0) {
        errno = EIO;
        return false;
    }
    return true;
}

void FailInPlaceCopies(int failures, std::int64_t afterBytes) {
    BreakingCopies = failures;
    BreakAfter = afterBytes;
    UseInPlaceWriter(failures > 0 ? BreakingWriter : nullptr);
}

// A save through either command, the question answered Yes when it comes.
enum class Command { Picture, Palette };

class SaveRules : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        WritePicture(P("source.png"), fixtures::SmoothPicture(40, 30));
        LoadImage(P("source.png"));
        ASSERT_EQ(State.ImageLoaded, 1);
        converted = fixtures::NoisyPicture(21, 13, 7);
        PretendConverted(converted);
        State.PaletteCount = 2;
        State.PaletteTable[1] = {0, 1, 2, 3};
        State.PaletteTable[2] = {0, 250, 251, 252};
        RunPasses();
        driver::ClearShownDialogs();
    }
    void TearDown() override {
        FailInPlaceCopies(0, 0);
        // A folder made read-only by a test is opened again, so that it can be removed.
        for (const auto& entry : fs::recursive_directory_iterator(folder.Folder())) {
            if (fs::is_directory(entry.symlink_status())) chmod(entry.path().c_str(), 0755);
        }
        FilesTest::TearDown();
    }

    void Save(Command command, const std::string& path) {
        if (command == Command::Picture) {
            SaveImage(path, 0, {true});
        } else {
            SavePalette(path, {true});
        }
    }
    static std::string Written(Command command) {
        return command == Command::Picture ? "" : "2\r\n\r\n1\r\n2\r\n3\r\n\r\n250\r\n251\r\n252\r\n\r\n";
    }
    // What a successful save of `command` leaves in the file.
    std::string Expected(Command command) const {
        if (command == Command::Palette) return Written(command);
        const fixtures::Bytes png = PngOf(converted);
        return std::string(png.begin(), png.end());
    }

    std::set<std::string> Names(const std::string& sub = "") const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.Folder() / sub)) names.insert(entry.path().filename());
        return names;
    }
    // The single notice of the last command: names what it must name.
    static void ExpectOneNotice(const std::vector<std::string>& mustSay) {
        const auto notices = Notices();
        ASSERT_EQ(notices.size(), 1u);
        for (const std::string& text : mustSay) {
            EXPECT_NE(notices[0].Text.find(text), std::string::npos) << "'" << text << "' in: " << notices[0].Text;
        }
    }

    Picture converted;
};

constexpr Command kBoth[] = {Command::Picture, Command::Palette};
const char* NameOf(Command c) { return c == Command::Picture ? "picture" : "palette"; }
const char* FileOf(Command c) { return c == Command::Picture ? "pic.png" : "pal.txt"; }

TEST_F(SaveRules, AFileWithoutTheWriteBitIsNotReplaced) {
    struct Case {
        mode_t Mode;
        bool Writable;
        const char* Why;
    };
    const Case cases[] = {
        {0444, false, "read-only for everyone"},
        {0400, false, "read-only for its owner"},
        {0466, false, "the owner's bit decides for the owner, whatever group and others may do"},
        {0644, true, "the owner may write"},
        {0600, true, "the owner alone may write"},
    };
    for (Command command : kBoth) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(NameOf(command)) + ", " + c.Why);
            const std::string path = P(FileOf(command));
            WriteText(path, "old");
            ASSERT_EQ(chmod(path.c_str(), c.Mode), 0);
            driver::ClearShownDialogs();
            Save(command, path);
            EXPECT_EQ(Questions().size(), 1u) << "the question comes first";
            if (c.Writable) {
                EXPECT_TRUE(Notices().empty());
                EXPECT_EQ(ReadText(path), Expected(command));
            } else {
                ExpectOneNotice({path, "read-only"});
                EXPECT_EQ(ReadText(path), "old");
            }
            EXPECT_EQ(Mode(path), c.Mode) << "the permissions stay";
            EXPECT_EQ(Names(), (std::set<std::string>{"source.png", FileOf(command)})) << "no file is left over";
            fs::remove(path);
        }
    }
}

TEST_F(SaveRules, AReadOnlyFolderIsNamedAsTheReason) {
    fs::create_directory(P("shelf"));
    for (Command command : kBoth) {
        SCOPED_TRACE(NameOf(command));
        const std::string existing = P(std::string("shelf/") + FileOf(command));
        WriteText(existing, "old");
        ASSERT_EQ(chmod(existing.c_str(), 0644), 0) << "the file itself is writable";
        ASSERT_EQ(chmod(P("shelf").c_str(), 0555), 0);

        driver::ClearShownDialogs();
        Save(command, existing);
        ExpectOneNotice({existing, "the folder " + P("shelf") + " is read-only"});
        EXPECT_EQ(ReadText(existing), "old");

        driver::ClearShownDialogs();
        Save(command, P("shelf/new"));  // a new file cannot be made there either
        ExpectOneNotice({P("shelf/new"), "the folder " + P("shelf") + " is read-only"});
        EXPECT_EQ(Names("shelf"), (std::set<std::string>{FileOf(command)}));

        ASSERT_EQ(chmod(P("shelf").c_str(), 0755), 0);
        fs::remove(existing);
    }
}

TEST_F(SaveRules, EveryHardLinkSeesTheNewContent) {
    for (Command command : kBoth) {
        SCOPED_TRACE(NameOf(command));
        const std::string path = P(FileOf(command));
        WriteText(path, "old content that is longer than the palette file, so the copy must cut it to length: "
                        + std::string(300, 'x'));
        ASSERT_EQ(chmod(path.c_str(), 0640), 0);
        fs::create_directory(P("other"));
        fs::create_hard_link(path, P("other/second"));
        fs::create_hard_link(path, P("third"));
        const ino_t inode = Stat(path).st_ino;

        driver::ClearShownDialogs();
        Save(command, path);
        EXPECT_TRUE(Notices().empty());
        for (const std::string& name : {path, P("other/second"), P("third")}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(ReadText(name), Expected(command));
            EXPECT_EQ(Stat(name).st_ino, inode) << "still the same file";
            EXPECT_EQ(Stat(name).st_nlink, 3u);
            EXPECT_EQ(Mode(name), 0640u);
        }
        EXPECT_EQ(Names(), (std::set<std::string>{"source.png", FileOf(command), "other", "third"}))
            << "neither the temporary file nor the backup is left";
        fs::remove_all(P("other"));
        fs::remove(P("third"));
        fs::remove(path);
    }
}

TEST_F(SaveRules, ADanglingLinkGetsItsTargetCreated) {
    fs::create_directory(P("real"));
    struct Case {
        const char* Why;
        std::string Link;
        std::string LinkTo;  // as stored in the link
        std::string Created;
    };
    const Case cases[] = {
        {"absolute", "abs.png", P("real/abs-target.png"), P("real/abs-target.png")},
        {"relative to the link's folder", "rel.png", "real/rel-target.png", P("real/rel-target.png")},
        {"a chain of two links", "chain.png", "abs.png", P("real/abs-target.png")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        fs::remove(P("real/abs-target.png"));
        fs::create_symlink(c.LinkTo, P(c.Link));
        driver::ClearShownDialogs();
        SaveImage(P(c.Link), 0);
        EXPECT_TRUE(Questions().empty()) << "nothing exists yet";
        EXPECT_TRUE(Notices().empty());
        EXPECT_TRUE(fs::is_symlink(P(c.Link))) << "the link stays a link";
        EXPECT_EQ(fs::read_symlink(P(c.Link)).string(), c.LinkTo);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.Created)));
        EXPECT_EQ(fixtures::ReadFile(c.Created), PngOf(converted));
        EXPECT_EQ(Mode(c.Created), 0644u);
    }

    // The palette file the same way.
    fs::create_symlink("real/pal-target.txt", P("pal.txt"));
    SavePalette(P("pal.txt"));
    EXPECT_TRUE(fs::is_symlink(P("pal.txt")));
    EXPECT_EQ(ReadText(P("real/pal-target.txt")), Written(Command::Palette));
}

TEST_F(SaveRules, ALinkThatLeadsNowhereWritableIsRefusedAndKept) {
    fs::create_symlink(P("gone/pic.png"), P("to-missing-folder.png"));
    fs::create_symlink("loop-b.png", P("loop-a.png"));
    fs::create_symlink("loop-a.png", P("loop-b.png"));
    fs::create_directory(P("locked"));
    WriteText(P("locked/pic.png"), "old");
    fs::create_symlink(P("locked/pic.png"), P("to-locked.png"));
    ASSERT_EQ(chmod(P("locked").c_str(), 0555), 0);
    WriteText(P("fixed.png"), "old");
    ASSERT_EQ(chmod(P("fixed.png").c_str(), 0444), 0);
    fs::create_symlink("fixed.png", P("to-read-only.png"));
    struct Case {
        const char* Link;
        bool Exists;  // the question comes only for a file that exists
        std::vector<std::string> MustSay;
    };
    const Case cases[] = {
        {"to-missing-folder.png", false, {"the folder does not exist", P("gone/pic.png")}},
        {"loop-a.png", false, {"too many symbolic links"}},
        {"to-locked.png", true, {"the folder " + P("locked") + " is read-only"}},
        {"to-read-only.png", true, {"read-only", P("fixed.png")}},
    };
    const auto before = Names();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Link);
        driver::ClearShownDialogs();
        if (c.Exists) {
            SaveImage(P(c.Link), 0, {true});
        } else {
            SaveImage(P(c.Link), 0);
        }
        EXPECT_EQ(Questions().size(), c.Exists ? 1u : 0u);
        std::vector<std::string> mustSay = c.MustSay;
        mustSay.push_back(P(c.Link));
        ExpectOneNotice(mustSay);
        EXPECT_TRUE(fs::is_symlink(P(c.Link)));
    }
    EXPECT_EQ(Names(), before);
    EXPECT_EQ(ReadText(P("locked/pic.png")), "old");
    EXPECT_EQ(ReadText(P("fixed.png")), "old");
}

// A copy into a file with several links that breaks off midway: the backup made before
// goes back in, or, when that fails too, stays and is named.
TEST_F(SaveRules, AnInPlaceCopyThatBreaksOffLosesNothing) {
    const std::string old = "old picture bytes " + std::string(200, 'o');
    WriteText(P("pic.png"), old);
    fs::create_hard_link(P("pic.png"), P("twin.png"));

    FailInPlaceCopies(1, 50);
    SaveImage(P("pic.png"), 0, {true});
    ExpectOneNotice({P("pic.png"), "Input/output error", "the old content was written back"});
    EXPECT_EQ(ReadText(P("pic.png")), old);
    EXPECT_EQ(ReadText(P("twin.png")), old);
    EXPECT_EQ(Names(), (std::set<std::string>{"source.png", "pic.png", "twin.png"}));

    driver::ClearShownDialogs();
    FailInPlaceCopies(2, 50);
    SaveImage(P("pic.png"), 0, {true});
    ExpectOneNotice({P("pic.png"), "could not be written back", "is kept in " + P(".mosswick-backup-")});
    std::set<std::string> names = Names();
    ASSERT_EQ(names.size(), 4u);
    names.erase("source.png");
    names.erase("pic.png");
    names.erase("twin.png");
    ASSERT_EQ(names.size(), 1u);
    const std::string backup = *names.begin();
    EXPECT_EQ(backup.rfind(".mosswick-backup-", 0), 0u) << backup;
    EXPECT_EQ(ReadText(P(backup)), old) << "the old content is restorable";
    EXPECT_NE(Notices()[0].Text.find(P(backup)), std::string::npos);
    EXPECT_EQ(Stat(P("pic.png")).st_nlink, 2u);
}

// The umask for the life of the guard: the process's, so it is set and given back here (the
// test programs run apart, one process each).
class UmaskFor {
public:
    explicit UmaskFor(mode_t mask) : before_(umask(mask)) {}
    ~UmaskFor() { umask(before_); }
    UmaskFor(const UmaskFor&) = delete;
    UmaskFor& operator=(const UmaskFor&) = delete;

private:
    mode_t before_;
};

// A new file gets what the umask leaves of 0666, as from any other program; a file that is
// replaced keeps its own permissions, whatever the umask.
TEST_F(SaveRules, ANewFileFollowsTheUmaskAndAReplacedOneKeepsItsMode) {
    struct Case {
        mode_t Umask;
        mode_t NewMode;
    };
    // The last umask leaves the owner only reading: the file is written all the same and ends
    // read-only.
    const Case cases[] = {{077, 0600}, {022, 0644}, {027, 0640}, {002, 0664}, {0277, 0400}};
    for (Command command : kBoth) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(NameOf(command)) + ", umask 0" + std::to_string(c.Umask));
            const UmaskFor mask(c.Umask);
            const std::string path = P(FileOf(command));
            driver::ClearShownDialogs();
            Save(command, path);
            EXPECT_TRUE(Notices().empty());
            EXPECT_EQ(ReadText(path), Expected(command));
            EXPECT_EQ(Mode(path), c.NewMode);
            fs::remove(path);
        }
    }

    struct Kept {
        mode_t Umask;
        mode_t Mode;
        const char* Why;
    };
    const Kept kept[] = {
        {077, 0640, "the umask takes nothing from a file that exists"},
        {077, 0666, "nor the others' bits"},
        {022, 0600, "a private file stays private"},
        {022, 0751, "execute bits stay"},
    };
    for (Command command : kBoth) {
        for (const Kept& k : kept) {
            SCOPED_TRACE(std::string(NameOf(command)) + ", " + k.Why);
            const UmaskFor mask(k.Umask);
            const std::string path = P(FileOf(command));
            WriteText(path, "old");
            ASSERT_EQ(chmod(path.c_str(), k.Mode), 0);
            const ino_t before = Stat(path).st_ino;
            driver::ClearShownDialogs();
            Save(command, path);
            EXPECT_TRUE(Notices().empty());
            EXPECT_EQ(ReadText(path), Expected(command));
            EXPECT_EQ(Mode(path), k.Mode);
            EXPECT_NE(Stat(path).st_ino, before) << "replaced by a rename, not written in place";
            EXPECT_EQ(Names(), (std::set<std::string>{"source.png", FileOf(command)})) << "no file is left over";
            fs::remove(path);
        }
    }
}

// Runs `body` in a child process whose `calls` the system answers with `error` (see
// support/system_call_filter.h): the body's result, 77 when no filter can be installed.
int InFilteredChild(syscalls::Calls calls, int error, const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (!syscalls::Filter(calls, error)) _exit(77);
        const int result = body();
        std::fflush(nullptr);
        _exit(result);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// What the file system refuses after the content is written reaches the user: permissions
// that cannot be kept refuse the save and leave the old file; a folder that cannot be
// flushed after the rename is told apart, since the new content is in place.
TEST_F(SaveRules, FailuresOfTheFileSystemAfterTheWriteAreShown) {
    if (!syscalls::kFiltersWork) GTEST_SKIP() << "the filters are written for x86-64";
    struct Case {
        const char* Why;
        syscalls::Calls Calls;
        int Error;
        bool NewContent;
        std::string Title;
        std::string Text;  // %s: the file
    };
    const Case cases[] = {
        {"permissions refused", syscalls::Calls::Chmod, EPERM, false, "Save failed",
         "Could not write %s: the new file cannot be given the old file's permissions (Operation not permitted)."},
        {"the folder's flush failing", syscalls::Calls::Fsync, EIO, true, "Save not made safe",
         "The file %s holds the new content, but the folder " + folder.Folder().string() +
             " could not be flushed to the disk (Input/output error), so a power cut may still undo the save."},
    };
    for (Command command : kBoth) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(NameOf(command)) + ", " + c.Why);
            const std::string path = P(FileOf(command));
            WriteText(path, "old");
            ASSERT_EQ(chmod(path.c_str(), 0640), 0);
            std::string text = c.Text;
            text.replace(text.find("%s"), 2, path);
            const std::string content = c.NewContent ? Expected(command) : "old";
            const int result = InFilteredChild(c.Calls, c.Error, [&] {
                driver::ClearShownDialogs();
                Save(command, path);
                const auto notices = Notices();
                if (notices.size() != 1 || notices[0].Title != c.Title || notices[0].Text != text) {
                    for (const auto& notice : notices) {
                        std::fprintf(stderr, "%s: %s\n", notice.Title.c_str(), notice.Text.c_str());
                    }
                    return 1;
                }
                if (ReadText(path) != content || Mode(path) != 0640) return 2;
                if (Names() != std::set<std::string>{"source.png", FileOf(command)}) return 3;
                return 0;
            });
            if (result == 77) GTEST_SKIP() << "no seccomp filter can be installed here";
            EXPECT_EQ(result, 0) << "1: not the one notice, 2: the file, 3: a file left over";
            fs::remove(path);
        }
    }
}

// Another user's file that the program may write (by the others' bit) stays theirs. Only
// the superuser can make such a file; the rename path then hands the owner on, and an
// in-place copy would keep it as well.
TEST_F(SaveRules, AFileOfAnotherOwnerKeepsItsOwnerAndGroup) {
    if (geteuid() != 0) GTEST_SKIP() << "needs the superuser to give a file away";
    WriteText(P("theirs.png"), "old");
    ASSERT_EQ(chown(P("theirs.png").c_str(), 4321, 4322), 0);
    ASSERT_EQ(chmod(P("theirs.png").c_str(), 0646), 0);
    SaveImage(P("theirs.png"), 0, {true});
    EXPECT_TRUE(Notices().empty());
    EXPECT_EQ(fixtures::ReadFile(P("theirs.png")), PngOf(converted));
    EXPECT_EQ(Stat(P("theirs.png")).st_uid, 4321u);
    EXPECT_EQ(Stat(P("theirs.png")).st_gid, 4322u);
    EXPECT_EQ(Mode(P("theirs.png")), 0646u);

    ASSERT_EQ(chmod(P("theirs.png").c_str(), 0644), 0);  // the others may only read now
    driver::ClearShownDialogs();
    SaveImage(P("theirs.png"), 0, {true});
    ExpectOneNotice({P("theirs.png"), "read-only"});
}

}  // namespace
