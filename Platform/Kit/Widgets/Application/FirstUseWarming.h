#pragma once
// What the window system's libraries read from disk at a first use (the key compose table,
// the cursor theme, the alerts' icons, the program's pictures and the picture plug-ins) is
// read ahead on a worker at start, so that those first uses find it in memory and the main
// thread waits for no disk.

#include <functional>

#include "Platform/Kit/Core/Files/FirstUseFiles.h"

namespace platform::kit {

// The facts of this process: its environment, Qt's icon themes and plug-in folders, the
// main bundle's pictures. Read on the main thread, from memory only.
FirstUseSetting firstUseSetting();

// Starts the worker that reads them ahead: first what the first window reads as it shows,
// then the rest, the compose table (the first key) before the alerts' icons. Both at the
// usual disk priority: at the lowest, a busy disk left them unread past the first key.
void warmFirstUsesAhead();
// The same with other reads (a test's).
void warmFirstUsesAhead(std::function<void()> firstWindowReads, std::function<void()> laterReads);

// Runs `then` on the main thread once what the first window reads is in memory: at once when
// no read-ahead is under way. The launch waits so, its event loop turning, rather than have
// the main thread wait for a busy disk as the first window shows.
void whenFirstWindowFilesRead(std::function<void()> then);

}  // namespace platform::kit
