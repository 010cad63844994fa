/* launch_timer PROGRAM [ARGS...]
 *
 * Starts PROGRAM on the X display named by DISPLAY and prints, in seconds, how long it took
 * from the start of the process until its first top-level window was mapped. Without a window
 * manager a top-level window is a child of the root window, so watching the root's
 * substructure sees the map the moment the server carries it out. The program is then ended.
 * Exit code 0 with the time on standard output; 1 when no window came within 20 seconds. */
#define _DEFAULT_SOURCE
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static void EndChild(pid_t child) {
    kill(child, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(child, NULL, WNOHANG) == child) return;
        usleep(10000);
    }
    kill(child, SIGKILL);
    waitpid(child, NULL, 0);
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: launch_timer PROGRAM [ARGS...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "launch_timer: cannot open the display\n");
        return 2;
    }
    Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const double start = Now();
    pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }

    int found = 0;
    double mapped = 0.0;
    const int fd = ConnectionNumber(display);
    while (!found && Now() - start < 20.0) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect) {
                mapped = Now();
                found = 1;
                break;
            }
        }
        if (found) break;
        if (waitpid(child, NULL, WNOHANG) == child) {
            fprintf(stderr, "launch_timer: %s ended before showing a window\n", argv[1]);
            XCloseDisplay(display);
            return 1;
        }
        struct pollfd p = {fd, POLLIN, 0};
        poll(&p, 1, 5);
    }
    EndChild(child);
    XCloseDisplay(display);
    if (!found) {
        fprintf(stderr, "launch_timer: no window within 20 s\n");
        return 1;
    }
    printf("%.4f\n", mapped - start);
    return 0;
}
