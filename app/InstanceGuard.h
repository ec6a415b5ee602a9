#pragma once
// One running instance per program file. The guard is taken in one atomic step (on Linux an
// exclusive flock on a file in the user's runtime folder named after the program file's guard
// name; on Windows the named mutex),
// so two starts in the same instant cannot both win, and a killed instance leaves nothing
// that blocks the next start. The owner listens on a local socket of the same name; a second
// start asks it there to raise its main window.

#include <QObject>
#include <QPointer>
#include <QString>

#include <string>

class QLocalServer;
class QWidget;

class InstanceGuard : public QObject {
    Q_OBJECT
public:
    explicit InstanceGuard(const QString& programPath, QObject* parent = nullptr);
    ~InstanceGuard() override;

    // Tries to take the guard. Returns false when another instance of the same program file
    // holds it; that instance has then been asked to raise its window. When the guard cannot
    // be set up at all (no usable runtime folder), the program runs on without one.
    bool acquire();

    // The window that a later start brings to the top.
    void setWindow(QWidget* window) { window_ = window; }

    // Folder and base name used for the lock file and socket (exposed for tests).
    QString lockPath() const;
    QString socketPath() const;

private:
    void raiseWindow();
    void askOwnerToRaise() const;

    QString dir_;
    std::string guardName_;
    QString baseName_;
    int lockFd_ = -1;
    QLocalServer* server_ = nullptr;
    QPointer<QWidget> window_;
};
