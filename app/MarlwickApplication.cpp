#include "app/MarlwickApplication.h"

#include <QMessageBox>

#include <exception>

MarlwickApplication::MarlwickApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // No display name: the window system would append it to every caption, and the captions
    // are exact texts.
    setApplicationName(QStringLiteral("Marlwick"));
}

bool MarlwickApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        showError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showError(QString());
    }
    return false;
}

void MarlwickApplication::showError(const QString& message)
{
    QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Marlwick"), message);
}
