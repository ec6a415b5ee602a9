// TForm1's entry panel: the Enter rules, the change rules, the history lists and the clear
// button. The rules themselves are pure (entry/FieldRules.h); these handlers read the
// widgets, ask the rules and apply colour, focus and history.
#include "app/AnsiQString.h"
#include "app/Desktop.h"
#include "app/TForm1.h"
#include "entry/FieldRules.h"
#include "entry/History.h"
#include "entry/HistoryItems.h"
#include "text/AnsiText.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

using entry::FieldColour;

namespace {

constexpr char16_t kEnter = 13;

// Whether the field's text is selected as the focus comes in, so that typing replaces the last
// report: yes when the focus moves in by Enter, a rule, Tab or Shift+Tab, or an applied contact;
// no for a click (the caret goes where clicked) or the close of the field's own drop-down; on
// the window's return to the front only when the focus is now in another field than it left.
bool selectsOnFocusIn(Qt::FocusReason reason, bool backWhereItLeft)
{
    switch (reason) {
    case Qt::MouseFocusReason:
    case Qt::PopupFocusReason: return false;
    case Qt::ActiveWindowFocusReason: return !backWhereItLeft;
    default: return true;
    }
}

} // namespace

void TForm1::wireEntryPanel()
{
    // The window system delivers keys to the combo box, which hands them to its line edit
    // directly (past any filter); a test or a caller may also send them to the line edit.
    for (QComboBox* combo : {combo_CALL, combo_Freq, combo_QTH, combo_Comments}) {
        combo->installEventFilter(this);
        combo->lineEdit()->installEventFilter(this);
    }
    for (QWidget* w :
         std::initializer_list<QWidget*>{combo_OperationMode, combo_MODE, edt_Password, Button1,
                                         Button2, Button3, Button4, Button5, Button6})
        w->installEventFilter(this);

    connect(combo_Freq, &QComboBox::editTextChanged, this,
            [this] { combo_FreqChange(combo_Freq); });
    // `activated` comes only from the operator's hand (mouse, keys, wheel), never from code.
    connect(combo_OperationMode, &QComboBox::activated, this,
            [this] { combo_OperationModeChange(combo_OperationMode); });
    connect(combo_MODE, &QComboBox::activated, this, [this] { combo_MODEChange(combo_MODE); });
    connect(edt_Password, &QLineEdit::textChanged, this,
            [this] { edt_PasswordChange(edt_Password); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(Button3); });
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(Button4); });
}

void TForm1::entryFieldFocus(QWidget* field, const QFocusEvent& event)
{
    if (event.type() == QEvent::FocusOut) {
        fieldLeftWithWindow_ = event.reason() == Qt::ActiveWindowFocusReason ? field : nullptr;
        return;
    }
    const bool back = field == fieldLeftWithWindow_;
    fieldLeftWithWindow_ = nullptr;
    if (!selectsOnFocusIn(event.reason(), back))
        return;
    // Before the field's own handler: a line edit keeps a selection it finds at focus-in.
    if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
    else if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const std::vector<QWidget*> fields = entryFields();
        if (auto it = std::find(fields.begin(), fields.end(), watched); it != fields.end())
            entryFieldFocus(*it, *static_cast<QFocusEvent*>(event));
        return QMainWindow::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return QMainWindow::eventFilter(watched, event);

    // A focused push button is pressed by Enter, as on the operator's usual desktop.
    if (auto* button = qobject_cast<QPushButton*>(watched)) {
        if (button->isEnabled())
            button->click();
        return true;
    }
    QChar enter(kEnter);
    if (watched == combo_CALL || watched == combo_CALL->lineEdit())
        combo_CALLKeyPress(combo_CALL, enter);
    else if (watched == combo_Freq || watched == combo_Freq->lineEdit())
        combo_FreqKeyPress(combo_Freq, enter);
    else if (watched == combo_OperationMode)
        combo_OperationModeKeyPress(combo_OperationMode, enter);
    else if (watched == combo_MODE)
        combo_MODEKeyPress(combo_MODE, enter);
    else if (watched == combo_QTH || watched == combo_QTH->lineEdit())
        combo_QTHKeyPress(combo_QTH, enter);
    else if (watched == combo_Comments || watched == combo_Comments->lineEdit())
        combo_CommentsKeyPress(combo_Comments, enter);
    else if (watched == edt_Password)
        edt_PasswordKeyPress(edt_Password, enter);
    else
        return QMainWindow::eventFilter(watched, event);
    return true;
}

void TForm1::addToHistory(QComboBox* combo)
{
    std::vector<std::u16string> list;
    list.reserve(static_cast<std::size_t>(combo->count()));
    for (int i = 0; i < combo->count(); ++i)
        list.push_back(combo->itemText(i).toStdU16String());
    if (entry::historyAdd(list, combo->currentText().toStdU16String()))
        entry::showHistory(combo, list);
}

void TForm1::combo_CALLKeyPress(QObject* /*Sender*/, QChar& Key)
{
    if (Key != QChar(kEnter))
        return;
    const std::string call = ansiOf(combo_CALL->currentText());
    if (!entry::callSignAccepted(call)) {
        setFieldColour(combo_CALL, FieldColour::Attention);
        return;
    }
    {
        // A selection from code: the style's change rule does not run.
        const QSignalBlocker block(combo_OperationMode);
        combo_OperationMode->setCurrentIndex(entry::styleIndexForCallSign(call));
    }
    addToHistory(combo_CALL);
    combo_Freq->setFocus();
    setFieldColour(combo_CALL, FieldColour::Confirmed);
}

void TForm1::combo_FreqKeyPress(QObject* /*Sender*/, QChar& Key)
{
    if (Key != QChar(kEnter))
        return;
    if (entry::inBandPlan(ansiOf(combo_Freq->currentText()))) {
        setFieldColour(combo_Freq, FieldColour::Confirmed);
        addToHistory(combo_Freq);
        combo_OperationMode->setFocus();
    } else {
        setFieldColour(combo_Freq, FieldColour::Attention);
    }
    if (!holdsFocus(combo_Freq))
        return;
    state_.appliedFromLog = false;
    if (entry::cwAdviceDue(combo_MODE->currentIndex(), ansiOf(combo_Freq->currentText()),
                           entry::Blank::Advised)) {
        setFieldColour(combo_Freq, FieldColour::Attention);
        desktop_.showAdvice(this,
                            QString::fromStdU16String(entry::cwAdviceText(entry::CwAdvice::Short)));
    }
}

void TForm1::combo_FreqChange(QObject* /*Sender*/)
{
    if (holdsFocus(combo_Freq))
        state_.appliedFromLog = false;
}

void TForm1::combo_OperationModeChange(QObject* /*Sender*/)
{
    setFieldColour(combo_OperationMode, combo_OperationMode->currentIndex() <= 0
                                            ? FieldColour::Attention
                                            : FieldColour::Confirmed);
}

void TForm1::combo_OperationModeKeyPress(QObject* /*Sender*/, QChar& Key)
{
    if (Key != QChar(kEnter))
        return;
    if (combo_OperationMode->currentIndex() <= 0) {
        setFieldColour(combo_OperationMode, FieldColour::Attention);
        return;
    }
    setFieldColour(combo_OperationMode, FieldColour::Confirmed);
    combo_MODE->setFocus();
}

void TForm1::combo_MODEChange(QObject* /*Sender*/)
{
    setFieldColour(combo_MODE, combo_MODE->currentIndex() <= 0 ? FieldColour::Attention
                                                               : FieldColour::Confirmed);
    if (holdsFocus(combo_MODE))
        state_.appliedFromLog = false;
}

void TForm1::combo_MODEKeyPress(QObject* /*Sender*/, QChar& Key)
{
    if (Key != QChar(kEnter))
        return;
    setFieldColour(combo_MODE, combo_MODE->currentIndex() < 1 ? FieldColour::Attention
                                                              : FieldColour::Confirmed);
    if (!holdsFocus(combo_MODE))
        return;
    state_.appliedFromLog = false;
    const QString freq = combo_Freq->currentText();
    if (entry::cwAdviceDue(combo_MODE->currentIndex(), ansiOf(freq), entry::Blank::Ignored)) {
        setFieldColour(combo_Freq, FieldColour::Attention);
        desktop_.showAdvice(this,
                            QString::fromStdU16String(entry::cwAdviceText(entry::CwAdvice::Short)));
        combo_Freq->setFocus();
        return;
    }
    combo_QTH->setFocus();
}

void TForm1::combo_QTHKeyPress(QObject* /*Sender*/, QChar& Key)
{
    if (Key != QChar(kEnter))
        return;
    if (entry::trimmedLength(combo_QTH->currentText().toStdU16String()) < 4) {
        setFieldColour(combo_QTH, FieldColour::Attention);
        return;
    }
    addToHistory(combo_QTH);
    setFieldColour(combo_QTH, FieldColour::Confirmed);
    combo_Comments->setFocus();
}

void TForm1::combo_CommentsKeyPress(QObject* /*Sender*/, QChar& Key)
{
    if (Key != QChar(kEnter))
        return;
    addToHistory(combo_Comments);
    setFieldColour(combo_Comments, FieldColour::Confirmed);
    edt_Password->setFocus();
}

void TForm1::edt_PasswordKeyPress(QObject* /*Sender*/, QChar& Key)
{
    if (Key != QChar(kEnter))
        return;
    if (entry::trimmedLength(edt_Password->text().toStdU16String()) < 2) {
        setFieldColour(edt_Password, FieldColour::Attention);
        return;
    }
    setFieldColour(edt_Password, FieldColour::Confirmed);
    // Enter moves the focus as Tab does, so the button shows its focus frame.
    window()->setAttribute(Qt::WA_KeyboardFocusChange);
    Button1->setFocus(Qt::TabFocusReason);
    setPostingButtonBold(true);
}

void TForm1::edt_PasswordChange(QObject* /*Sender*/)
{
    if (isBlank(edt_Password->text()))
        setFieldColour(edt_Password, FieldColour::Attention);
}

void TForm1::Button3Click(QObject* /*Sender*/)
{
    state_.appliedFromLog = false;
    combo_CALL->setEditText(QString());
    combo_Freq->setEditText(QString());
    {
        const QSignalBlocker blockStyle(combo_OperationMode);
        const QSignalBlocker blockMode(combo_MODE);
        combo_OperationMode->setCurrentIndex(0);
        combo_MODE->setCurrentIndex(0);
    }
    combo_QTH->setEditText(QString());
    combo_Comments->setEditText(QString());
    for (QWidget* field : entryFields())
        setFieldColour(field, FieldColour::Attention);
    setPostingButtonBold(false);
    // Shift is asked first, then Ctrl, each at this moment.
    if (desktop_.shiftHeld() && desktop_.ctrlHeld()) {
        for (QComboBox* combo : {combo_CALL, combo_Freq, combo_QTH, combo_Comments}) {
            const QSignalBlocker block(combo);
            const QString shown = combo->currentText();
            combo->clear();
            combo->setEditText(shown);
        }
    }
    combo_CALL->setFocus();
}
