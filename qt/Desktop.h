#pragma once
// What the handlers ask of the desktop at the moment of an action: whether Shift and Ctrl are
// held, and the one message box of the program's own (the CW advice). Handed to each component
// that asks; tests replace it so that no test blocks on a modal box or depends on the real
// keyboard.

#include <QString>

class QWidget;

class Desktop {
public:
    virtual ~Desktop() = default;
    virtual bool shiftHeld() const = 0;
    virtual bool ctrlHeld() const = 0;
    // Modal confirmation box ("確認", question icon, one "OK" button) placed 200 pixels right
    // of and below `owner`'s top-left corner. The answer is not used.
    virtual void showAdvice(QWidget* owner, const QString& text) = 0;

    bool shiftAndCtrlHeld() const { return shiftHeld() && ctrlHeld(); }
};
