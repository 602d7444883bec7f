// The editor's system-dependent part: the asynchronous up/down state of a key by its Windows
// virtual-key code, independent of the keyboard focus, as the inhibit hotkey polls it. The
// answer comes from the editor frame's window backend (GetAsyncKeyState on Windows, the X
// server's keymap on Linux, the simulated state of a headless frame in tests). CorrectorEditor's
// idle and hotkey handling, which use it, are in osdep.cpp.
// GUI thread only.
#pragma once

class CFrame;

constexpr int kVirtualKeyShift = 16;    // VK_SHIFT: either Shift key
constexpr int kVirtualKeyControl = 17;  // VK_CONTROL: either Control key

// True when the key is held down now. Only Shift and Control can be asked; any other code, or no
// frame, answers false.
bool isAsyncKeyDown(const CFrame* frame, int virtualKey);
