// WindowBackend: what a system window does for a frame. It only shows the frame's pixels and
// feeds the system's input into the frame's entry points; the toolkit core knows no system.
// One backend per system (x11, win32) and a headless one (no window) for tests and snapshots.
// Threads: GUI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gui/geometry.h"

class CFrame;
enum class ModifierKey;

class WindowBackend {
public:
    virtual ~WindowBackend() = default;
    virtual const char* name() const = 0;
    // Shows `area` of the frame's pixels (width * height words, row after row).
    virtual void present(const uint32_t* pixels, int width, int height, const CRect& area) = 0;
    // Feeds queued system input into the frame (called from the frame's idle).
    virtual void pumpEvents(CFrame& frame) = 0;
    // The asynchronous up/down state of a modifier key; false when the backend cannot tell.
    virtual bool isModifierKeyDown(ModifierKey key) const = 0;
    // True for the headless backend, whose key state the frame simulates.
    virtual bool isHeadless() const { return false; }
};

// The system's backend for a child window of parentWindow, or the headless backend when there
// is no parent or no system window can be made.
std::unique_ptr<WindowBackend> createWindowBackend(CFrame& frame, void* parentWindow, int width,
                                                   int height);
std::unique_ptr<WindowBackend> createHeadlessBackend();
