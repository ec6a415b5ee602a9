#pragma once
// A shown, active main window on the offscreen platform, with helpers that type as the
// operator does.

#include "app/TForm1.h"
#include "entry/EntryPanel.h"
#include "logger/ContactPicker.h"
#include "site/SitePane.h"

#include "tests/ui/TestDesktop.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

class FormFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm1>(desktop);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override { form.reset(); }

    // The widget that receives the operator's keys for a field: the window system delivers
    // them to the field itself (an editable list passes them on to its line edit).
    static QWidget* keyTarget(QWidget* field) { return field; }
    void focus(QWidget* field)
    {
        field->setFocus();
        QApplication::processEvents();
    }
    // ASCII as key clicks; everything else committed through the input method, as Japanese
    // text arrives.
    static void typeInto(QWidget* target, const QString& text)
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
    void type(QWidget* field, const QString& text)
    {
        focus(field);
        typeInto(keyTarget(field), text);
    }
    void enter(QWidget* field) { QTest::keyClick(keyTarget(field), Qt::Key_Return); }
    void typeAndEnter(QWidget* field, const QString& text)
    {
        type(field, text);
        enter(field);
    }
    bool green(const QWidget* field) const
    {
        return form->entryPanel().fieldColour(field) == entry::FieldColour::Confirmed;
    }
    static bool focused(const QWidget* field) { return entry::EntryPanel::holdsFocus(field); }
    static QStringList items(const QComboBox* combo)
    {
        QStringList list;
        for (int i = 0; i < combo->count(); ++i)
            list << combo->itemText(i);
        return list;
    }

    TestDesktop desktop;
    std::unique_ptr<TForm1> form;
};
