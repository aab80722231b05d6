#pragma once
// What the window system's libraries read from disk at a first use (the key compose table,
// the cursor theme, the alerts' icons, the program's pictures and the picture plug-ins) is
// read ahead on a worker at start, so that those first uses find it in memory and the main
// thread waits for no disk.

#include "Platform/Kit/Core/Files/FirstUseFiles.h"

namespace platform::kit {

// The facts of this process: its environment, Qt's icon themes and plug-in folders, the
// main bundle's pictures. Read on the main thread, from memory only.
FirstUseSetting firstUseSetting();

// Starts the worker that reads them ahead, at a low disk priority so that the first window's
// own reads come first.
void warmFirstUsesAhead();

}  // namespace platform::kit
