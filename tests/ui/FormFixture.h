#pragma once
// A shown, active main window on the offscreen platform, with helpers that type as the
// operator does.

#include "app/TForm1.h"
#include "entry/EntryPanel.h"
#include "logger/ContactPicker.h"
#include "site/SitePane.h"

#include "tests/ui/OperatorKeys.h"
#include "tests/ui/TestDesktop.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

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
    static void focus(QWidget* field) { operator_keys::focus(field); }
    static void typeInto(QWidget* target, const QString& text)
    {
        operator_keys::typeInto(target, text);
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
    static QStringList items(const QComboBox* combo) { return operator_keys::items(combo); }

    TestDesktop desktop;
    std::unique_ptr<TForm1> form;
};
