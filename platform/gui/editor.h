// AEffGUIEditor: the base of a toolkit editor. It registers itself as the effect's editor (the
// effect then reports that it has one), holds the window rectangle and the frame, and turns the
// host's idle calls into redraws: postUpdate raises a flag, idle clears it, calls update() and
// lets the frame draw what is dirty (and pump its window's input).
//
// Threads: open, close, idle, key events and the edit gestures run on the host's GUI thread;
// postUpdate may be called from any thread (the flag is atomic).
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/gui/geometry.h"
#include "platform/vst2/audioeffect.h"

class CFrame;

class AEffGUIEditor : public vst2::AEffEditor {
public:
    explicit AEffGUIEditor(vst2::AudioEffect* effect);
    // Deletes a frame that is still open.
    ~AEffGUIEditor() override;

    bool getRect(vst2::ERect** rect) override;
    // Keeps the parent window and raises the update flag; a derived editor builds its frame.
    bool open(void* ptr) override;
    // Deletes the frame, if any.
    void close() override;
    void idle() override;
    virtual void update() {}
    virtual void postUpdate() { updateFlag.store(true, std::memory_order_release); }
    bool isUpdatePending() const { return updateFlag.load(std::memory_order_acquire); }
    int32_t onKeyDown(vst2::VstKeyCode& key) override {
        (void)key;
        return -1;
    }
    int32_t onKeyUp(vst2::VstKeyCode& key) override {
        (void)key;
        return -1;
    }
    void setKnobMode(int32_t mode) override { knobMode = mode; }
    int32_t getKnobMode() const { return knobMode; }
    virtual bool onWheel(float distance) {
        (void)distance;
        return false;
    }
    // A parameter changed (any thread): by default, redraw at the next idle.
    virtual void setParameter(int32_t index, float value) {
        (void)index;
        (void)value;
        postUpdate();
    }
    // Redraws the whole frame now.
    virtual void draw(vst2::ERect* rect);

    // Edit gestures of the host for parameter `index`; false, and nothing sent, without an
    // extended effect or when index is not one of its parameters.
    virtual bool beginEdit(int32_t index);
    virtual bool endEdit(int32_t index);

    CFrame* getFrame() const { return frame; }
    void* getSystemWindow() const { return systemWindow; }

protected:
    vst2::ERect rect = {0, 0, 0, 0};
    CFrame* frame = nullptr;
    void* systemWindow = nullptr;
    std::atomic<bool> updateFlag{false};
    int32_t knobMode = kLinearMode;
};
