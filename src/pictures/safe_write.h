// Replacing a file without ever losing its old content, by the file system's rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// What fills a file at `path` (by its name) with the content to save, or returns false with a
// reason in `error`.
using FileWriter = std::function<bool(const std::string& path, std::string& error)>;

// Writes `target` through `write`, which fills a temporary file in the target's folder
// and returns false with a reason on failure. The old content is kept whenever anything
// fails before the new content is in place (only the last flush of the folder comes after);
// `error` then says why, naming the folder or the linked file when they are the reason.
//
// - A symbolic link is followed, also a dangling one: the file it names is written (and
//   created when missing), the link stays.
// - Only a missing name or a regular file is written; a folder, device, pipe or socket is
//   refused before anything is created.
// - The write permission is judged from the mode bits by the owner, group and others
//   classes, for every user alike (the superuser, who the system lets through, included):
//   a file without the applicable write bit is read-only and not replaced; a folder
//   without it is named as the reason, since the temporary file cannot be made there.
// - A new file gets the permissions the umask leaves of 0666, as any program gives one.
// - An ordinary file is replaced atomically: the complete temporary file is flushed to
//   the disk, given the old file's permissions and owner, and renamed over it; then the
//   folder is flushed too, so that a power cut cannot take the new name back. When the
//   permissions or the owner cannot be given, the save is refused and the old file stays;
//   only an owner or group the user may not give away is kept by an in-place copy (below):
//   one the system refuses to the user (EPERM), or one the user namespace does not map
//   (EINVAL, the owner or group shown as the overflow id, as under Flatpak or in a rootless
//   container).
// - A file with several hard links, or one whose owner or group the temporary file cannot
//   take over, keeps its identity: the complete temporary file is copied into it in place,
//   after a backup copy of its old content was made beside it, flushed to the disk with the
//   folder that names it before the old content is written over. A copy that fails midway
//   writes the backup back; only when that fails too does the backup stay, and `error`
//   names it.
// - A folder that cannot be flushed after the rename is a failure too, reported apart: the
//   new content is in place and cannot be taken back, but the disk has refused to make it
//   last. `replaced`, when given, tells that case from the others: it says whether the new
//   content is in place, whatever the function returns.
[[nodiscard]] bool WriteFileSafely(const std::string& target, const FileWriter& write, std::string& error,
                                   bool* replaced = nullptr);

// Writes all `size` bytes of `data` to `fd`, writing on after a short write and after a
// signal, or returns false with errno set: the writer of the in-place copies below, and of a
// picture that goes into a pipe or a device as it is, with no file to replace.
[[nodiscard]] bool WriteAllBytes(int fd, const char* data, std::size_t size);

// What writes the bytes of an in-place copy into a target (the copy, and the copy back of a
// backup), from the target's first byte on: all `size` bytes of `data` to `fd`, or false with
// errno set. The program writes them with WriteAllBytes; another writer can take its place
// (the tests break copies off midway). nullptr restores the program's own.
using InPlaceWriter = bool (*)(int fd, const char* data, std::size_t size);
void UseInPlaceWriter(InPlaceWriter writer);
