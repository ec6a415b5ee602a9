#pragma once
// The real desktop: the keyboard state as the window system reports it now, a real box.

#include "qt/Desktop.h"

class SystemDesktop final : public Desktop {
public:
    bool shiftHeld() const override;
    bool ctrlHeld() const override;
    void showAdvice(QWidget* owner, const QString& text) override;
};
