/*
 * Keeps a ring widget, a sibling of the entry fields, around whichever field holds the focus. It
 * re-places the ring on every application focus change. A mask leaves only the ring's band to this
 * widget.
 */
#include "entry/FocusCue.h"

#include <QApplication>
#include <QPainter>
#include <QRegion>

FocusCue::FocusCue(QWidget* panel, std::vector<QWidget*> fields)
    : QWidget(panel), fields_(std::move(fields))
{
    setObjectName(QStringLiteral("FocusCue"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget* /*old*/, QWidget* now) { follow(now); });
}

void FocusCue::follow(QWidget* focus)
{
    QWidget* field = nullptr;
    // A focus on a part of a field, such as an editable list's line edit, selects that field.
    for (QWidget* f : fields_)
        if (focus && (focus == f || f->isAncestorOf(focus)))
            field = f;
    // Geometry is in the parent's coordinates, so only direct children of the ring's own parent
    // can be ringed.
    if (!field || field->parentWidget() != parentWidget()) {
        hide();
        return;
    }
    const QRect ring = field->geometry().adjusted(-kWidth, -kWidth, kWidth, kWidth);
    setGeometry(ring);
    // Only the ring belongs to this widget: the field inside stays reachable and untouched.
    const QRect inside = rect().adjusted(kWidth, kWidth, -kWidth, -kWidth);
    setMask(QRegion(rect()).subtracted(QRegion(inside)));
    // Raised above the fields so neighbouring widgets never hide the ring.
    raise();
    show();
}

void FocusCue::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    // The fill covers the whole rect, but the mask limits it to the ring.
    painter.fillRect(rect(), colour());
}
