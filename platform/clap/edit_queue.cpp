#include "platform/clap/edit_queue.h"

namespace clap {

EditQueue::EditQueue(size_t capacity) {
    size_t size = 2;
    while (size < capacity) size *= 2;
    cells_.reset(new Cell[size]);
    for (size_t i = 0; i < size; ++i) cells_[i].sequence.store(i, std::memory_order_relaxed);
    mask_ = size - 1;
}

bool EditQueue::push(const Edit& edit) {
    size_t position = head_.load(std::memory_order_relaxed);
    for (;;) {
        Cell& cell = cells_[position & mask_];
        const size_t sequence = cell.sequence.load(std::memory_order_acquire);
        const intptr_t difference = intptr_t(sequence) - intptr_t(position);
        if (difference == 0) {
            if (head_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                cell.edit = edit;
                cell.sequence.store(position + 1, std::memory_order_release);
                return true;
            }
        } else if (difference < 0) {
            return false;  // full
        } else {
            position = head_.load(std::memory_order_relaxed);
        }
    }
}

bool EditQueue::pop(Edit& edit) {
    const size_t position = tail_.load(std::memory_order_relaxed);
    Cell& cell = cells_[position & mask_];
    const size_t sequence = cell.sequence.load(std::memory_order_acquire);
    if (intptr_t(sequence) - intptr_t(position + 1) < 0) return false;  // empty
    edit = cell.edit;
    cell.sequence.store(position + mask_ + 1, std::memory_order_release);
    tail_.store(position + 1, std::memory_order_relaxed);
    return true;
}

}  // namespace clap
