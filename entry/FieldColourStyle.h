#pragma once
// Paints a fixed list's face in its field colour exactly, over whatever the widget style draws
// (some styles shade a list's face as a button, which blends the colour).

#include <QProxyStyle>

class FieldColourStyle : public QProxyStyle {
public:
    // Wraps the application's style of the moment; owned by `owner`.
    explicit FieldColourStyle(QObject* owner);

    // The colour a field shows, kept in its palette's Base role by TForm1::setFieldColour.
    static QColor fieldColour(const QWidget* field);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override;
};
