// The X11 backend: a child window of the host's window (the X window id that editor-open
// passes), the frame's pixels shown with XPutImage, input pumped from the frame's idle, and the
// Shift and Control state from XQueryKeymap. Each frame has its own display connection.
// GUI thread only.
#pragma once

#include <memory>

class CFrame;
class WindowBackend;

// Null when no display can be opened or the window cannot be made.
std::unique_ptr<WindowBackend> createX11Backend(CFrame& frame, unsigned long parentWindow, int width,
                                                int height);
