// DllMain of every Windows plug-in binary (the VST 2 DLLs and the other formats' Windows
// modules): it keeps the module's instance handle, which the toolkit's win32 backend needs to
// load the editor's bitmaps from the module's resources and to register its window class.
#include <windows.h>

// The module's instance handle, read by the toolkit's win32 backend.
void* hInstance = nullptr;

// Loader lock held: only stores the handle.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)reason;
    (void)reserved;
    hInstance = instance;
    return TRUE;
}
