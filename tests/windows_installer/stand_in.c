/* A tiny Windows GUI program that the installer test packages in place of orlix-writing.exe.
 *
 * When started it appends one line, "<build> started", to a marker file and exits: the test
 * reads the line to see that (and which build of) the installed program was started. The
 * marker is the Windows path in ORLIX_STAND_IN_MARKER, or %TEMP%\orlix-stand-in-started.txt.
 * ORLIX_STAND_IN_LINGER_MS keeps it running that many milliseconds after writing the line,
 * so that the test can update over a program that is still running. STAND_IN_BUILD (a
 * compile-time string) tells builds apart and makes their bytes differ.
 *
 * Single-threaded; no window is ever shown. */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#ifndef STAND_IN_BUILD
#define STAND_IN_BUILD "a"
#endif

static const char kLine[] = STAND_IN_BUILD " started\r\n";

static DWORD marker_path(wchar_t* path, DWORD size) {
  DWORD n = GetEnvironmentVariableW(L"ORLIX_STAND_IN_MARKER", path, size);
  if (n > 0 && n < size) return n;
  static const wchar_t kName[] = L"orlix-stand-in-started.txt";
  n = GetTempPathW(size, path);
  if (n == 0 || n + sizeof kName / sizeof kName[0] > size) return 0;
  lstrcpyW(path + n, kName);
  return n + sizeof kName / sizeof kName[0] - 1;
}

static DWORD linger_ms(void) {
  wchar_t text[16];
  DWORD n = GetEnvironmentVariableW(L"ORLIX_STAND_IN_LINGER_MS", text, 16);
  DWORD ms = 0;
  if (n == 0 || n >= 16) return 0;
  for (DWORD i = 0; i < n && text[i] >= L'0' && text[i] <= L'9' && ms < 600000; ++i) {
    ms = ms * 10 + (DWORD)(text[i] - L'0');
  }
  return ms;
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR command_line, int show) {
  (void)instance;
  (void)previous;
  (void)command_line;
  (void)show;
  wchar_t path[MAX_PATH + 1];
  if (marker_path(path, MAX_PATH + 1) == 0) return 2;
  HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return 3;
  DWORD written = 0;
  BOOL ok = WriteFile(file, kLine, sizeof kLine - 1, &written, NULL);
  CloseHandle(file);
  if (!ok || written != sizeof kLine - 1) return 4;
  Sleep(linger_ms());
  return 0;
}
