// Start-up, the main window with its menu bar, the message loop and shutdown.
#include "app/main_window.h"

#include "app/commands.h"
#include "bank/comments.h"
#include "bank/key_file.h"
#include "platform/data_folders.h"
#include "platform/folder_use.h"
#include "res/resources.h"
#include "settings/settings.h"
#include "study/answer_memory.h"
#include "study/done_table.h"
#include "study/exam_rules.h"
#include "study/screen_geometry.h"
#include "study/study_state.h"
#include "study/topic_training.h"
#include "view/answer_cursor.h"
#include "view/painter.h"

HINSTANCE AppInstance = nullptr;
HWND MainWindow = nullptr;
HWND MenuBar = nullptr;
HDC WindowDC = nullptr;
SHACTIVATEINFO ActivationInfo = {};
WCHAR ProgramDir[ProgramDirSize] = {};
WCHAR ContentDir[ProgramDirSize] = {};
WCHAR ProgressDir[ProgramDirSize] = {};

namespace {

constexpr int NameSize = 100;

// Set once ProgramDir is known: only then may shutdown write result.dat.
bool ProgramDirKnown = false;

// ProgramDir := folder of the program file. False when the path does not fit
// (the handheld never had such paths; nothing may be written elsewhere).
bool FindProgramDir() {
  const DWORD length = GetModuleFileNameW(nullptr, ProgramDir, ProgramDirSize);
  if (length == 0 || length >= static_cast<DWORD>(ProgramDirSize)) {
    ProgramDir[0] = 0;
    return false;
  }
  for (DWORD i = length; i-- > 0;) {
    if (ProgramDir[i] == u'/') {
      ProgramDir[i] = 0;
      return true;
    }
  }
  // A bare file name: the program sits in the current folder.
  ProgramDir[0] = u'.';
  ProgramDir[1] = 0;
  return true;
}

// ContentDir and ProgressDir for the program in ProgramDir.
void FindContentAndProgressDirs() {
  char programDir[4 * ProgramDirSize];
  WideToUtf8(ProgramDir, programDir, sizeof programDir);
  const DataFolders folders =
      FindDataFolders(programDir, CurrentXdgVariables(), ProgramDirSize);
  if (Utf8ToWide(folders.content.c_str(), ContentDir, ProgramDirSize) < 0) ContentDir[0] = 0;
  if (Utf8ToWide(folders.progress.c_str(), ProgressDir, ProgramDirSize) < 0) ProgressDir[0] = 0;
}

}  // namespace

// The window is created at the platform's 240 x 320 before the settings are
// read; the doubled screen needs the doubled window. Sizes the window so that its
// client area is the screen of the current scale less the menu bar, whatever the
// window adds around its client.
void FitWindowToScreen() {
  const LONG s = Settings.DisplayScale.x == 2 ? 2 : 1;
  RECT window{};
  RECT client{};
  GetWindowRect(MainWindow, &window);
  GetClientRect(MainWindow, &client);
  const LONG frameWidth = (window.right - window.left) - (client.right - client.left);
  const LONG frameHeight = (window.bottom - window.top) - (client.bottom - client.top);
  // The width first: the bar is drawn at the size of the screen it is on.
  MoveWindow(MainWindow, window.left, window.top, ScreenWidth * s + frameWidth,
             window.bottom - window.top, FALSE);
  LONG bar = 0;
  if (MenuBar) {
    RECT menuBar{};
    GetWindowRect(MenuBar, &menuBar);
    bar = menuBar.bottom - menuBar.top;
  }
  MoveWindow(MainWindow, window.left, window.top, ScreenWidth * s + frameWidth,
             ScreenHeight * s - bar + frameHeight, FALSE);
}

// The window as the last run left it: its screen's factor, and maximised or
// not. A value out of range leaves the window at its first size.
void RestoreWindow() {
  const std::int32_t v = Settings.nWindow;
  const std::int32_t zoom = v & ~WindowMaximized;
  if (v < 0 || zoom < 1 || zoom > LargestWindowZoom) return;
  SetWindowZoom(MainWindow, zoom);
  if (v & WindowMaximized) ShowWindow(MainWindow, SW_SHOWMAXIMIZED);
}

namespace {

// nWindow for the next run: the factor the screen is drawn at now.
void KeepWindow() {
  if (!MainWindow) return;
  Settings.nWindow = GetWindowZoom(MainWindow) | (IsZoomed(MainWindow) ? WindowMaximized : 0);
}

void OnCreate(HWND window) {
  SHMENUBARINFO info{};
  info.cbSize = SHMENUBARINFO_SIZE;
  info.hwndParent = window;
  info.nToolBarId = MenuBarId;
  info.hInstRes = AppInstance;
  MenuBar = SHCreateMenuBar(&info) ? info.hwndMB : nullptr;
  ActivationInfo = {};
  ActivationInfo.cbSize = SHACTIVATEINFO_SIZE;
}

void OnDestroy() {
  if (ProgramDirKnown) SaveAtShutdown();
  ProgramDirKnown = false;
  // The last file of the folders is stored: an import may replace them now.
  ReleaseFoldersInUse();
  ReleaseDC(MainWindow, WindowDC);
  WindowDC = nullptr;
  if (MenuBar) DestroyWindow(MenuBar);
  MenuBar = nullptr;
  PostQuitMessage(0);
}

void OnPaint(HWND window) {
  PAINTSTRUCT ps{};
  BeginPaint(window, &ps);
  PaintScreen(StudyState.CurrentTicket, StudyState.CurrentQuestion);
  DrawAnswerCursor();
  EndPaint(window, &ps);
}

}  // namespace

// The done table first (releasing an exam's unanswered questions), then the
// options, the cursor colour last; the options' file is written once, with the
// colour in it, so the exit hook that writes the colour again finds it stored.
void SaveAtShutdown() {
  KeepWindow();
  BeginSettingsSave();
  SaveSettings();
  WriteCursorColor();
  EndSettingsSave();
}

void Repaint() { SendMessageW(MainWindow, WM_PAINT, 0, 0); }

int WinMain(HINSTANCE instance, HINSTANCE, const WCHAR*, int show) {
  ProgramDirKnown = false;
  if (!CreateMainWindow(instance, show)) return 0;
  HACCEL accelerators = LoadAcceleratorsW(instance, AcceleratorTableId);
  LoadSettings();
  if (Settings.DisplayScale.x == 2) FitWindowToScreen();
  RestoreWindow();
  WindowDC = GetDC(MainWindow);
  Repaint();  // the splash with the loading line

  if (!FindProgramDir()) {
    MessageBoxW(MainWindow, u"Слишком длинный путь к программе.", u"Ошибка",
                MB_OK | MB_ICONINFORMATION);
    DestroyWindow(MainWindow);
    MainWindow = nullptr;
    return 0;
  }
  FindContentAndProgressDirs();
  // Held while it runs: an import never replaces the folders it reads and saves in.
  if (!HoldDataFolders(ContentDir, ProgressDir, ProgramDir)) {
    DestroyWindow(MainWindow);
    MainWindow = nullptr;
    return 1;
  }
  ProgramDirKnown = true;
  LoadDoneTable();
  LoadAnswerMemory();
  LoadComments();
  // A damaged answer key closes the window: the loop then only takes the quit.
  if (!LoadContentKey()) return RunMessageLoop(accelerators);
  LoadTrainingTopics();
  LookForWholeTickets();
  crt::srand(GetTickCount());
  StudyState.DataReady = 1;
  Repaint();  // the title screen alone

  return RunMessageLoop(accelerators);
}

bool CreateMainWindow(HINSTANCE instance, int show) {
  AppInstance = instance;
  SHInitExtraControls();
  WCHAR title[NameSize] = {};
  WCHAR className[NameSize] = {};
  LoadStringW(instance, WindowTitleId, title, NameSize);
  LoadStringW(instance, WindowClassId, className, NameSize);

  if (HWND running = FindWindowW(className, title)) {
    // The low bit brings the running copy's owned pop-ups forward as well.
    SetForegroundWindow(
        reinterpret_cast<HWND>(reinterpret_cast<std::uintptr_t>(running) | 0x1));
    return false;
  }
  if (!RegisterMainWindowClass(instance, className)) return false;

  // Sized by the user: the screen is then drawn at the largest whole factor
  // that fits the window.
  MainWindow = CreateWindowExW(0, className, title, WS_VISIBLE | WS_THICKFRAME, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                               instance, nullptr);
  if (!MainWindow) return false;

  if (MenuBar) {
    RECT window{};
    RECT menuBar{};
    GetWindowRect(MainWindow, &window);
    GetWindowRect(MenuBar, &menuBar);
    window.bottom -= menuBar.bottom - menuBar.top;
    MoveWindow(MainWindow, window.left, window.top, window.right - window.left,
               window.bottom - window.top, FALSE);
  }
  ShowWindow(MainWindow, show);
  UpdateWindow(MainWindow);
  return true;
}

ATOM RegisterMainWindowClass(HINSTANCE instance, const WCHAR* className) {
  WNDCLASSW wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = MainWindowProc;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = 0;
  wc.hInstance = instance;
  wc.hIcon = LoadIconW(instance, AppIconId);
  wc.hCursor = nullptr;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = className;
  return RegisterClassW(&wc);
}

LRESULT MainWindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE:
      OnCreate(window);
      return 0;
    case WM_DESTROY:
      OnDestroy();
      return 0;
    case WM_ACTIVATE:
      SHHandleWMActivate(window, w, l, &ActivationInfo, 0);
      return 0;
    case WM_SETTINGCHANGE:
      SHHandleWMSettingChange(window, w, l, &ActivationInfo);
      return 0;
    case WM_PAINT:
      OnPaint(window);
      return 0;
    case WM_COMMAND:
      if (HandleCommand(window, w, l)) return 0;
      return DefWindowProcW(window, message, w, l);
    case WM_SYSCOMMAND:
      // The window's close button asks as "Выход" does; WM_CLOSE itself (the
      // confirmed exit, the session's end) closes without asking.
      if ((w & 0xFFF0) == SC_CLOSE) {
        HandleCommand(window, CmdExit, 0);
        return 0;
      }
      return DefWindowProcW(window, message, w, l);
    case WM_KEYUP:
      HandleKeyUp(static_cast<UINT>(w));
      return 0;
    case WM_LBUTTONUP:
      HandleStylusUp(l);
      return 0;
    default:
      return DefWindowProcW(window, message, w, l);
  }
}
