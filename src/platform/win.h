// The device services the trainer relies on, with the handheld's own names
// (their types and constants: platform/win_constants.h). Plain C++: the core
// includes this and nothing of Qt.
// The window side is provided on Qt 6 (platform/qt); the core tests link a
// headless device (platform/headless) that records what the program asked of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/win_constants.h"

// ---- Registry ------------------------------------------------------------------
// The root key is the address of an object the platform defines, so it is a
// constant already during static initialisation (the answer cursor reads its
// colour before the entry function runs).
extern RegistryKey RegistryRootLocalMachine;
inline const HKEY HKEY_LOCAL_MACHINE = &RegistryRootLocalMachine;
constexpr LONG ERROR_SUCCESS = 0;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD KEY_READ = 0x20019;
constexpr DWORD KEY_WRITE = 0x20006;

// ---- Registry results -------------------------------------------------------------
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_WRITE_FAULT = 29;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;
// RegCreateKeyExW's disposition
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

LONG RegOpenKeyExW(HKEY root, const WCHAR* subKey, DWORD options, DWORD access, HKEY* result);
LONG RegCreateKeyExW(HKEY root, const WCHAR* subKey, DWORD reserved, WCHAR* cls,
                     DWORD options, DWORD access, void* security, HKEY* result,
                     DWORD* disposition);
LONG RegQueryValueExW(HKEY key, const WCHAR* name, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* size);
LONG RegSetValueExW(HKEY key, const WCHAR* name, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD size);
// Puts what was written under the key into the store now; the store also
// takes it when the last handle of the key is closed.
LONG RegFlushKey(HKEY key);
LONG RegCloseKey(HKEY key);
// The store's file is read only while it is a regular file of at most
// LargestOptionFile bytes; anything else reads as an empty store and is kept
// beside under a ".bad" name, never written over. True, once that happened in
// this run, with the name it is kept under in keptAs, capacity units (""
// when it could not be moved).
constexpr std::int64_t LargestOptionFile = 1 << 20;
bool OptionFileSetAside(WCHAR* keptAs, std::size_t capacity);

// ---- Time --------------------------------------------------------------------
struct SYSTEMTIME {
  WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};
struct FILETIME {
  DWORD dwLowDateTime, dwHighDateTime;
};

void Sleep(DWORD milliseconds);  // blocks the user-interface thread, as on the device
DWORD GetTickCount();            // milliseconds of a monotonic clock
void GetSystemTime(SYSTEMTIME* now);  // wall clock, UTC
BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft);  // pure conversions
BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st);
constexpr UINT USER_TIMER_MINIMUM = 10;  // SetTimer's shortest period, in ms
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT_PTR id);

// ---- Random sources ------------------------------------------------------------
// The handheld runtime's generator: 15-bit values from the classic LCG.
namespace crt {
constexpr int RandMax = 0x7FFF;  // largest value of rand()
void srand(unsigned seed);
int rand();
}  // namespace crt
DWORD Random();  // the platform's 32-bit generator, seeded by the platform

// ---- Files -----------------------------------------------------------------------
// Modes "r" (text: CR LF reads as LF), "rb", "w", "wb". Paths are full paths as
// built by JoinProgramPath. A null stream when the file cannot be opened; for
// reading, only a regular file (or a link to one) opens (OpenRegularFile).
std::FILE* _wfopen(const WCHAR* path, const WCHAR* mode);
// Writes the whole file through a temporary file in the same folder that is
// flushed to disk and renamed over the target: the old file stays whole unless
// the new one is complete. A file that holds these bytes already is left alone;
// a file without write permission is not replaced (false), not even for root;
// a link is written through to its target when the user or root made it. In
// a folder the user may not write, a file the user may is written over in
// place. Nothing is written in a folder that another user owns and others may
// write, nor below one. False when anything failed.
bool ReplaceFileContents(const WCHAR* path, const void* data, std::size_t size);
// Opens one of the user's own files for reading, as "rb": by the rules of
// ReplaceFileContents, a link only when the user or root made it, nothing from
// a folder others may change. Null otherwise, as for a missing file.
std::FILE* OpenOwnFile(const WCHAR* path);
// Tells a failed save of path now, on standard error ("marvik: не удалось
// сохранить <path>: <reason>"), and takes it out of the failures the session
// end tells: for a file the program can do without.
void ReportFailedSaveNow(const WCHAR* path);
// Removes an empty folder; false for anything else (a file, a folder with files).
BOOL RemoveDirectoryW(const WCHAR* path);

// Full path of the program file ('/' separators), at most capacity - 1 units.
// Returns the length, or capacity when the path does not fit (nothing is cut).
DWORD GetModuleFileNameW(HINSTANCE module, WCHAR* buffer, DWORD capacity);

// ---- Text --------------------------------------------------------------------
std::size_t WideLength(const WCHAR* s);
int WideCompare(const WCHAR* a, const WCHAR* b);
// Copies src into dst of capacity units; false (and dst empty) when it does not fit.
bool WideCopy(WCHAR* dst, std::size_t capacity, const WCHAR* src);
// printf-style formatting: format and %s arguments in UTF-8, result in UTF-16.
// Returns the length, or -1 when the result does not fit (dst then empty).
int FormatWide(WCHAR* dst, std::size_t capacity, const char* format, ...);
// dst := ProgramDir + tail, where tail is written as on the device
// ("\Texts\1-1.txt") and every backslash becomes '/'. False when it does not fit.
bool JoinProgramPath(WCHAR* dst, std::size_t capacity, const WCHAR* programDir,
                     const WCHAR* tail);
// Wide <-> UTF-8 for the few places that talk to the C library.
int WideToUtf8(const WCHAR* src, char* dst, std::size_t capacity);
int Utf8ToWide(const char* src, WCHAR* dst, std::size_t capacity);
int _wtol(const WCHAR* s);
WCHAR* _itow(int value, WCHAR* buffer, int radix);

// ---- Windows, messages, message boxes --------------------------------------------
ATOM RegisterClassW(const WNDCLASSW* wc);
HWND CreateWindowExW(DWORD exStyle, const WCHAR* className, const WCHAR* title, DWORD style,
                     int x, int y, int width, int height, HWND parent, HMENU menu,
                     HINSTANCE instance, void* param);
HWND FindWindowW(const WCHAR* className, const WCHAR* title);
BOOL SetForegroundWindow(HWND window);
BOOL ShowWindow(HWND window, int command);
BOOL UpdateWindow(HWND window);
BOOL DestroyWindow(HWND window);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL GetClientRect(HWND window, RECT* rect);
BOOL IsZoomed(HWND window);  // maximised
// The desktop's main window of style WS_THICKFRAME keeps the client size the
// program gives it and draws it at the largest whole factor (1, 2, 3 ...) that
// fits the window, centred; every coordinate the program sees stays in pixels
// of that client size. The factor it is drawn at now, 1 for other windows; and
// a normal window sized to show its client area at zoom (kept within the
// desktop), FALSE when it is not such a window.
int GetWindowZoom(HWND window);
BOOL SetWindowZoom(HWND window, int zoom);
BOOL SetWindowTextW(HWND window, const WCHAR* text);
int GetWindowTextW(HWND window, WCHAR* text, int capacity);
HWND GetParent(HWND window);  // a control's dialog
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
LRESULT SendMessageW(HWND window, UINT message, WPARAM w, LPARAM l);  // runs the handler now
BOOL PostMessageW(HWND window, UINT message, WPARAM w, LPARAM l);
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM w, LPARAM l);
void PostQuitMessage(int code);
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
HDC BeginPaint(HWND window, PAINTSTRUCT* ps);
BOOL EndPaint(HWND window, const PAINTSTRUCT* ps);
// Runs the thread's message loop with the accelerator table until the quit
// message; returns its code (the handheld's GetMessage/Translate/Dispatch loop).
int RunMessageLoop(HACCEL accelerators);
int MessageBoxW(HWND owner, const WCHAR* text, const WCHAR* caption, UINT type);

// ---- Resources -------------------------------------------------------------------
HINSTANCE GetProgramInstance();
int LoadStringW(HINSTANCE instance, UINT id, WCHAR* buffer, int capacity);
HICON LoadIconW(HINSTANCE instance, UINT id);
HBITMAP LoadBitmapW(HINSTANCE instance, UINT id);
BOOL DestroyIcon(HICON icon);
HACCEL LoadAcceleratorsW(HINSTANCE instance, UINT id);
constexpr UINT RT_DIALOG = 5;
HRSRC FindResourceW(HINSTANCE instance, UINT id, UINT type);
HGLOBAL LoadResource(HINSTANCE instance, HRSRC resource);

// ---- Shell ---------------------------------------------------------------------
BOOL SHInitExtraControls();
BOOL SHCreateMenuBar(SHMENUBARINFO* info);
BOOL SHHandleWMActivate(HWND window, WPARAM w, LPARAM l, SHACTIVATEINFO* info, DWORD flags);
BOOL SHHandleWMSettingChange(HWND window, WPARAM w, LPARAM l, SHACTIVATEINFO* info);
BOOL SHInitDialog(SHINITDLGINFO* info);
HBITMAP SHLoadImageFile(const WCHAR* path);  // 0 when the file cannot be decoded
// The size SHLoadImageFile's bitmap of the file would have, read from its
// header (or the kept bitmap) without decoding it; FALSE where it would give 0
// for the file's size or kind.
BOOL PictureFileSize(const WCHAR* path, int* width, int* height);
// The widest and tallest picture SHLoadImageFile decodes; a larger one gives 0,
// as on the device, which had no memory for such a bitmap. The content checker
// judges pictures by the same limit.
constexpr int LargestPictureSide = 2048;
UINT EnableMenuItem(HMENU menu, UINT id, UINT flags);
BOOL DrawMenuBar(HWND window);

// ---- Dialogs -----------------------------------------------------------------------
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, const void* dialogTemplate, HWND owner,
                                DLGPROC proc, LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);
HWND GetDlgItem(HWND dialog, int id);
BOOL SetDlgItemTextW(HWND dialog, int id, const WCHAR* text);
UINT GetDlgItemTextW(HWND dialog, int id, WCHAR* text, int capacity);
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM w, LPARAM l);
BOOL MapDialogRect(HWND dialog, RECT* rect);
HDWP BeginDeferWindowPos(int count);
HDWP DeferWindowPos(HDWP positions, HWND window, HWND after, int x, int y, int width,
                    int height, UINT flags);
BOOL EndDeferWindowPos(HDWP positions);

// ---- Drawing -------------------------------------------------------------------------
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int which);
int GetObjectW(HGDIOBJ object, int size, void* out);  // LOGFONTW or BITMAP
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
HFONT CreateFontIndirectW(const LOGFONTW* font);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL LineTo(HDC dc, int x, int y);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF color);
int DrawTextW(HDC dc, const WCHAR* text, int length, RECT* rect, UINT format);
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy,
                int sw, int sh, DWORD rop);
COLORREF GetPixel(HDC dc, int x, int y);
// How StretchBlt shrinks and stretches: COLORONCOLOR (the default) takes the
// nearest pixel, HALFTONE averages.
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;
int SetStretchBltMode(HDC dc, int mode);
