#include "app/InstanceGuard.h"

#include "app/InstanceGuardName.h"
#include "text/AnsiText.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

#include <cerrno>
#include <cstdint>

#ifdef Q_OS_WIN
#include "app/win32/InstanceMutex.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_WIN
// Windows: the named mutex is the guard; the local socket only carries the raise request.
QString privateRuntimeFolder() { return QStringLiteral("marlwick"); }
#else

// A runtime folder that only this user can write: $XDG_RUNTIME_DIR, else /tmp/marlwick-<uid>.
QString privateRuntimeFolder()
{
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (!xdg.isEmpty() && ::stat(xdg.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::getuid())
        return QString::fromLocal8Bit(xdg);

    const QByteArray fallback = "/tmp/marlwick-" + QByteArray::number(::getuid());
    if (::mkdir(fallback.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    // Refuse a folder that someone else made or that others can write (or a symlink).
    if (::lstat(fallback.constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
        return {};
    return QString::fromLocal8Bit(fallback);
}
#endif

// File names built from the guard name stay short and plain whatever the path holds.
QString hashedName(const std::string& guardName)
{
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : guardName) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return QStringLiteral("marlwick-%1").arg(h, 16, 16, QLatin1Char('0'));
}

} // namespace

InstanceGuard::InstanceGuard(const QString& programPath, QObject* parent)
    : QObject(parent), dir_(privateRuntimeFolder()),
      // The path as the system writes it (backslashes on Windows).
      guardName_(app::instanceGuardName(
          text::toAnsi(QDir::toNativeSeparators(programPath).toStdU16String()))),
      baseName_(hashedName(guardName_))
{
}

InstanceGuard::~InstanceGuard()
{
    if (server_)
        server_->close();
#ifdef Q_OS_WIN
    app::win32::releaseGuard();
#else
    if (lockFd_ >= 0)
        ::close(lockFd_); // releases the flock
#endif
}

void InstanceGuard::askOwnerToRaise() const
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (socket.waitForConnected(1000)) {
        socket.write("raise\n");
        socket.waitForBytesWritten(1000);
        socket.disconnectFromServer();
    }
}

QString InstanceGuard::lockPath() const { return dir_ + QLatin1Char('/') + baseName_ + ".lock"; }

QString InstanceGuard::socketPath() const { return dir_ + QLatin1Char('/') + baseName_ + ".sock"; }

bool InstanceGuard::acquire()
{
#ifdef Q_OS_WIN
    if (app::win32::anotherInstanceRuns(guardName_)) {
        askOwnerToRaise();
        return false;
    }
    app::win32::createGuard(guardName_);
#else
    if (dir_.isEmpty())
        return true;
    const QByteArray path = QFile::encodeName(lockPath());
    lockFd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0)
        return true;
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(lockFd_);
        lockFd_ = -1;
        if (err != EWOULDBLOCK)
            return true;
        askOwnerToRaise();
        return false;
    }
#endif
    // We own the guard: a socket left by a killed instance is stale.
    QLocalServer::removeServer(socketPath());
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (peer->readAll().contains("raise"))
                    raiseWindow();
            });
        }
    });
    server_->listen(socketPath());
    return true;
}

void InstanceGuard::raiseWindow()
{
    if (!window_)
        return;
    if (window_->isMinimized())
        window_->showNormal();
    window_->raise();
    window_->activateWindow();
}
