/*
 * Keeps one instance per program file by pairing the platform lock with a local socket server.
 * acquire() takes the lock first; only its owner removes a stale socket and listens, and a later
 * start that finds the lock held sends "raise" to that socket instead. The guard name, and the
 * hashed file base derived from it, both come from the native-separator path, so the lock file and
 * socket names follow from that path.
 */
#include "app/InstanceGuard.h"

#include "app/InstanceGuardName.h"
#include "text/AnsiText.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

#include <cstdint>

namespace {

// File names built from the guard name stay short and plain whatever the path holds.
std::string hashedName(const std::string& guardName)
{
    // Each byte is XORed in and the sum multiplied, giving a 64-bit value that is printed as 16
    // zero-padded hex digits after "marlwick-".
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : guardName) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return QStringLiteral("marlwick-%1").arg(h, 16, 16, QLatin1Char('0')).toStdString();
}

// The path as the system writes it (backslashes on Windows).
std::string guardNameOf(const QString& programPath)
{
    return app::instanceGuardName(
        text::toAnsi(QDir::toNativeSeparators(programPath).toStdU16String()));
}

} // namespace

InstanceGuard::InstanceGuard(const QString& programPath, QObject* parent)
    : QObject(parent), lock_(guardNameOf(programPath), hashedName(guardNameOf(programPath)))
{
}

InstanceGuard::~InstanceGuard()
{
    // Closing here, in the body, shuts the socket before lock_ is destroyed and releases the lock.
    if (server_)
        server_->close();
}

void InstanceGuard::askOwnerToRaise() const
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    // Both waits are capped at one second; when nothing is listening the request is dropped.
    if (socket.waitForConnected(1000)) {
        socket.write("raise\n");
        socket.waitForBytesWritten(1000);
        socket.disconnectFromServer();
    }
}

QString InstanceGuard::lockPath() const { return QFile::decodeName(lock_.lockPath().c_str()); }

QString InstanceGuard::socketPath() const { return QFile::decodeName(lock_.socketName().c_str()); }

bool InstanceGuard::acquire()
{
    switch (lock_.take()) {
    // No server is started without the lock, so no second listener ever competes for the socket
    // name.
    case app::InstanceLock::Result::heldByAnother: askOwnerToRaise(); return false;
    // Runs unguarded and listens on nothing, since no private folder exists for a socket.
    case app::InstanceLock::Result::unavailable: return true;
    case app::InstanceLock::Result::taken: break;
    }
    // We own the guard: a socket left by a killed instance is stale.
    QLocalServer::removeServer(socketPath());
    // Removing the stale socket must come first, or listen() fails on the name a killed owner left
    // behind.
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                // The request is matched anywhere in the bytes read so far, so a "raise" that
                // arrives split across reads is missed.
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
    // A minimized window is restored first; raise() alone leaves it minimized.
    if (window_->isMinimized())
        window_->showNormal();
    window_->raise();
    window_->activateWindow();
}
