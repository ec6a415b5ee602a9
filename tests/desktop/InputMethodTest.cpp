// The entry fields with a real Japanese input method (ibus with mozc, see with-input-method):
// the operator's keys go through the X server to the input method, which composes kana,
// converts it to kanji and commits it into the focused field.
#include "app/TForm1.h"
#include "entry/EntryPanel.h"
#include "tests/ui/TestDesktop.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The input method and the window manager are other processes on a shared, busy machine.
constexpr int kPatienceMs = 20000;

// The field or its line edit holds the keyboard focus.
bool holdsFocus(const QComboBox* field)
{
    const QWidget* w = QApplication::focusWidget();
    return w && (w == field || field->isAncestorOf(w));
}

bool xdotool(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// What reaches a field: the input method's text being composed, and the Return and End presses
// that get past the input method to the field.
class FieldWatch : public QObject {
public:
    explicit FieldWatch(QComboBox* field) : QObject(field) { field->installEventFilter(this); }

    QString preedit;
    int returnsReachingField = 0;
    int endsReachingField = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::InputMethod)
            preedit = static_cast<QInputMethodEvent*>(event)->preeditString();
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                ++returnsReachingField;
            if (key == Qt::Key_End)
                ++endsReachingField;
        }
        return false;
    }
};

class InputMethod : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_EQ(qgetenv("QT_IM_MODULE"), "ibus") << "run under tests/desktop/with-input-method";
        form = std::make_unique<TForm1>(desktop);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == form.get(); },
                                    kPatienceMs));
    }

    // Gives `field` the keyboard and turns the input method on (kana input).
    FieldWatch* focusWithKana(QComboBox* field)
    {
        field->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return holdsFocus(field); }, kPatienceMs));
        auto* watch = new FieldWatch(field);
        EXPECT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Hiragana_Katakana")}));
        return watch;
    }

    // Types romaji, waits for the kana it composes, converts with Space and waits for the
    // conversion, then commits it with Return.
    void composeAndCommit(FieldWatch* watch, const char* romaji, const QString& kana,
                          const QString& kanji)
    {
        ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"),
                             QStringLiteral("30"), QString::fromLatin1(romaji)}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return watch->preedit == kana; }, kPatienceMs))
            << "composing " << qPrintable(watch->preedit);
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("space")}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return watch->preedit == kanji; }, kPatienceMs))
            << "converted " << qPrintable(watch->preedit);
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return watch->preedit.isEmpty(); }, kPatienceMs));
    }

    // The input method answers the keys in their order, so once a key pressed after the last
    // one has reached the field, so has everything the last one let through. End, which it
    // passes on with nothing composed, only moves the caret to where it already is.
    void settleKeys(FieldWatch* watch)
    {
        const int before = watch->endsReachingField;
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("End")}));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return watch->endsReachingField > before; }, kPatienceMs));
    }

    // Return pressed once more, now with nothing being composed: it reaches the field.
    void confirm(FieldWatch* watch)
    {
        const int before = watch->returnsReachingField;
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return watch->returnsReachingField > before; }, kPatienceMs));
    }

    TestDesktop desktop;
    std::unique_ptr<TForm1> form;
};

TEST_F(InputMethod, ConversionCommitsIntoQthAndTheCommittingEnterDoesNotConfirm)
{
    FieldWatch* watch = focusWithKana(form->entryPanel().combo_QTH);
    composeAndCommit(watch, "toukyoutominatoku", QStringLiteral("とうきょうとみなとく"),
                     QStringLiteral("東京都港区"));
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form->entryPanel().combo_QTH->currentText() == QStringLiteral("東京都港区"); },
        kPatienceMs))
        << qPrintable(form->entryPanel().combo_QTH->currentText());
    // The Return that committed the conversion belonged to the input method.
    settleKeys(watch);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(watch->returnsReachingField, 0);
    EXPECT_EQ(form->entryPanel().fieldColour(form->entryPanel().combo_QTH),
              entry::FieldColour::Attention);
    EXPECT_TRUE(holdsFocus(form->entryPanel().combo_QTH));

    // The next Return is the operator's: the QTH rule accepts the committed text.
    confirm(watch);
    EXPECT_EQ(form->entryPanel().fieldColour(form->entryPanel().combo_QTH),
              entry::FieldColour::Confirmed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return holdsFocus(form->entryPanel().combo_Comments); },
                                kPatienceMs));
    EXPECT_EQ(form->entryPanel().combo_QTH->currentText(), QStringLiteral("東京都港区"));
}

TEST_F(InputMethod, ConversionCommitsIntoTheComment)
{
    FieldWatch* watch = focusWithKana(form->entryPanel().combo_Comments);
    composeAndCommit(watch, "idouunnyou", QStringLiteral("いどううんよう"),
                     QStringLiteral("移動運用"));
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return form->entryPanel().combo_Comments->currentText() == QStringLiteral("移動運用");
        },
        kPatienceMs))
        << qPrintable(form->entryPanel().combo_Comments->currentText());
    settleKeys(watch);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(watch->returnsReachingField, 0);
    EXPECT_TRUE(holdsFocus(form->entryPanel().combo_Comments));

    confirm(watch);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !holdsFocus(form->entryPanel().combo_Comments); },
                                kPatienceMs));
    EXPECT_EQ(form->entryPanel().combo_Comments->currentText(), QStringLiteral("移動運用"));
}

TEST_F(InputMethod, UpperCasingLeavesTheCompositionWhole)
{
    // Letters already in the field are upper-cased as usual.
    form->entryPanel().combo_QTH->setEditText(QStringLiteral("jcc"));
    ASSERT_EQ(form->entryPanel().combo_QTH->currentText(), QStringLiteral("JCC"));

    // Composing behind them: the kana stay kana while composed, the committed text is not
    // touched meanwhile, and the conversion lands behind the upper-cased letters.
    FieldWatch* watch = focusWithKana(form->entryPanel().combo_QTH);
    // The focus coming in selected the letters; End puts the caret behind them.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("End")}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !form->entryPanel().combo_QTH->lineEdit()->hasSelectedText(); }, kPatienceMs));
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                         QStringLiteral("toukyou")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch->preedit == QStringLiteral("とうきょう"); },
                                kPatienceMs))
        << qPrintable(watch->preedit);
    EXPECT_EQ(form->entryPanel().combo_QTH->currentText(), QStringLiteral("JCC"));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("space")}));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return watch->preedit == QStringLiteral("東京"); }, kPatienceMs))
        << qPrintable(watch->preedit);
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form->entryPanel().combo_QTH->currentText() == QStringLiteral("JCC東京"); },
        kPatienceMs))
        << qPrintable(form->entryPanel().combo_QTH->currentText());
    settleKeys(watch);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(watch->returnsReachingField, 0);
    EXPECT_EQ(form->entryPanel().fieldColour(form->entryPanel().combo_QTH),
              entry::FieldColour::Attention);
}

} // namespace
