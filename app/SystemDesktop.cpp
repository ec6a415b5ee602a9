/*
 * Reads the keyboard modifiers as the window system reports them at each call, and shows advice in
 * a modal box that blocks until it is dismissed.
 */
#include "app/SystemDesktop.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QWidget>

bool SystemDesktop::shiftHeld() const
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

bool SystemDesktop::ctrlHeld() const
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

void SystemDesktop::showAdvice(QWidget* owner, const QString& text)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("確認"), text, QMessageBox::Ok, owner);
    if (owner) {
        box.winId(); // place before the first show, so the box opens where it belongs
        // The box opens 200 pixels right of and below the owner's frame corner.
        box.move(owner->frameGeometry().topLeft() + QPoint(200, 200));
    }
    box.exec();
}
