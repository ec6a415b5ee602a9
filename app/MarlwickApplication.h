#pragma once

#include <QApplication>

// The application object: an error thrown out of an event handler is shown in the standard
// error box and the program runs on, instead of ending the process.
class MarlwickApplication : public QApplication {
public:
    MarlwickApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // The standard error box with `message`.
    static void showError(const QString& message);
};
