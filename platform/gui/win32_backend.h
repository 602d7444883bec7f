// The Win32 backend: a child window of the host's window with its own window procedure, the
// frame's pixels shown with SetDIBitsToDevice, input delivered by the window procedure as the
// host dispatches messages, bitmaps loaded from the module's resources by number, and the
// asynchronous key state from GetAsyncKeyState. GUI thread only.
#pragma once

// The plug-in module's handle (an HINSTANCE): defined by the plug-in's entry module and set by
// its DllMain; bitmap resources are loaded from this module.
extern void* hInstance;
