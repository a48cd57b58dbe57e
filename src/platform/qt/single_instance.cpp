// One running copy per user: the process with a main window listens on a local
// socket named after the window class and the user id. FindWindowW finds a
// window of this process, or else a copy that answers on that name; asking that
// copy to come to the front is one line over the socket.
#include <unistd.h>

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <map>

#include "platform/qt/main_window_widget.h"
#include "platform/qt/platform_qt.h"

namespace {

constexpr int AnswerWaitMs = 1000;
const QByteArray FrontRequest = "front\n";

WindowObject RunningCopy;  // stands for the main window of the other process
QString runningCopyName;   // where FindWindowW found it
int frontRequests = 0;

std::map<QString, QPointer<QLocalServer>>& Servers() {
  static auto* servers = new std::map<QString, QPointer<QLocalServer>>;
  return *servers;
}

void Serve(QLocalServer* server, const std::u16string& className) {
  QObject::connect(server, &QLocalServer::newConnection, server, [server, className] {
    while (QLocalSocket* socket = server->nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, className] {
        while (socket->canReadLine()) {
          if (socket->readLine() != FrontRequest) continue;
          ++frontRequests;
          for (HWND w : LiveMainWindows())
            if (w->className == className) {
              BringToFront(w);
              break;
            }
        }
      });
    }
  });
}

}  // namespace

QString SingleInstanceName(const std::u16string& className) {
  QString name = QStringOfWide(className);
  for (QChar& c : name)
    if (!c.isLetterOrNumber()) c = u'_';
  return QStringLiteral("marvik-%1-%2").arg(name).arg(static_cast<qulonglong>(::getuid()));
}

HWND RunningCopyWindow() { return &RunningCopy; }
bool IsRunningCopyWindow(HWND window) { return window == &RunningCopy; }
int FrontRequestsReceived() { return frontRequests; }

bool RunningCopyAnswers(const QString& name) {
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(AnswerWaitMs)) return false;
  socket.disconnectFromServer();
  return true;
}

bool AskRunningCopyToFront(const QString& name) {
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(AnswerWaitMs)) return false;
  socket.write(FrontRequest);
  const bool sent = socket.waitForBytesWritten(AnswerWaitMs);
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(AnswerWaitMs);
  return sent;
}

void ListenForSecondCopies(const std::u16string& className) {
  EnsureApplication();
  const QString name = SingleInstanceName(className);
  auto& servers = Servers();
  if (servers[name] && servers[name]->isListening()) return;
  // No socket options: with them Qt replaces a name in use instead of failing.
  // The socket file is the user's alone anyway (connecting needs write access).
  auto* server = new QLocalServer(PlatformDispatcher());
  if (!server->listen(name) && server->serverError() == QAbstractSocket::AddressInUseError &&
      !RunningCopyAnswers(name)) {
    // Left behind by a copy that crashed: nobody answers on it.
    QLocalServer::removeServer(name);
    server->listen(name);
  }
  if (!server->isListening()) {
    delete server;
    return;
  }
  Serve(server, className);
  servers[name] = server;
}

void StopListeningForSecondCopies(const std::u16string& className) {
  auto& servers = Servers();
  auto it = servers.find(SingleInstanceName(className));
  if (it == servers.end()) return;
  if (it->second) {
    it->second->close();
    it->second->deleteLater();
  }
  servers.erase(it);
}

void BringToFront(HWND window) {
  MainWindowWidget* widget = MainWidgetOf(window);
  if (!widget) return;
  if (widget->isMinimized()) widget->showNormal();
  widget->show();
  RaiseWindow(widget);
  // Its open message box or dialog comes along, on top.
  if (QWidget* modal = QApplication::activeModalWidget()) RaiseWindow(modal);
}

void RaiseWindow(QWidget* widget) {
  static const bool canRaise = QGuiApplication::platformName() != QLatin1String("offscreen") &&
                               QGuiApplication::platformName() != QLatin1String("minimal");
  if (canRaise) widget->raise();
  widget->activateWindow();
}

HWND FindWindowW(const WCHAR* className, const WCHAR* title) {
  EnsureApplication();
  for (HWND w : LiveMainWindows()) {
    if (className && w->className != className) continue;
    if (title && w->widget->windowTitle() != QStringOfWide(title)) continue;
    return w;
  }
  if (!className) return nullptr;
  // Another process: found by its class alone, whatever its title shows now.
  const QString name = SingleInstanceName(className);
  if (!RunningCopyAnswers(name)) return nullptr;
  runningCopyName = name;
  return &RunningCopy;
}

BOOL SetForegroundWindow(HWND window) {
  // The low bit asks for the window's owned pop-ups too; they come along anyway.
  auto* target = reinterpret_cast<HWND>(reinterpret_cast<std::uintptr_t>(window) &
                                        ~static_cast<std::uintptr_t>(1));
  if (!target) return FALSE;
  if (IsRunningCopyWindow(target))
    return !runningCopyName.isEmpty() && AskRunningCopyToFront(runningCopyName) ? TRUE : FALSE;
  if (!MainWidgetOf(target)) return FALSE;
  BringToFront(target);
  return TRUE;
}
