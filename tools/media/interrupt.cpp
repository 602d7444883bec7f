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
    // A reader that goes away (SIGPIPE) stops the run the same way, so that the temporary files
    // of the other outputs are removed instead of being left by the default kill.
    for (int sig : {SIGINT, SIGHUP, SIGTERM, SIGPIPE}) sigaction(sig, &sa, nullptr);
}

}  // namespace cantorix::tools
