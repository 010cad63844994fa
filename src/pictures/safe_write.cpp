// Replacing a file without ever losing its old content (see safe_write.h for the rules).
#include "pictures/safe_write.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The kernel's own limit on the links followed while resolving one name.
constexpr int kMaxLinkHops = 40;

std::string Reason(int code) { return std::strerror(code); }

std::string FolderOf(const std::string& path) {
    const fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// The folder as the user knows it: absolute, symbolic links left as they are.
std::string Shown(const std::string& folder) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(folder, ec);
    return ec ? folder : absolute.lexically_normal().string();
}

bool InGroup(gid_t group) {
    if (getegid() == group) return true;
    const int count = getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = getgroups(count, groups.data());
    if (got <= 0) return false;
    groups.resize(static_cast<std::size_t>(got));
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// The write bit of the class the program belongs to: owner, else group, else others.
// Deliberately the same for the superuser, whom the system would let write anything.
bool ModeAllowsWrite(const struct stat& info) {
    if (info.st_uid == geteuid()) return (info.st_mode & S_IWUSR) != 0;
    if (InGroup(info.st_gid)) return (info.st_mode & S_IWGRP) != 0;
    return (info.st_mode & S_IWOTH) != 0;
}

// Follows symbolic links from `target` to the name a plain write would open or create.
bool FollowLinks(const std::string& target, std::string& path, std::string& error) {
    path = target;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
        std::vector<char> buffer(static_cast<std::size_t>(std::max<off_t>(info.st_size, 255)) + 1);
        const ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0 || static_cast<std::size_t>(length) >= buffer.size()) {
            error = "its symbolic link cannot be read";
            return false;
        }
        const fs::path next(std::string(buffer.data(), static_cast<std::size_t>(length)));
        path = next.is_absolute() ? next.string() : (fs::path(path).parent_path() / next).string();
    }
    error = "it leads through too many symbolic links";
    return false;
}

// The id the kernel shows for an owner or group that the user namespace does not map, as
// the system sets it (65534 when it cannot be read). No call can give a file that id.
unsigned OverflowId(const char* setting) {
    std::ifstream file(setting);
    unsigned id = 65534;
    if (!(file >> id)) return 65534;
    return id;
}

// Whether a failed fchown for `owner` and `group` (-1: left as it is) means that the user may
// not give the file away: EPERM, as for anybody but the superuser, or EINVAL for an owner or
// group that the user namespace does not map (Flatpak, rootless containers), which the
// kernel shows as the overflow id. Any other failure is one of the file system.
bool MayNotGiveAway(int code, uid_t owner, gid_t group) {
    if (code == EPERM) return true;
    if (code != EINVAL) return false;
    return (owner != static_cast<uid_t>(-1) && owner == OverflowId("/proc/sys/kernel/overflowuid")) ||
           (group != static_cast<gid_t>(-1) && group == OverflowId("/proc/sys/kernel/overflowgid"));
}

InPlaceWriter ChosenTargetWriter = nullptr;  // nullptr: WriteAllBytes

InPlaceWriter TargetWriter() { return ChosenTargetWriter != nullptr ? ChosenTargetWriter : WriteAllBytes; }

// Flushes the names in `folder` to the disk, so that a file renamed into it keeps its new
// name through a power cut. A file system that keeps no folders of its own to flush answers
// EINVAL: there is nothing to flush then. A folder the program may write to but not read
// cannot be opened for the flush; its entries are the file system's to keep.
bool FlushFolder(const std::string& folder, std::string& error) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == EACCES) return true;
        error = Reason(errno);
        return false;
    }
    const int failure = fsync(fd) != 0 && errno != EINVAL ? errno : 0;
    close(fd);
    if (failure != 0) {
        error = Reason(failure);
        return false;
    }
    return true;
}

// Writes the content of `from` over `to` from its first byte without truncating it
// first, cuts `to` to that length and flushes it to the disk: the file keeps its inode,
// links, owner and permissions. `touched` says whether `to` may have changed.
bool CopyInto(const std::string& from, const std::string& to, InPlaceWriter write, bool& touched, std::string& error) {
    touched = false;
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = Reason(errno);
        return false;
    }
    const int out = open(to.c_str(), O_WRONLY | O_CLOEXEC);
    if (out < 0) {
        error = Reason(errno);
        close(in);
        return false;
    }
    std::vector<char> buffer(1 << 16);
    std::int64_t total = 0;
    int failure = 0;
    for (;;) {
        const ssize_t got = read(in, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            failure = errno;
            break;
        }
        if (got == 0) break;
        const std::size_t size = static_cast<std::size_t>(got);
        touched = true;
        if (!write(out, buffer.data(), size)) {
            failure = errno;
            break;
        }
        total += static_cast<std::int64_t>(size);
        if (size < static_cast<std::size_t>(got)) {
            failure = EIO;
            break;
        }
    }
    if (failure == 0) {
        touched = true;
        if (ftruncate(out, static_cast<off_t>(total)) != 0 || fsync(out) != 0) failure = errno;
    }
    if (close(out) != 0 && failure == 0) failure = errno;
    close(in);
    if (failure != 0) {
        error = Reason(failure);
        return false;
    }
    return true;
}

// Six letters or digits for a name of our own; the kernel's random bytes, or, should it
// have none to give, bits of the time and the process and the attempt.
std::string RandomSuffix(unsigned attempt) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        bits = (static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(getpid()) << 32) ^ attempt) *
               0x9E3779B97F4A7C15ull;
    }
    std::string suffix;
    for (int i = 0; i < 6; ++i) {
        suffix += kLetters[bits % (sizeof kLetters - 1)];
        bits /= sizeof kLetters - 1;
    }
    return suffix;
}

// A new empty file of our own in `folder`, named after `stem`, made with `mode` less what the
// umask takes away, as any program makes a file. Its descriptor, or -1 with `error`;
// `given` receives the permissions it got. The writers open the file by its name, to write
// and to read it back, so a strict umask that takes the owner's read or write bit away
// has them lent back here; the caller gives the file its last permissions at the end.
int CreateScratchFile(const std::string& folder, const char* stem, mode_t mode, std::string& name, mode_t& given,
                      std::string& error) {
    const std::string prefix = (fs::path(folder) / stem).string() + "-";
    int fd = -1;
    for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        name = prefix + RandomSuffix(attempt);
        fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        error = "no file can be created in the folder " + Shown(folder) + " (" + Reason(errno) + ")";
        name.clear();
        return -1;
    }
    struct stat info {};
    int failure = fstat(fd, &info) != 0 ? errno : 0;
    given = info.st_mode & 07777;
    if (failure == 0 && (given & (S_IRUSR | S_IWUSR)) != (S_IRUSR | S_IWUSR) &&
        fchmod(fd, given | S_IRUSR | S_IWUSR) != 0) {
        failure = errno;
    }
    if (failure != 0) {
        error = "no file can be made ready in the folder " + Shown(folder) + " (" + Reason(failure) + ")";
        close(fd);
        unlink(name.c_str());
        name.clear();
        return -1;
    }
    return fd;
}

// Puts the complete `temporary` into `path` in place, with a backup of the old content
// beside it while the copy runs: the backup is flushed, and the folder with its name, before
// the first byte of `path` is written over, so that a power cut midway leaves one of the two
// whole. Removes `temporary` in every case.
bool ReplaceInPlace(const std::string& path, const std::string& temporary, const std::string& folder,
                    std::string& error) {
    std::string backup;
    std::string reason;
    bool touched = false;
    mode_t given = 0;
    // Private to the user while it exists: it holds the old content, whoever may read that.
    const int fd = CreateScratchFile(folder, ".mosswick-backup", S_IRUSR | S_IWUSR, backup, given, reason);
    if (fd >= 0) close(fd);
    bool made = fd >= 0 && CopyInto(path, backup, WriteAllBytes, touched, reason);
    if (made && !FlushFolder(folder, reason)) {
        reason = "the folder " + Shown(folder) + " could not be flushed to the disk (" + reason + ")";
        made = false;
    }
    if (!made) {
        if (!backup.empty()) unlink(backup.c_str());
        unlink(temporary.c_str());
        error = "no backup of the old content could be made: " + reason;
        return false;
    }
    const bool copied = CopyInto(temporary, path, TargetWriter(), touched, reason);
    unlink(temporary.c_str());
    if (copied) {
        unlink(backup.c_str());
        return true;
    }
    error = reason;
    if (!touched) {
        unlink(backup.c_str());
        return false;
    }
    std::string restoreReason;
    if (CopyInto(backup, path, TargetWriter(), touched, restoreReason)) {
        unlink(backup.c_str());
        error += "; the old content was written back";
        return false;
    }
    error += "; the old content could not be written back (" + restoreReason + ") and is kept in " + backup;
    return false;
}

}  // namespace

bool WriteFileSafely(const std::string& target, const FileWriter& write, std::string& error, bool* replaced) {
    if (replaced != nullptr) *replaced = false;
    std::string path;
    if (!FollowLinks(target, path, error)) return false;
    // Said of the file or folder at the end of a link, the message names it.
    const std::string linked = path == target ? "" : " (the link leads to " + path + ")";

    const std::string folder = FolderOf(path);
    struct stat folderInfo {};
    if (stat(folder.c_str(), &folderInfo) != 0 && errno != ENOENT && errno != ENOTDIR) {
        error = "the folder " + Shown(folder) + " cannot be reached (" + Reason(errno) + ")";
        return false;
    }
    if (!S_ISDIR(folderInfo.st_mode)) {
        error = "the folder does not exist" + linked;
        return false;
    }
    struct stat info {};
    const bool exists = stat(path.c_str(), &info) == 0;
    if (exists) {
        if (S_ISDIR(info.st_mode)) {
            error = "a folder has that name" + linked;
            return false;
        }
        // Never write to a device, pipe or socket.
        if (!S_ISREG(info.st_mode)) {
            error = "it is not a regular file" + linked;
            return false;
        }
        if (!ModeAllowsWrite(info)) {
            error = "the file is read-only" + linked;
            return false;
        }
    }
    if (!ModeAllowsWrite(folderInfo)) {
        error = "the folder " + Shown(folder) + " is read-only";
        return false;
    }

    // A new file gets the permissions the umask leaves of 0666, as from any other program; a
    // replacement stays the user's own until it takes the old file's permissions at the end.
    std::string temporary;
    mode_t given = 0;
    const int fd = CreateScratchFile(folder, ".mosswick-save", exists ? S_IRUSR | S_IWUSR : 0666, temporary, given,
                                     error);
    if (fd < 0) return false;
    // Whatever fails from here on, the temporary file goes and the old file stays as it was.
    const auto refuse = [&](const std::string& reason) {
        error = reason;
        close(fd);
        unlink(temporary.c_str());
        return false;
    };
    if (!write(temporary, error)) return refuse(error);
    if (fsync(fd) != 0) return refuse(Reason(errno));

    bool inPlace = false;
    mode_t wanted = given;
    if (exists && info.st_nlink > 1) {
        inPlace = true;  // a rename would leave the other names with the old content
    } else if (exists) {
        wanted = info.st_mode & 07777;
        struct stat made {};
        if (fstat(fd, &made) != 0) return refuse(Reason(errno));
        // A file of another owner or group keeps them. Where the system does not let the user
        // give the new file away (MayNotGiveAway), the old one is written in place instead and
        // keeps them so; any other failure refuses the save.
        if (made.st_uid != info.st_uid || made.st_gid != info.st_gid) {
            const uid_t owner = made.st_uid != info.st_uid ? info.st_uid : static_cast<uid_t>(-1);
            const gid_t group = made.st_gid != info.st_gid ? info.st_gid : static_cast<gid_t>(-1);
            if (fchown(fd, owner, group) != 0) {
                const int failure = errno;
                if (!MayNotGiveAway(failure, owner, group)) {
                    return refuse("the new file cannot be given the old file's owner (" + Reason(failure) + ")");
                }
                inPlace = true;
            }
        }
    }
    if (!inPlace) {
        // Needed after a strict umask, for a replacement whose permissions differ from the
        // user's own read and write, and after a change of owner, which drops the set-user
        // and set-group bits.
        struct stat made {};
        if (fstat(fd, &made) != 0) return refuse(Reason(errno));
        if ((made.st_mode & 07777) != wanted && fchmod(fd, wanted) != 0) {
            return refuse(std::string("the new file cannot be given ") +
                          (exists ? "the old file's permissions (" : "its permissions (") + Reason(errno) + ")");
        }
    }
    if (close(fd) != 0) {
        error = Reason(errno);
        unlink(temporary.c_str());
        return false;
    }
    if (inPlace) {
        const bool copied = ReplaceInPlace(path, temporary, folder, error);
        if (replaced != nullptr) *replaced = copied;
        return copied;
    }

    if (rename(temporary.c_str(), path.c_str()) != 0) {
        error = Reason(errno);
        unlink(temporary.c_str());
        return false;
    }
    if (replaced != nullptr) *replaced = true;
    std::string reason;
    if (!FlushFolder(folder, reason)) {
        error = "the folder " + Shown(folder) + " could not be flushed to the disk (" + reason +
                "), so a power cut may still undo the save";
        return false;
    }
    return true;
}

bool WriteAllBytes(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void UseInPlaceWriter(InPlaceWriter writer) { ChosenTargetWriter = writer; }
