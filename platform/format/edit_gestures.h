// Edits of the plug-in's own editor on their way to the host, by one rule in every format: a
// host sees each edit inside a gesture (begin, values, end). An edit made while its parameter's
// gesture is open is passed on as it is; a bare edit (a key press, a menu choice: no grab of a
// control) gets a gesture of its own around it; a second begin while one is open and an end
// without a begin are dropped, so that a host never sees unbalanced gestures.
//
// GUI thread (the thread the editor edits on); no allocation after construction.
#pragma once

#include <cstdint>
#include <memory>
#include <new>

namespace format {

// Where the gestures go: the adaptor's format calls (VST 3's component handler, CLAP's output
// events, LV2's port writes and touch).
class EditSink {
public:
    virtual void beginEdit(int32_t index) = 0;
    virtual void performEdit(int32_t index, float normalized) = 0;
    virtual void endEdit(int32_t index) = 0;

protected:
    ~EditSink() = default;
};

class EditGestures {
public:
    // Main thread; allocates. Parameters 0 .. count-1; others are ignored.
    explicit EditGestures(int32_t count)
        : open_(new (std::nothrow) bool[count > 0 ? size_t(count) : 1u]()),
          count_(open_ ? count : 0) {}
    EditGestures(const EditGestures&) = delete;
    EditGestures& operator=(const EditGestures&) = delete;

    void begin(int32_t index, EditSink& sink) {
        if (!valid(index) || open_[index]) return;
        open_[index] = true;
        sink.beginEdit(index);
    }
    void edit(int32_t index, float normalized, EditSink& sink) {
        if (!valid(index)) return;
        const bool bare = !open_[index];
        if (bare) sink.beginEdit(index);
        sink.performEdit(index, normalized);
        if (bare) sink.endEdit(index);
    }
    void end(int32_t index, EditSink& sink) {
        if (!valid(index) || !open_[index]) return;
        open_[index] = false;
        sink.endEdit(index);
    }
    bool isOpen(int32_t index) const { return valid(index) && open_[index]; }

private:
    bool valid(int32_t index) const { return index >= 0 && index < count_; }
    std::unique_ptr<bool[]> open_;
    int32_t count_;
};

}  // namespace format
