// An X server of a test's own: Xvfb on a display it picks itself (-displayfd tells us which),
// quiet, and ended with the test process however that ends. `display` is empty when no server
// could be started (the test then skips).
#pragma once

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

class XvfbServer {
public:
    explicit XvfbServer(const char* screen = "800x600x24") {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            ::close(fds[0]);
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int quiet = ::open("/dev/null", O_WRONLY);
            if (quiet >= 0) {
                dup2(quiet, STDOUT_FILENO);
                dup2(quiet, STDERR_FILENO);
            }
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten",
                   "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        ::close(fds[1]);
        if (pid < 0) {
            ::close(fds[0]);
            return;
        }
        char buffer[32] = {};
        size_t n = 0;
        while (n < sizeof buffer - 1) {
            const ssize_t r = read(fds[0], buffer + n, 1);
            if (r <= 0 || buffer[n] == '\n') break;
            ++n;
        }
        ::close(fds[0]);
        if (n > 0) display = ":" + std::string(buffer, n);
    }
    ~XvfbServer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    std::string display;

private:
    pid_t pid = -1;
};
