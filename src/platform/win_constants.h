// The handheld's types and constants: handles, messages, styles, flags and the
// structures the device services take. Included by platform/win.h, which
// declares the services themselves; nothing here needs a definition.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Basic types -----------------------------------------------------------
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = std::uint32_t;
using BOOL = int;
using ATOM = std::uint16_t;
using WCHAR = char16_t;  // wide text is UTF-16 (Linux wchar_t is 32 bits)
using COLORREF = std::uint32_t;  // 0x00BBGGRR
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

struct WindowObject;  // a window: main window, dialog, control, menu bar
struct DeviceContext;
struct GdiObject;  // pen, brush, font or bitmap
struct ModuleObject;
struct MenuObject;
struct AcceleratorTable;
struct RegistryKey;
struct ResourceInfo;
struct DeferredPositions;

using HWND = WindowObject*;
using HDC = DeviceContext*;
using HGDIOBJ = GdiObject*;
using HPEN = GdiObject*;
using HBRUSH = GdiObject*;
using HFONT = GdiObject*;
using HBITMAP = GdiObject*;
using HICON = GdiObject*;
using HINSTANCE = ModuleObject*;
using HMENU = MenuObject*;
using HACCEL = AcceleratorTable*;
using HKEY = RegistryKey*;
using HRSRC = const ResourceInfo*;
using HGLOBAL = const void*;
using HDWP = DeferredPositions*;

struct RECT {
  LONG left, top, right, bottom;
};
struct POINT {
  LONG x, y;
};

constexpr WORD LOWORD(std::uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) {
  return static_cast<LPARAM>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
         (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

constexpr int MAX_PATH = 260;

// ---- Messages ----------------------------------------------------------------
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_SETTINGCHANGE = 0x001A;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_USER = 0x0400;

// WM_SYSCOMMAND: the window menu's Close (the close button); the low four bits
// are the system's own.
constexpr WPARAM SC_CLOSE = 0xF060;

// lParam of the key messages as the device's keyboard driver sends them: a repeat
// count of 1; a release also says the key was down before and is going up.
constexpr LPARAM KeyDownFlags = 1;
constexpr LPARAM KeyUpFlags = static_cast<LPARAM>(0xC0000001u);

// Control messages
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_GETSTATE = 0x00F2;
constexpr UINT STM_SETIMAGE = 0x0172;
constexpr UINT STM_GETIMAGE = 0x0173;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT UDM_SETRANGE = WM_USER + 101;
constexpr UINT UDM_GETRANGE = WM_USER + 102;
constexpr UINT UDM_SETPOS = WM_USER + 103;
constexpr UINT UDM_GETPOS = WM_USER + 104;
constexpr UINT SHCMBM_GETMENU = WM_USER + 402;

// WM_GETDLGCODE: the keys a control takes for itself instead of the dialog.
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;

constexpr LRESULT CB_ERR = -1;
constexpr LRESULT LB_ERR = -1;
constexpr WPARAM BST_UNCHECKED = 0;
constexpr WPARAM BST_CHECKED = 1;
constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;

// Virtual keys
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_NUMPAD0 = 0x60;
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_F2 = 0x71;
constexpr UINT VK_F10 = 0x79;

// Scroll codes of WM_VSCROLL (low word of wParam)
constexpr WORD SB_THUMBPOSITION = 4;
constexpr WORD SB_ENDSCROLL = 8;

// ---- Window, dialog and control styles (template values) -------------------
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
// A list box whose lines take heights of their own: here each is wrapped to the
// list's width and shown whole.
constexpr DWORD LBS_OWNERDRAWVARIABLE = 0x0020;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;  // a main window the user sizes (see GetWindowZoom)
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_CAPTIONOKBTN = 0x80000000;

constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_SETFOREGROUND = 0x200;
constexpr DWORD DS_CENTER = 0x800;
constexpr DWORD DS_SHELLFONT = 0x48;  // DS_SETFONT | DS_FIXEDSYS

constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_AUTOCHECKBOX = 0x3;
constexpr DWORD BS_MULTILINE = 0x2000;
constexpr DWORD BS_TYPEMASK = 0xF;

constexpr DWORD ES_CENTER = 0x1;
constexpr DWORD ES_MULTILINE = 0x4;
constexpr DWORD ES_AUTOVSCROLL = 0x40;
constexpr DWORD ES_AUTOHSCROLL = 0x80;
constexpr DWORD ES_READONLY = 0x800;
constexpr DWORD ES_NUMBER = 0x2000;

constexpr DWORD SS_LEFT = 0x0;
constexpr DWORD SS_CENTER = 0x1;
constexpr DWORD SS_ICON = 0x3;
constexpr DWORD SS_BITMAP = 0xE;
constexpr DWORD SS_NOPREFIX = 0x80;

constexpr DWORD CBS_DROPDOWNLIST = 0x3;
constexpr DWORD CBS_AUTOHSCROLL = 0x40;

constexpr DWORD UDS_SETBUDDYINT = 0x2;
constexpr DWORD UDS_ARROWKEYS = 0x20;

// Predefined control classes in a template's class field (0xFFFF, number)
constexpr WORD DLGCLASS_BUTTON = 0x0080;
constexpr WORD DLGCLASS_EDIT = 0x0081;
constexpr WORD DLGCLASS_STATIC = 0x0082;
constexpr WORD DLGCLASS_LISTBOX = 0x0083;
constexpr WORD DLGCLASS_SCROLLBAR = 0x0084;
constexpr WORD DLGCLASS_COMBOBOX = 0x0085;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// ---- Dialog controls: notifications, states and the styles the runtime reads --
// The notification code is the high word of WM_COMMAND's wParam, the id its low word.
constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) {
  return static_cast<WPARAM>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}
constexpr WORD BN_CLICKED = 0;
constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD EN_CHANGE = 0x0300;

constexpr LRESULT BST_PUSHED = 0x4;  // BM_GETSTATE bits beyond the tick
constexpr LRESULT BST_FOCUS = 0x8;

constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_GETCOUNT = 0x018B;

constexpr DWORD BS_CHECKBOX = 0x2;  // a check box that does not tick itself
constexpr DWORD ES_RIGHT = 0x2;
constexpr DWORD SS_RIGHT = 0x2;
constexpr DWORD SS_SIMPLE = 0xB;
constexpr DWORD SS_LEFTNOWORDWRAP = 0xC;
constexpr DWORD SS_TYPEMASK = 0x1F;
constexpr DWORD CBS_TYPEMASK = 0x3;
constexpr DWORD CBS_UPPERCASE = 0x2000;  // in the settings template; not applied

// ---- Message boxes -----------------------------------------------------------
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_TYPEMASK = 0xF;  // the buttons
constexpr UINT MB_ICONMASK = 0xF0;  // the icon

// ---- Drawing -----------------------------------------------------------------
constexpr UINT DT_CENTER = 0x1;
constexpr UINT DT_WORDBREAK = 0x10;
constexpr UINT DT_CALCRECT = 0x400;
constexpr UINT DT_NOPREFIX = 0x800;
constexpr UINT DT_INTERNAL = 0x1000;
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr LONG FW_NORMAL = 400;

// ---- Stock objects, pen styles, the failed colour ------------------------------
// GetStockObject
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;
// CreatePen
constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 5;
// What GetBkColor, SetBkColor, SetTextColor and GetPixel give for a bad DC or point.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

struct LOGFONTW {
  LONG lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight;
  BYTE lfItalic, lfUnderline, lfStrikeOut, lfCharSet;
  BYTE lfOutPrecision, lfClipPrecision, lfQuality, lfPitchAndFamily;
  WCHAR lfFaceName[32];
};
struct BITMAP {
  LONG bmType, bmWidth, bmHeight, bmWidthBytes;
  WORD bmPlanes, bmBitsPixel;
  void* bmBits;
};

// ---- Menus -------------------------------------------------------------------
constexpr UINT MF_BYCOMMAND = 0x0;
constexpr UINT MF_ENABLED = 0x0;
constexpr UINT MF_GRAYED = 0x1;
constexpr UINT MF_DISABLED = 0x2;
// What EnableMenuItem gives for an id the menu does not hold.
constexpr UINT MenuItemNotFound = 0xFFFFFFFF;

// ---- Window classes and windows ----------------------------------------------
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

constexpr UINT CS_VREDRAW = 0x1;
constexpr UINT CS_HREDRAW = 0x2;
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);
constexpr int SW_SHOW = 5;

// ---- Show commands, activation states, position flags --------------------------
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MINIMIZE = 6;
// WM_ACTIVATE, low word of wParam
constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;
// DeferWindowPos
constexpr UINT SWP_NOSIZE = 0x1;
constexpr UINT SWP_NOMOVE = 0x2;
constexpr UINT SWP_NOZORDER = 0x4;

struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra, cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  void* hCursor;
  HBRUSH hbrBackground;
  const WCHAR* lpszMenuName;
  const WCHAR* lpszClassName;
};

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
};

// ---- Shell (menu bar, dialog initialisation, activation) ---------------------
struct SHMENUBARINFO {
  DWORD cbSize;
  HWND hwndParent;
  DWORD dwFlags;
  UINT nToolBarId;
  HINSTANCE hInstRes;
  int nBmpId, cBmpImages;
  HWND hwndMB;
  COLORREF clrBk;
};
struct SHACTIVATEINFO {
  DWORD cbSize;
  HWND hwndLastFocus;
  UINT fSipUp : 1, fSipOnDeactivation : 1, fActive : 1, fReserved : 29;
};
struct SHINITDLGINFO {
  DWORD dwMask;
  HWND hDlg;
  DWORD dwFlags;
};
constexpr DWORD SHIDIM_FLAGS = 0x1;
constexpr DWORD SHIDIF_DONEBUTTON = 0x1;
constexpr DWORD SHIDIF_SIZEDLGFULLSCREEN = 0x4;
constexpr DWORD SHIDIF_SIPDOWN = 0x8;
constexpr DWORD SHIDIF_EMPTYMENU = 0x20;

// ---- Shell structure sizes, menu bar resource ------------------------------------
// cbSize as the device's 32-bit structures have it.
constexpr DWORD SHMENUBARINFO_SIZE = 36;
constexpr DWORD SHACTIVATEINFO_SIZE = 12;
// The buttons of a menu bar resource (the shell's toolbar format).
constexpr WORD I_IMAGENONE = 0xFFFE;
constexpr WORD NOMENU = 0xFFFF;
constexpr WORD TBSTATE_ENABLED = 0x04;
constexpr WORD TBSTYLE_DROPDOWN = 0x08;
constexpr WORD TBSTYLE_AUTOSIZE = 0x10;
// The soft-key bar's height in rows of the 240 x 320 screen (twice that at 480 x 640):
// the rows of the screen under the client area.
constexpr int SoftKeyBarHeight = 26;

// ---- Accelerator flags ------------------------------------------------------------
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;
