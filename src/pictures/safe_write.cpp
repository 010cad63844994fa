// Replacing a file without ever losing its old content (see safe_write.h for the rules).
#include "pictures/safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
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

bool WriteAll(int fd, const char* data, std::size_t size) {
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

InPlaceWriter ChosenTargetWriter = nullptr;  // nullptr: WriteAll

InPlaceWriter TargetWriter() { return ChosenTargetWriter != nullptr ? ChosenTargetWriter : WriteAll; }

bool FlushToDisk(const std::string& path, std::string& error) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0) {
        error = Reason(errno);
        if (fd >= 0) close(fd);
        return false;
    }
    close(fd);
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

// An empty file of our own in `folder`, named after `stem`.
bool MakeScratchFile(const std::string& folder, const char* stem, std::string& name, std::string& error) {
    const std::string pattern = (fs::path(folder) / stem).string() + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = mkstemp(buffer.data());
    if (fd < 0) {
        error = "no file can be created in the folder " + Shown(folder) + " (" + Reason(errno) + ")";
        return false;
    }
    close(fd);
    name = buffer.data();
    return true;
}

// Puts the complete `temporary` into `path` in place, with a backup of the old content
// beside it while the copy runs. Removes `temporary` in every case.
bool ReplaceInPlace(const std::string& path, const std::string& temporary, const std::string& folder,
                    std::string& error) {
    std::string backup;
    std::string reason;
    bool touched = false;
    if (!MakeScratchFile(folder, ".mosswick-backup", backup, reason) ||
        !CopyInto(path, backup, WriteAll, touched, reason)) {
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

bool WriteFileSafely(const std::string& target, bool (*write)(const std::string& path, std::string& error),
                     std::string& error) {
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

    std::string temporary;
    if (!MakeScratchFile(folder, ".mosswick-save", temporary, error)) return false;
    if (!write(temporary, error) || !FlushToDisk(temporary, error)) {
        unlink(temporary.c_str());
        return false;
    }

    bool inPlace = false;
    if (!exists) {
        chmod(temporary.c_str(), S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
    } else if (info.st_nlink > 1) {
        inPlace = true;  // a rename would leave the other names with the old content
    } else {
        struct stat made {};
        if (stat(temporary.c_str(), &made) != 0) {
            error = Reason(errno);
            unlink(temporary.c_str());
            return false;
        }
        // A file of another owner or group keeps them; where that cannot be given to the
        // new file, the old one is written in place instead.
        if ((made.st_uid != info.st_uid || made.st_gid != info.st_gid) &&
            chown(temporary.c_str(), info.st_uid, info.st_gid) != 0) {
            inPlace = true;
        } else {
            chmod(temporary.c_str(), info.st_mode & 07777);
        }
    }
    if (inPlace) return ReplaceInPlace(path, temporary, folder, error);

    if (rename(temporary.c_str(), path.c_str()) != 0) {
        error = Reason(errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

void UseInPlaceWriter(InPlaceWriter writer) { ChosenTargetWriter = writer; }
