/*
 * Wraps a new instance of the application's current style and repaints the face of non-editable
 * combo boxes in the colour kept in the widget's palette Base role. Every other control passes
 * straight to the wrapped style. For a fixed list, the base style draws first with Button and
 * Highlight set to that colour. The face inside the frame and left of the arrow is then filled
 * flat. Any focus mark the fill covered is drawn again.
 */
#include "entry/FieldColourStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionComboBox>
#include <QWidget>

#include <algorithm>

FieldColourStyle::FieldColourStyle(QObject* owner)
    : QProxyStyle(QStyleFactory::create(QApplication::style()->name()))
{
    // QProxyStyle owns the style it wraps, and the owner's deletion frees this proxy.
    setParent(owner);
}

QColor FieldColourStyle::fieldColour(const QWidget* field)
{
    return field->palette().color(QPalette::Base);
}

void FieldColourStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                          QPainter* painter, const QWidget* widget) const
{
    const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
    // Editable lists, other complex controls and widgetless painting are left to the wrapped style
    // unchanged.
    if (control != CC_ComboBox || !combo || combo->editable || !widget) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // A style that marks the focused list by a highlighted face gets the field colour there
    // too, and keeps the text in its normal colour on it.
    const QColor colour = fieldColour(widget);
    QStyleOptionComboBox shown(*combo);
    shown.palette.setColor(QPalette::Button, colour);
    shown.palette.setColor(QPalette::Highlight, colour);
    shown.palette.setColor(QPalette::HighlightedText, shown.palette.color(QPalette::Text));
    QProxyStyle::drawComplexControl(control, &shown, painter, widget);

    // The whole face inside the frame line, up to the arrow.
    const int frame = std::max(1, pixelMetric(PM_DefaultFrameWidth, &shown, widget));
    const QRect arrow = subControlRect(CC_ComboBox, &shown, SC_ComboBoxArrow, widget);
    QRect face = shown.rect.adjusted(frame, frame, -frame, -frame);
    // The face is clipped only when the arrow starts to the right of it: with the face's left edge
    // at 2 and the arrow's at 80, the face ends at 79.
    if (arrow.isValid() && arrow.left() > face.left())
        face.setRight(arrow.left() - 1);
    painter->fillRect(face, colour);
    painter->setPen(shown.palette.color(QPalette::Text));
    // The flat fill erased the base style's focus mark, so a focused list gets its focus rectangle
    // back.
    if (shown.state & State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(shown);
        focus.rect = subElementRect(SE_ComboBoxFocusRect, &shown, widget);
        focus.backgroundColor = colour;
        drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
    }
}
