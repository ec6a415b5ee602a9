#pragma once
// A desktop for window tests: modifier keys set by the test, advice boxes recorded instead of
// shown (a modal box would block the test).

#include "qt/Desktop.h"

#include <QStringList>

class TestDesktop final : public Desktop {
public:
    bool shift = false;
    bool ctrl = false;
    QStringList advice;

    bool shiftHeld() const override { return shift; }
    bool ctrlHeld() const override { return ctrl; }
    void showAdvice(QWidget*, const QString& text) override { advice << text; }
};
