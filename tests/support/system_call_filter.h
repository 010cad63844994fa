// Failures of the file system on request: a seccomp filter, installed in a child process,
// answers chosen system calls with an error as the kernel would on a file system that
// refuses them. Once installed it stays for the life of the process.
#pragma once

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace syscalls {

// The calls a filter answers: chmod and its kin, chown and its kin, and fsync, which goes to
// a handler that fails it for folders only.
enum class Calls { Chmod, Chown, Fsync };

#if defined(__x86_64__)
inline constexpr bool kFiltersWork = true;

inline std::vector<long> NumbersOf(Calls calls) {
    switch (calls) {
        case Calls::Chmod: {
            std::vector<long> numbers{__NR_chmod, __NR_fchmod, __NR_fchmodat};
#ifdef __NR_fchmodat2
            numbers.push_back(__NR_fchmodat2);
#endif
            return numbers;
        }
        case Calls::Chown:
            return {__NR_chown, __NR_fchown, __NR_lchown, __NR_fchownat};
        case Calls::Fsync:
            return {__NR_fsync};
    }
    return {};
}

// What the fsync handler does in the child: the folder flushes fail with this error (0:
// they pass), a file's flush is done as fdatasync. Both are counted.
inline int FolderFlushError = 0;
inline volatile sig_atomic_t FolderFlushes = 0;
inline volatile sig_atomic_t FileFlushes = 0;

inline void AnswerFsync(int, siginfo_t*, void* context) {
    const int saved = errno;
    greg_t* registers = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
    const int fd = static_cast<int>(registers[REG_RDI]);
    struct stat info {};
    long result = 0;
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        FolderFlushes = FolderFlushes + 1;
        result = -FolderFlushError;
    } else {
        FileFlushes = FileFlushes + 1;
        result = fdatasync(fd) == 0 ? 0 : -errno;
    }
    registers[REG_RAX] = result;
    errno = saved;
}

// Installs a filter program for the life of this process and of the programs it starts.
inline bool Install(std::vector<sock_filter>& program) {
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// Installs the filter: `calls` answered with `error`, or fsync through AnswerFsync.
inline bool Filter(Calls calls, int error) {
    if (calls == Calls::Fsync) {
        struct sigaction action {};
        action.sa_sigaction = AnswerFsync;
        action.sa_flags = SA_SIGINFO;
        if (sigaction(SIGSYS, &action, nullptr) != 0) return false;
        FolderFlushError = error;
    }
    const std::uint32_t answer = calls == Calls::Fsync
                                     ? SECCOMP_RET_TRAP
                                     : SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(error) & SECCOMP_RET_DATA);
    std::vector<sock_filter> program{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    for (long number : NumbersOf(calls)) {
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(number), 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, answer));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    return Install(program);
}

// Installs a filter that fails every fork of this process and of the programs it starts with
// `error`, as a system at its limit of processes would: fork, vfork, and clone without
// CLONE_VM. Threads and posix_spawn (clone3, or clone with CLONE_VM) go on.
inline bool FilterForks(int error) {
    const std::uint32_t answer = SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(error) & SECCOMP_RET_DATA);
    std::vector<sock_filter> program{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fork, 4, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_vfork, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),  // the flags' low word
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_VM, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, answer),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    return Install(program);
}
#else
inline constexpr bool kFiltersWork = false;  // the fsync handler reads the registers of x86-64
inline bool Filter(Calls, int) { return false; }
inline bool FilterForks(int) { return false; }
inline int FolderFlushes = 0;
inline int FileFlushes = 0;
#endif

}  // namespace syscalls
