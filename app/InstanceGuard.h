#pragma once
// One running instance per program file. The guard itself is the platform's lock
// (app/InstanceLock.h), named after the program file's guard name. The owner listens on a
// local socket of the same name; a second start asks it there to raise its main window.

#include "app/InstanceLock.h"

#include <QObject>
#include <QPointer>
#include <QString>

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

    app::InstanceLock lock_;
    QLocalServer* server_ = nullptr;
    QPointer<QWidget> window_;
};
