/* Play.exe on an MP3 CD: opens playlist.m3u, beside this program, in the player that
   Windows associates with play lists, and says so when that fails. */

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>

static const wchar_t kPlayList[] = L"playlist.m3u";

/* The folder of this program, with its trailing backslash; 0 when it cannot be had. */
static int ProgramFolder(wchar_t* folder, DWORD capacity) {
    DWORD length = GetModuleFileNameW(NULL, folder, capacity);
    if (length == 0 || length >= capacity)
        return 0;
    while (length > 0 && folder[length - 1] != L'\\')
        --length;
    folder[length] = L'\0';
    return length > 0;
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show) {
    wchar_t path[MAX_PATH + 16];
    (void)instance;
    (void)previous;
    (void)commandLine;
    if (ProgramFolder(path, MAX_PATH) && lstrlenW(path) + lstrlenW(kPlayList) < MAX_PATH + 16) {
        lstrcatW(path, kPlayList);
        /* ShellExecute answers a value above 32 when it started something. */
        if ((INT_PTR)ShellExecuteW(NULL, L"open", path, NULL, NULL, show) > 32)
            return 0;
    }
    MessageBoxW(NULL,
                L"The play list of this disc could not be opened. "
                L"Open playlist.m3u on the disc with a music player.",
                L"Play", MB_OK | MB_ICONWARNING);
    return 1;
}
