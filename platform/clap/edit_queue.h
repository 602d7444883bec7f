// The editor's edits on their way to the host: a bounded lock-free queue from the thread that
// edits (the GUI thread, or any other) to the thread that hands events to the host (the audio
// thread in process, or whichever thread calls the parameter flush).
//
// A ring of cells with sequence numbers, so that several producers and one consumer at a time may
// use it without a lock; it never allocates after construction. A full queue refuses the push.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace clap {

struct Edit {
    enum Kind : uint8_t { begin,
                          change,
                          end };
    Kind kind;
    uint32_t paramId;
    double value;  // plain, for Kind::change
};

class EditQueue {
public:
    // Main thread; allocates. `capacity` is rounded up to a power of two.
    explicit EditQueue(size_t capacity);
    EditQueue(const EditQueue&) = delete;
    EditQueue& operator=(const EditQueue&) = delete;

    // Any thread, real-time safe. False when the queue is full.
    bool push(const Edit& edit);
    // The consuming thread (one at a time), real-time safe. False when the queue is empty.
    bool pop(Edit& edit);

private:
    struct Cell {
        std::atomic<size_t> sequence;
        Edit edit;
    };
    std::unique_ptr<Cell[]> cells_;
    size_t mask_;
    std::atomic<size_t> head_{0};  // next cell to push
    std::atomic<size_t> tail_{0};  // next cell to pop
};

}  // namespace clap
