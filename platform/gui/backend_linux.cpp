// Backend choice on Linux: X11 for a non-zero parent window when a display can be opened,
// otherwise headless.
#include "platform/gui/backend.h"

#include <cstdint>

#ifdef CANTORIX_GUI_X11
#include "platform/gui/x11_backend.h"
#endif

std::unique_ptr<WindowBackend> createWindowBackend(CFrame& frame, void* parentWindow, int width,
                                                   int height) {
#ifdef CANTORIX_GUI_X11
    if (parentWindow != nullptr) {
        auto backend = createX11Backend(frame, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(parentWindow)),
                                        width, height);
        if (backend) return backend;
    }
#else
    (void)frame;
    (void)parentWindow;
    (void)width;
    (void)height;
#endif
    return createHeadlessBackend();
}
