// The Win32 backend: a child window of the host's window with its own window procedure, the
// frame's pixels shown with SetDIBitsToDevice, input delivered by the window procedure as the
// host dispatches messages, bitmaps loaded from the module's resources by number, and the
// asynchronous key state from GetAsyncKeyState. GUI thread only.
#pragma once

// The module (an HINSTANCE) whose bitmap resources the toolkit loads and with which it registers
// its window classes, handed over by the binary that links the toolkit (from its DllMain, under
// the loader lock: it only stores the handle). Until then null, which means the program's own
// module.
void setGuiModuleHandle(void* module);
