// DllMain of every Windows plug-in binary (the VST 2 DLLs and the other formats' Windows
// modules): it hands the module's instance handle to the toolkit, which loads the editor's
// bitmaps from the module's resources and registers its window class with it.
#include <windows.h>

#include "platform/gui/win32_backend.h"

// Loader lock held: only stores the handle.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)reason;
    (void)reserved;
    setGuiModuleHandle(instance);
    return TRUE;
}
