#pragma once
// A ring drawn around the entry field that holds the keyboard focus, outside the field, so it
// reads the same next to a yellow field as next to a lime one and never covers the field's
// colour (which is data). The widget styles' own focus marks are faint on those colours.

#include <QWidget>

#include <vector>

class FocusCue : public QWidget {
public:
    // The ring's width in pixels: the panel leaves at least this much room around every field.
    static constexpr int kWidth = 2;
    // Dark enough to stand out on yellow, lime and the panel's grey alike.
    static QColor colour() { return QColor(0, 0, 128); }

    // Follows the focus among `fields` (children of `panel`); shows nothing while the focus is
    // elsewhere or the window is inactive.
    FocusCue(QWidget* panel, std::vector<QWidget*> fields);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow(QWidget* focus);

    std::vector<QWidget*> fields_;
};
