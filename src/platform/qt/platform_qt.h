// Inside the Qt platform: what its parts share with each other (and with the
// dialog runtime and the UI tests). The program itself never includes this.
#pragma once

#include <QFont>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/text_layout.h"
#include "platform/qt/faces/device_faces.h"
#include "platform/qt/window_object.h"

// ---- Application --------------------------------------------------------------
// Creates the QApplication when there is none yet and sets up the platform's own
// objects (message dispatcher, session-end signals). Safe to call often.
void EnsureApplication();
// The object that receives posted messages and paint requests; lives with qApp.
QObject* PlatformDispatcher();
// Runs call from the event loop, after the events already queued at a higher or
// the same priority (a paint request is posted low, after pending commands).
void PostPlatformCall(std::function<void()> call, int priority = 0);
// Whether RunMessageLoop is running (the handheld's GetMessage loop).
bool MainLoopRunning();
// The accelerator table the main loop translates with (null outside the loop).
HACCEL ActiveAccelerators();
// Drops a quit message posted while no loop ran (a program that ends before its
// loop posts one as its window goes), as a new process starts without it.
void ForgetPostedQuit();

// ---- Windows --------------------------------------------------------------------
// The class registered under name (RegisterClassW), else null.
const WNDCLASSW* FindWindowClass(const std::u16string& name);
class MainWindowWidget;
// The widget of a live main window (made by CreateWindowExW), else null.
MainWindowWidget* MainWidgetOf(HWND window);
// The main window paint requests go to: the last live one created.
HWND CurrentMainWindow();
// Every live main window (for FindWindowW and the session end).
std::vector<HWND> LiveMainWindows();
// The accelerator translation of the main loop, done by the main window's widget.
bool TranslateMainWindowAccelerator(HWND window, int virtualKey, bool control, bool shift,
                                    bool alt);
// Key and tap input of a main window widget (keys act on release).
int VirtualKeyOf(int qtKey, bool keypad);

// The screen's parts as the main window's accessible children
// (screen_access.cpp): installed with the first main window.
void InstallScreenAccess();

// Paint model: BeginPaint/EndPaint of the main window mark the paint handler.
bool MainWindowInPaint();

// ---- Modal state -----------------------------------------------------------------
// Message boxes (shown or answered by the test control) currently open.
int OpenMessageBoxCount();
// True while any message box, modal dialog or pop-up menu is open: the
// accelerators of the main window then do nothing.
bool AnyModalOpen();
// Closes every open message box (as Cancel, or OK when it has only OK).
void CloseOpenMessageBoxes();
// True once the session end has begun: boxes opened from then on are answered
// at once (Cancel, or OK) so the shutdown cannot hang on them.
bool SessionEnding();

// ---- Session end ---------------------------------------------------------------
// SIGTERM, SIGINT, SIGHUP: a close request of the main window. Installed with the
// application; RunMessageLoop calls this when it starts. A second signal gives
// the shutdown 2 s more to save, then ends the process as that signal does.
void InstallSessionEndHandlers();
void StartPendingSessionEnd();
// The grace after a second signal (tests; 0: the 2 s again).
void SetSessionEndGrace(int milliseconds);

// ---- Single instance ---------------------------------------------------------------
// The user's own folder where copies of the class meet: $XDG_RUNTIME_DIR when
// it is private and the socket name fits in it, else a private 0700 folder of
// the user's under the home ($XDG_STATE_HOME/marvik, then
// $XDG_CACHE_HOME/marvik, made when missing); empty when none will do (the
// copy then runs without the election, and says so).
QString RendezvousFolder(const std::u16string& className = u"Marvik");
// Where a copy of the class listens, in folder (by default the rendezvous folder):
// named after the class, not the title, which changes during a study.
QString SingleInstanceName(const std::u16string& className, const QString& folder);
QString SingleInstanceName(const std::u16string& className);
// The election, before a main window of the class is made: true when this
// process runs it (it holds the lock and listens, or has nowhere to meet);
// false when a copy of this user's holds it, which has then been asked to come
// to the front, or has not answered within RunningCopyWait() (said on standard
// error).
bool ClaimSingleInstance(const std::u16string& className);
void ReleaseSingleInstance(const std::u16string& className);
// The handle FindWindowW gives for a copy running in another process.
HWND RunningCopyWindow();
bool IsRunningCopyWindow(HWND window);
// Asks the copy that listens on name to come to the front, or only whether it
// answers; false unless a peer of this user answers.
bool AskRunningCopyToFront(const QString& name);
bool RunningCopyAnswers(const QString& name);
// How long a start waits in all for a running copy's answer, 1.5 s unless a
// test sets it (0 or less: back to 1.5 s).
void SetRunningCopyWait(int milliseconds);
int RunningCopyWait();
// How many front requests this process has received (tests observe it).
int FrontRequestsReceived();
// Raises a main window and its open modal windows.
void BringToFront(HWND window);
// Raises and activates a top-level widget (headless platforms cannot raise).
void RaiseWindow(QWidget* widget);

// ---- Registry ------------------------------------------------------------------------
// How many times the option file has been read from disk in this run, and the
// wall clock (seconds) its times are judged by, the system's when null: a file
// changed in the last seconds is read for every value (tests observe the one
// and move the other).
int OptionFileReads();
void SetOptionFileClock(std::function<time_t()> now);
// Forgets that an option file was set aside in this run, as a new process starts
// (tests that set one aside leave the next test a run without it).
void ForgetOptionFileSetAside();

// ---- Timers --------------------------------------------------------------------------
void KillTimersOf(HWND window);

// ---- Drawing --------------------------------------------------------------------------
// The device screen's scale: 2 when the main window is 480 pixels wide or more
// (a 480 x 640 device), else 1.
inline int ScreenScaleOfWidth(int width) { return width >= 480 ? 2 : 1; }
int DeviceScreenScale();
// Where the device screen a top-level widget shows lies on the desktop: a main
// window's client area and bar as it shows them, else the widget itself.
QRect DeviceScreenArea(const QWidget* window);
// The platform's font for a LOGFONTW (lfHeight > 0: cell height in pixels), its
// line spacing, equal to the cell height, and the baseline's place in the cell.
QFont FontOfLogFont(const LOGFONTW& font);
int CellHeightOfLogFont(const LOGFONTW& font);
int AscentOfLogFont(const LOGFONTW& font);
// The system font: Tahoma Bold with 13-pixel cells, 26 on the doubled screen;
// that of the current main window's screen (SystemLogFontAt: of a given scale).
LOGFONTW SystemLogFont();
// The same as a Qt font: the soft-key bar, pop-up menus and message boxes.
QFont SystemFontAt(int scale);
// The style of the shell's pop-ups and message boxes at a screen scale, which
// makes every part of them twice its size on the doubled screen; null (the
// application's own) at 1.
QStyle* ShellStyleAt(int scale);
// The style of a text box's scroll bar: a darker thumb on a pale track.
QStyle* TextScrollBarStyle();
// Gives the soft-key bar the size of a screen scale (26 pixels high at 1).
void ScaleSoftKeyBar(QWidget* bar, int scale);
// Opens the pop-up of the bar's soft key index (0 the first button with a
// pop-up, 1 the second) and returns when it closes; false when there is no such
// key or it is greyed.
bool PressSoftKey(QWidget* bar, int index);
// The pixels of a bitmap or icon object; a null image for anything else.
QImage ImageOfGdiObject(HGDIOBJ object);
// A new bitmap object holding image (converted to RGB32).
HBITMAP BitmapFromImage(const QImage& image);
// A new icon object holding image.
HICON IconFromImage(const QImage& image);

// ---- Text ------------------------------------------------------------------------------
// The text without mnemonic marks: '&' marks the next character, "&&" shows
// one '&' (text drawn without DT_NOPREFIX, statics without SS_NOPREFIX).
QString WithoutPrefixMarks(const QString& text);
// The lines DT_WORDBREAK makes of text in font at width (what DrawTextW draws).
QStringList WordBreakLines(const QString& text, const QFont& font, int width);
inline QString QStringOfWide(const WCHAR* text) {
  return text ? QString::fromUtf16(text) : QString();
}
inline QString QStringOfWide(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}
