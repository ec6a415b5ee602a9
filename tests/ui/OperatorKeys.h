#pragma once
// What the window tests do as the operator does: focus a field and type into it, ASCII as key
// clicks and everything else committed through the input method, as Japanese text arrives.

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QString>
#include <QStringList>
#include <QTest>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace operator_keys {

inline void focus(QWidget* field)
{
    field->setFocus();
    QApplication::processEvents();
}

inline void typeInto(QWidget* target, const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
            QTest::keyClick(target, c.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(target, &commit);
        }
    }
}

// An editable list's items, in their order.
inline QStringList items(const QComboBox* combo)
{
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i);
    return list;
}

} // namespace operator_keys
