// The user's request to stop.
#include "tools/media/interrupt.h"

#include <csignal>
#include <cstring>

namespace cantorix::tools {

std::atomic<bool> gInterrupted{false};
std::atomic<int> gInterruptSignal{0};

namespace {
void onSignal(int sig) {
    gInterruptSignal.store(sig);
    gInterrupted.store(true);
}
}  // namespace

void installInterruptHandlers() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // A shell starts background jobs, and nohup its command, with these ignored: the run must
    // go on through them then, as the user asked.
    for (int sig : {SIGINT, SIGHUP, SIGQUIT}) {
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &sa, nullptr);
    }
    // Every other signal whose default ends the process stops the run the same way, so that no
    // temporary file is left: a reader that goes away (SIGPIPE), a timer, a CPU limit, a user
    // signal.
    for (int sig : {SIGTERM, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU}) {
        sigaction(sig, &sa, nullptr);
    }
    // Over the file-size limit a write fails with EFBIG, which is reported with the file's name
    // like any other write error.
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace cantorix::tools
