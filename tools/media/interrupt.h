// The user's request to stop (SIGINT, SIGHUP, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
// SIGVTALRM, SIGPROF, SIGXCPU; SIGPIPE when the reader of an output went away): set by the
// signal handler of the cantorix executable, polled by long loops
// (rendering blocks, analysis frames, copying input) which then throw Interrupted; the partly
// written outputs are removed as the stack unwinds.
#pragma once

#include <atomic>
#include <stdexcept>

namespace cantorix::tools {

// Set when the user interrupts.
extern std::atomic<bool> gInterrupted;
// The signal that did it (0 when none).
extern std::atomic<int> gInterruptSignal;

class Interrupted : public std::runtime_error {
public:
    Interrupted() : std::runtime_error("interrupted") {}
};

inline void throwIfInterrupted() {
    if (gInterrupted.load(std::memory_order_relaxed)) throw Interrupted();
}

// Installs the handler for the signals above (without SA_RESTART, so that a blocked read or open
// returns; a write to a closed pipe then fails with EPIPE). SIGINT, SIGHUP and SIGQUIT stay
// ignored when they were ignored at start (nohup, background jobs). SIGXFSZ is ignored, so that a
// write over the file-size limit fails (EFBIG) and is reported.
void installInterruptHandlers();

}  // namespace cantorix::tools
