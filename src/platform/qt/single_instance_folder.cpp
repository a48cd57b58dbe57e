// Where copies of the program meet: the user's runtime folder, else a private
// folder under the user's home, and the socket's name in it.
#include <pwd.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>

#include "platform/base/files.h"
#include "platform/qt/platform_qt.h"
#include "platform/qt/single_instance_socket.h"

namespace {

// Whether the path up to the folder passes the rule of the user's own files:
// only links the user or root made, no folder on the way that another user
// owns and others may write. Whoever may change a folder above could swap the
// meeting folder for another one, and a second copy would run unseen.
bool TrustedPath(const QByteArray& path) {
  std::string real;
  return TrustedFolder(path.toStdString(), &real).error == 0;
}

// A folder that is this user's alone: not a link, owned by the user, closed to
// everyone else, reached through trusted folders only.
bool IsPrivateFolder(const QByteArray& path) {
  struct stat st {};
  if (path.isEmpty() || path[0] != '/' || ::lstat(path.constData(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0 &&
         TrustedPath(path);
}

bool IsAbsolute(const QByteArray& path) { return !path.isEmpty() && path[0] == '/'; }

// The user's home: $HOME, else the password database's.
QByteArray HomeFolder() {
  const QByteArray home = qgetenv("HOME");
  if (IsAbsolute(home)) return home;
  if (const passwd* user = ::getpwuid(::getuid()); user && IsAbsolute(user->pw_dir))
    return user->pw_dir;
  return {};
}

// The folder of the program's own under $variable, or under home + fallback
// when the variable is unset or relative; empty without a home.
QByteArray FolderUnderHome(const char* variable, const char* fallback) {
  QByteArray base = qgetenv(variable);
  if (!IsAbsolute(base)) {
    const QByteArray home = HomeFolder();
    if (home.isEmpty()) return {};
    base = home + fallback;
  }
  while (base.size() > 1 && base.endsWith('/')) base.chop(1);
  return (base == "/" ? QByteArray() : base) + "/marvik";
}

// Makes path (with its missing parents, each 0700) a private folder of the
// user's; true when it is one afterwards. A folder of the user's that others
// may enter is closed to them.
bool MakePrivateFolder(const QByteArray& path) {
  if (!TrustedPath(path)) return false;
  for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
    ::mkdir(path.left(slash).constData(), 0700);
  ::mkdir(path.constData(), 0700);
  struct stat st {};
  if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
    return false;
  if ((st.st_mode & 077) != 0) ::chmod(path.constData(), 0700);
  return IsPrivateFolder(path);
}

bool NameFits(const std::u16string& className, const QString& folder) {
  sockaddr_un address{};
  return AddressOf(SingleInstanceName(className, folder), address);
}

}  // namespace

QString RendezvousFolder(const std::u16string& className) {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (IsPrivateFolder(runtime) && NameFits(className, QFile::decodeName(runtime)))
    return QFile::decodeName(runtime);
  // No usable runtime folder: a private one under the user's home, where no
  // other user can take the name first.
  for (const QByteArray& own : {FolderUnderHome("XDG_STATE_HOME", "/.local/state"),
                                FolderUnderHome("XDG_CACHE_HOME", "/.cache")}) {
    if (!own.isEmpty() && NameFits(className, QFile::decodeName(own)) && MakePrivateFolder(own))
      return QFile::decodeName(own);
  }
  return {};
}

QString SingleInstanceName(const std::u16string& className, const QString& folder) {
  if (folder.isEmpty()) return {};
  QString name = QStringOfWide(className);
  for (QChar& c : name)
    if (!c.isLetterOrNumber()) c = u'_';
  return folder + QStringLiteral("/marvik-") + name;
}

QString SingleInstanceName(const std::u16string& className) {
  return SingleInstanceName(className, RendezvousFolder(className));
}
