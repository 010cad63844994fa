// mosswick-convert against the same conversion done here: the file it writes holds the
// converted picture pixel for pixel, every refusal ends with an exit code other than 0
// and no file, the file is saved as the window saves one, a pipe, FIFO or device gets the
// same bytes as a stream, and so does whatever the standard output is, a socket included.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "dispatch/palette_items.h"
#include "pictures/picture.h"
#include "pictures/working_size.h"
#include "state/effect_boxes.h"
#include "state/state.h"
#include "support/picture_fixtures.h"

namespace {

// The tool's exit code, or -1 when it did not exit by itself. `errors`, when given, is a
// file that receives what the tool says on its error output.
int RunTool(const std::vector<std::string>& args, const std::string& errors = "/dev/null") {
    std::string command = "'" MOSSWICK_CONVERT "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    command += " >/dev/null 2>'" + errors + "'";
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the tool with `output` as its standard output and its error output into the file
// `errors`, SIGPIPE as any program starts with it. Its process id, or -1.
pid_t StartTool(const std::vector<std::string>& args, int output, const std::string& errors) {
    std::vector<std::string> words{MOSSWICK_CONVERT};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    if (posix_spawn(&pid, MOSSWICK_CONVERT, &actions, &attributes, argv.data(), environ) != 0) pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The exit code of a started tool, or -1 when it did not exit by itself (a signal ended it).
int WaitForTool(pid_t pid) {
    if (pid < 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Everything that arrives at `fd` until its writers are gone, or, once something arrives at
// `ended` (-1: nothing to wait for), what is there by then.
std::string ReadToEnd(int fd, int ended = -1) {
    std::string bytes;
    char buffer[4096];
    bool last = false;
    for (;;) {
        pollfd ready[2] = {{fd, POLLIN, 0}, {ended, POLLIN, 0}};
        if (!last && poll(ready, 2, -1) < 0 && errno != EINTR) break;
        last = last || ready[1].revents != 0;
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) bytes.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || (errno != EINTR && (errno != EAGAIN || last))) break;
    }
    return bytes;
}

std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct stat Stat(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info;
}

// Load Image's fit, the boxes as the event loop applies them, and the item with nobody
// watching: the converted picture.
Picture ConvertHere(const std::string& path, Int item, const std::function<void(ProgramState&)>& settings) {
    ZeroProgramState();
    SetStartupValues();
    settings(State);
    ApplyEffectBoxes(nullptr);
    PictureSize fileSize;
    EXPECT_TRUE(ReadImageFileFitted(kSourceImage, path, FitChooser(State.AspectRatioOff == 0), fileSize));
    State.FileWidth = fileSize.Width;
    State.FileHeight = fileSize.Height;
    State.WorkingWidth = QueryImageWidth(kSourceImage);
    State.WorkingHeight = QueryImageHeight(kSourceImage);
    State.ImageLoaded = 1;
    if (item >= 1000) RunAnalysisItem(item, nullptr);
    else RunPaletteItem(item, nullptr);
    const Picture* converted = GetNativeImageHandle(kConvertedImage);
    return converted != nullptr ? *converted : Picture{};
}

Picture ReadBack(const std::string& path) {
    constexpr Int kScratch = 9;
    EXPECT_TRUE(ReadImageFile(kScratch, path)) << path << ": " << LastImageError();
    const Picture* picture = GetNativeImageHandle(kScratch);
    return picture != nullptr ? *picture : Picture{};
}

class ConvertTool : public ::testing::Test {
protected:
    void SetUp() override {
        // Wider than 4:3, so that turning the aspect ratio off changes the working size.
        SetImage(kSourceImage, fixtures::NoisyPicture(30, 12, 7));
        ASSERT_TRUE(WriteImageFile(kSourceImage, input_, ImageFormatPng));
    }

    fixtures::TempFolder folder_;
    const std::string input_ = folder_.Path("in.png");
};

}  // namespace

TEST_F(ConvertTool, WritesWhatTheSameConversionGivesHere) {
    struct Case {
        Int Item;
        std::vector<std::string> Args;
        std::function<void(ProgramState&)> Settings;
        const char* Out;
    };
    const std::vector<Case> cases = {
        {203, {}, [](ProgramState&) {}, "lattice.bmp"},
        {4, {"DitheringBox=1"}, [](ProgramState& s) { s.DitheringBox = 1; }, "limited16.png"},
        {244, {"DitheringBox=1", "DitheringLevel=40"},
         [](ProgramState& s) {
             s.DitheringBox = 1;
             s.DitheringLevel = 40;
         },
         "limited2.bmp"},
        {248, {}, [](ProgramState&) {}, "bits.png"},
        {1002, {}, [](ProgramState&) {}, "dominant.png"},
        {14, {"SwapMode=3", "GridMode=6", "ContrastBox=1", "ContrastLevel=60"},
         [](ProgramState& s) {
             s.SwapMode = 3;
             s.GridMode = 6;
             s.ContrastBox = 1;
             s.ContrastLevel = 60;
         },
         "swapped.png"},
        {203, {"AspectRatioOff=1"}, [](ProgramState& s) { s.AspectRatioOff = 1; }, "stretched.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("item " + std::to_string(c.Item) + " into " + c.Out);
        const std::string out = folder_.Path(c.Out);
        std::vector<std::string> args{input_, out, std::to_string(c.Item)};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        ASSERT_EQ(RunTool(args), 0);
        const Picture expected = ConvertHere(input_, c.Item, c.Settings);
        ASSERT_GT(expected.Width, 0);
        const Picture written = ReadBack(out);
        EXPECT_EQ(written.Width, expected.Width);
        EXPECT_EQ(written.Height, expected.Height);
        EXPECT_EQ(written.Pixels, expected.Pixels);
    }
}

TEST_F(ConvertTool, RefusesWithAnExitCodeAndWritesNothing) {
    const std::string out = folder_.Path("out.png");
    struct Case {
        std::vector<std::string> Args;
        int Code;
    };
    const std::vector<Case> cases = {
        {{input_, out}, 2},                                     // no item
        {{input_, out, "203", "Brightness=3"}, 2},              // no such setting
        {{input_, out, "203", "DitheringBox=2"}, 2},            // a box is 0 or 1
        {{input_, out, "203", "ProximityBox=257"}, 2},          // even where the byte would wrap to 1
        {{input_, out, "999"}, 2},                              // no such item
        {{folder_.Path("missing.png"), out, "203"}, 1},         // no picture to read
        {{input_, out, "1000"}, 1},                             // an analysis makes no picture
        {{input_, folder_.Path("no/such/folder.png"), "203"}, 1},  // nowhere to write
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.size() > 2 ? c.Args[2] : "no item");
        EXPECT_EQ(RunTool(c.Args), c.Code);
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// The tool saves as the window does (WriteFileSafely): a new file gets what the umask leaves
// of 0666, an old one is replaced by a new file (a new inode) that keeps its permissions,
// and a read-only one is refused and stays as it was, whoever runs the tool.
TEST_F(ConvertTool, SavesAsTheWindowSaves) {
    const std::string fresh = folder_.Path("fresh.png");
    const mode_t saved = umask(077);
    const int made = RunTool({input_, fresh, "203"});
    umask(saved);
    ASSERT_EQ(made, 0);
    EXPECT_EQ(Stat(fresh).st_mode & 07777, 0600u) << "0666 less the umask 077";

    const std::string old = folder_.Path("old.png");
    fixtures::WriteFile(old, fixtures::Bytes{'o', 'l', 'd'});
    ASSERT_EQ(chmod(old.c_str(), 0640), 0);
    const ino_t inode = Stat(old).st_ino;
    ASSERT_EQ(RunTool({input_, old, "203"}), 0);
    EXPECT_EQ(Stat(old).st_mode & 07777, 0640u);
    EXPECT_NE(Stat(old).st_ino, inode) << "replaced by a new file, not cut and written over";
    EXPECT_EQ(ReadBack(old).Pixels, ReadBack(fresh).Pixels);

    const std::string locked = folder_.Path("locked.png");
    fixtures::WriteFile(locked, fixtures::Bytes{'o', 'l', 'd'});
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
    const std::string errors = folder_.Path("errors.txt");
    EXPECT_EQ(RunTool({input_, locked, "203"}, errors), 1);
    EXPECT_EQ(ReadText(errors), "mosswick-convert: " + locked + ": the file is read-only\n");
    EXPECT_EQ(ReadText(locked), "old");
    EXPECT_EQ(Stat(locked).st_mode & 07777, 0444u);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Folder())) {
        names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"errors.txt", "fresh.png", "in.png", "locked.png", "old.png"}))
        << "no temporary file stays";
}

// An OUT that is a pipe, a FIFO or a character device is written into as a stream: what arrives
// is byte for byte the file the same command saves, in the format of OUT's ending (through a
// link, the link's), nothing is made beside it and the FIFO and the link stay what they are.
// An OUT that leads to the standard output is written into descriptor 1 whatever it is: a
// socket (which cannot be opened by its name), a file (added to, as `>>` adds). Any other
// socket is refused and stays.
// A stream that takes no picture (a full device, a pipe nobody reads any more, a FIFO the user
// may not write) is refused with its cause and the exit code 1, the tool never killed by SIGPIPE.
TEST_F(ConvertTool, WritesIntoPipesFifosAndDevicesAsStreams) {
    const std::string output = folder_.Path("output.txt");  // the tool's standard output, unless a pipe
    const std::string errors = folder_.Path("errors.txt");
    const auto run = [&](const std::string& out, int into) {
        return WaitForTool(StartTool({input_, out, "203"}, into, errors));
    };
    // Appended to, so that it can be cut to nothing before each run.
    const int outputFd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    ASSERT_GE(outputFd, 0);
    std::string line;  // what the tool says it made, the same for every file
    for (const char* name : {"file.png", "file.bmp", "file.jpg"}) {
        ASSERT_EQ(ftruncate(outputFd, 0), 0);
        ASSERT_EQ(run(folder_.Path(name), outputFd), 0) << name;
        line = ReadText(output);
    }
    ASSERT_FALSE(line.empty());

    const std::string fifo = folder_.Path("stream.bmp");
    const std::string link = folder_.Path("link.jpg");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink("stream.bmp", link.c_str()), 0);
    const std::string lockedFifo = folder_.Path("locked.png");
    ASSERT_EQ(mkfifo(lockedFifo.c_str(), 0400), 0);
    const std::string boundSocket = folder_.Path("socket.png");
    const int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(boundSocket.size(), sizeof address.sun_path);
    boundSocket.copy(address.sun_path, boundSocket.size());
    ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    // Pipe, ClosedPipe, Socket and File are at the standard output; Fifo and Named are
    // reached by their names, the standard output the file `output`.
    enum class Stream { Pipe, ClosedPipe, Socket, File, Fifo, Named };
    struct Case {
        const char* Name;
        std::string Out;
        Stream Kind;
        std::string Same;    // the file of the same command whose bytes arrive, for a success
        int Code;
        std::string Errors;  // for a refusal
    };
    std::vector<Case> cases = {
        {"a pipe at the standard output", "/dev/stdout", Stream::Pipe, "file.png", 0, ""},
        {"a socket at the standard output", "/dev/stdout", Stream::Socket, "file.png", 0, ""},
        {"a socket at the standard output by its /proc name", "/proc/self/fd/1", Stream::Socket, "file.png", 0, ""},
        {"a file at the standard output", "/dev/fd/1", Stream::File, "file.png", 0, ""},
        {"a FIFO", fifo, Stream::Fifo, "file.bmp", 0, ""},
        {"a link to a FIFO", link, Stream::Fifo, "file.jpg", 0, ""},
        {"/dev/null", "/dev/null", Stream::Named, "", 0, ""},
        {"/dev/full", "/dev/full", Stream::Named, "", 1, "mosswick-convert: /dev/full: No space left on device\n"},
        {"a pipe nobody reads", "/dev/stdout", Stream::ClosedPipe, "", 1,
         "mosswick-convert: /dev/stdout: Broken pipe\n"},
        {"a socket that is not the standard output", boundSocket, Stream::Named, "", 1,
         "mosswick-convert: " + boundSocket + ": it is a socket\n"},
    };
    // Refused by the system, which lets the superuser write it.
    if (geteuid() != 0) {
        cases.push_back({"a FIFO the user may not write", lockedFifo, Stream::Fifo, "", 1,
                         "mosswick-convert: " + lockedFifo + ": Permission denied\n"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(ftruncate(outputFd, 0), 0);
        std::string arrived;
        int code = -1;
        const bool atOutput = c.Kind == Stream::Pipe || c.Kind == Stream::Socket || c.Kind == Stream::File;
        if (c.Kind == Stream::Pipe || c.Kind == Stream::ClosedPipe || c.Kind == Stream::Socket) {
            int ends[2];
            if (c.Kind == Stream::Socket) ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
            else ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
            if (c.Kind == Stream::ClosedPipe) close(ends[0]);
            const pid_t tool = StartTool({input_, c.Out, "203"}, ends[1], errors);
            close(ends[1]);
            if (c.Kind != Stream::ClosedPipe) {
                arrived = ReadToEnd(ends[0]);
                close(ends[0]);
            }
            code = WaitForTool(tool);
        } else if (c.Kind == Stream::File) {
            // What the file held stays before the picture: neither opened again from its start
            // nor replaced.
            const std::string kept = "kept\n";
            ASSERT_EQ(write(outputFd, kept.data(), kept.size()), static_cast<ssize_t>(kept.size()));
            code = run(c.Out, outputFd);
            arrived = ReadText(output);
            EXPECT_EQ(arrived.substr(0, kept.size()), kept);
            arrived.erase(0, kept.size());
        } else if (c.Kind == Stream::Fifo) {
            // Read here from before the tool starts, so that its open does not wait; the reading
            // takes what is left once the tool has ended, also when it never opened the FIFO.
            const int reader = open(c.Out.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(reader, 0);
            int ended[2];
            ASSERT_EQ(pipe2(ended, O_CLOEXEC), 0);
            std::thread reading([&] { arrived = ReadToEnd(reader, ended[0]); });
            code = run(c.Out, outputFd);
            close(ended[1]);
            reading.join();
            close(ended[0]);
            close(reader);
        } else {
            code = run(c.Out, outputFd);
        }
        EXPECT_EQ(code, c.Code) << ReadText(errors);
        if (c.Code != 0) {
            EXPECT_EQ(ReadText(errors), c.Errors);
            EXPECT_EQ(arrived, "");
            continue;
        }
        if (!c.Same.empty()) {
            EXPECT_EQ(arrived, ReadText(folder_.Path(c.Same))) << "not the bytes of " << c.Same;
        }
        // The line that says what was made never goes into the picture's stream.
        if (atOutput) {
            EXPECT_EQ(ReadText(errors), line);
        } else {
            EXPECT_EQ(ReadText(errors), "");
            EXPECT_EQ(ReadText(output), line);
        }
    }
    close(outputFd);
    close(listening);

    struct stat info {};
    ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO was replaced";
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link was replaced";
    ASSERT_EQ(lstat(boundSocket.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode)) << "the socket was replaced";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Folder())) {
        names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"errors.txt", "file.bmp", "file.jpg", "file.png", "in.png",
                                               "link.jpg", "locked.png", "output.txt", "socket.png",
                                               "stream.bmp"}))
        << "no temporary file stays";
}

// The line that says what was made is part of the run: a standard output that takes no line
// (a full device, a pipe nobody reads) fails the run with the cause on the error output,
// though the picture was saved before it, and SIGPIPE never ends the tool.
TEST_F(ConvertTool, FailsWhenTheLineCannotBeWritten) {
    const std::string out = folder_.Path("out.png");
    const std::string errors = folder_.Path("errors.txt");
    struct Case {
        const char* Output;  // the standard output, nullptr: a pipe whose reader has gone
        std::string Errors;
    };
    const std::vector<Case> cases = {
        {"/dev/full", "mosswick-convert: the standard output: No space left on device\n"},
        {nullptr, "mosswick-convert: the standard output: Broken pipe\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Output != nullptr ? c.Output : "a pipe nobody reads");
        std::filesystem::remove(out);
        int output = -1;
        if (c.Output != nullptr) {
            output = open(c.Output, O_WRONLY | O_CLOEXEC);
        } else {
            int ends[2];
            ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
            close(ends[0]);
            output = ends[1];
        }
        ASSERT_GE(output, 0);
        const pid_t tool = StartTool({input_, out, "203"}, output, errors);
        close(output);
        EXPECT_EQ(WaitForTool(tool), 1);
        EXPECT_EQ(ReadText(errors), c.Errors);
        EXPECT_TRUE(std::filesystem::exists(out));
    }
}
