#pragma once
// Answers the next modal message box once it is really shown. A single timer shot can fire
// before the box exists and then never answer it, leaving the test stuck in the box's event
// loop; this one polls until it finds the box, hands it to `inspect`, and closes it.

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <utility>

class MessageBoxAnswer {
public:
    explicit MessageBoxAnswer(std::function<void(QMessageBox*)> inspect)
        : inspect_(std::move(inspect))
    {
        QObject::connect(&poll_, &QTimer::timeout, &poll_, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible())
                return;
            poll_.stop();
            answered_ = true;
            if (inspect_)
                inspect_(box);
            box->done(QMessageBox::Ok);
        });
        poll_.start(10);
    }

    // Whether a box was shown and closed.
    bool answered() const { return answered_; }

private:
    std::function<void(QMessageBox*)> inspect_;
    QTimer poll_;
    bool answered_ = false;
};
