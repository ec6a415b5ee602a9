/*
 * Builds the entry panel (call sign, frequency, style, mode, QTH, comments and password fields,
 * with remark radios and buttons) and walks the operator through it by Enter, colouring each field
 * yellow for attention or green for confirmed. One event filter sends focus events to
 * entryFieldFocus and Enter keys to a handler per field; each handler checks its field's rule, may
 * add the text to the history and moves the focus on. The radio's frequency and mode come in
 * through followRadio and takeRadio, except into a field that has the focus or that the operator's
 * own edit has held. fillFromContact writes a logged contact and sets the applied-contact record
 * that checkBeforePosting reads; confirmFilled then runs the Enter handlers in order. settings and
 * applySettings save and restore texts, list indices, histories and the remark choice.
 */
#include "entry/EntryPanel.h"

#include "entry/FieldColourStyle.h"
#include "entry/FieldItems.h"
#include "entry/FieldRules.h"
#include "entry/FocusCue.h"
#include "entry/History.h"
#include "entry/HistoryItems.h"
#include "entry/UpperCaseValidator.h"
#include "logger/LoggedContact.h"
#include "qt/AnsiQString.h"
#include "qt/DesignFont.h"
#include "qt/Desktop.h"
#include "text/AnsiText.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace entry {

namespace {

// The carriage return character, passed to the key handlers as the Enter key; each handler returns
// at once for any other character.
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
    // Example: the operator leaves the frequency field for another window and comes back to it, so
    // back is true and the caret stays where it was; if the focus returns into the call sign field
    // instead, its text is selected.
    case Qt::ActiveWindowFocusReason: return !backWhereItLeft;
    default: return true;
    }
}

// Hints stay 5000 ms, that is 5 s; set on every child of the panel and on the panel itself in
// buildPanel.
constexpr int kHintPauseMs = 5000;

// A fixed list's items as the widget takes them.
template <std::size_t N> QStringList listItems(const std::array<std::u16string_view, N>& items)
{
    // The length is passed explicitly because a string view need not end in a null character.
    QStringList list;
    for (const std::u16string_view item : items)
        list << QString::fromUtf16(item.data(), qsizetype(item.size()));
    return list;
}

// Built once at static initialisation; index 0 of each list is the entry that the change and Enter
// rules treat as not chosen, since they colour any index of 0 or less yellow.
const QStringList kStyleItems = listItems(styleItems);
const QStringList kModeItems = listItems(modeItems);

// Masks the password with "*", whatever the desktop style would use.
class PasswordCharacterStyle : public QProxyStyle {
public:
    // Parented to the line edit it styles, so the style is deleted with that widget.
    explicit PasswordCharacterStyle(QObject* owner) { setParent(owner); }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

// buildPanel must run before wire, which installs filters on and connects to the widgets that
// buildPanel creates.
EntryPanel::EntryPanel(Desktop& desktop, QWidget* parent) : QWidget(parent), desktop_(desktop)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildPanel();
    layout->addWidget(Panel1);
    wire();
}

EntryPanel::~EntryPanel() = default;

void EntryPanel::buildPanel()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // A fixed 75-pixel strip; the children below are placed by absolute geometry inside it, not by
    // a layout.
    Panel1->setFixedHeight(75);
    Panel1->setAutoFillBackground(true);
    QPalette panelPalette = Panel1->palette();
    panelPalette.setColor(QPalette::Window, QColor(0xE3, 0xE3, 0xE3)); // light 3-D face
    Panel1->setPalette(panelPalette);
    Panel1->setToolTip(
        QStringLiteral("順番に入力を行い「Ｅｎｔｅｒキー」で次の入力項目へ進めてください。"));

    auto label = [this](const char* name, const QString& caption, QRect geometry) {
        auto* l = new QLabel(caption, Panel1);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(geometry);
        return l;
    };
    Label1 = label("Label1", QStringLiteral("運用局コールサイン"), {10, 9, 102, 12});
    Label3 = label("Label3", QStringLiteral("運用周波数 [ kHz ]"), {10, 31, 99, 12});
    Label4 = label("Label4", QStringLiteral("運用スタイル"), {10, 54, 66, 12});
    Label5 = label("Label5", QStringLiteral("運用モード"), {253, 9, 55, 12});
    Label6 = label("Label6", QStringLiteral("運用地"), {254, 31, 36, 12});
    Label7 = label("Label7", QStringLiteral("コメント"), {450, 9, 37, 12});
    Label8 = label("Label8", QStringLiteral("パスワード"), {449, 31, 54, 12});
    Label9 = label("Label9", QStringLiteral("Rmks"), {611, 32, 29, 12});

    const QFont fieldFont = designFont("ＭＳ 明朝");
    // NoInsert keeps Enter from adding the typed text to the list on its own; text reaches the
    // list only through addToHistory, after the field's rule has passed.
    auto editableList = [&](const char* name, QRect geometry) {
        auto* combo = new QComboBox(Panel1);
        combo->setObjectName(QString::fromLatin1(name));
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setMaxVisibleItems(20);
        combo->setFont(fieldFont);
        combo->lineEdit()->setValidator(new UpperCaseValidator(combo));
        combo->setGeometry(geometry);
        return combo;
    };
    // Fixed lists start on index 0, the unchosen entry, and take FieldColourStyle, parented to the
    // combo so it is deleted with it.
    auto fixedList = [&](const char* name, const QStringList& items, QRect geometry) {
        auto* combo = new QComboBox(Panel1);
        combo->setObjectName(QString::fromLatin1(name));
        combo->addItems(items);
        combo->setCurrentIndex(0);
        combo->setFont(fieldFont);
        combo->setStyle(new FieldColourStyle(combo));
        combo->setGeometry(geometry);
        return combo;
    };
    combo_CALL = editableList("combo_CALL", {119, 4, 122, 20});
    combo_Freq = editableList("combo_Freq", {119, 27, 123, 20});
    combo_OperationMode = fixedList("combo_OperationMode", kStyleItems, {119, 50, 319, 22});
    combo_MODE = fixedList("combo_MODE", kModeItems, {316, 4, 122, 22});
    combo_QTH = editableList("combo_QTH", {316, 27, 122, 20});
    combo_Comments = editableList("combo_Comments", {513, 5, 298, 20});
    edt_Password = new QLineEdit(Panel1);
    edt_Password->setObjectName(QStringLiteral("edt_Password"));
    edt_Password->setEchoMode(QLineEdit::Password);
    edt_Password->setStyle(new PasswordCharacterStyle(edt_Password));
    edt_Password->setFont(fieldFont);
    edt_Password->setGeometry(513, 27, 90, 20);

    auto radio = [this](const char* name, const QString& caption, QRect geometry) {
        auto* r = new QRadioButton(caption, Panel1);
        r->setObjectName(QString::fromLatin1(name));
        r->setGeometry(geometry);
        return r;
    };
    // Rmk1 starts checked; settings maps Rmk1, Rmk2 and none to 0, 1 and 2.
    radio_Rmk1 = radio("radio_Rmk1", QStringLiteral("1"), {643, 30, 27, 17});
    radio_Rmk2 = radio("radio_Rmk2", QStringLiteral("2"), {673, 30, 27, 17});
    radio_RmkNone = radio("radio_RmkNone", QStringLiteral("無"), {704, 30, 33, 17});
    radio_Rmk1->setChecked(true);

    auto button = [this](const char* name, const QString& caption, QRect geometry,
                         const QString& hint) {
        auto* b = new QPushButton(caption, Panel1);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(geometry);
        // No button becomes a default button on focus; Enter on a focused button is handled in
        // eventFilter instead.
        b->setAutoDefault(false);
        if (!hint.isEmpty())
            b->setToolTip(hint);
        return b;
    };
    Button1 =
        button("Button1", QStringLiteral("Sorrel"), {449, 51, 124, 20},
               QStringLiteral("各入力項目を反映したSorrelのWeb画面を表示します。 （ "
                              "レポーターのＣＡＬＬとＱＴＨはクッキーに自動保存されています ）"));
    Button1->setFont(designFont("ＭＳ Ｐゴシック"));
    Button5 = button("Button5", QStringLiteral("Stop"), {574, 51, 36, 20},
                     QStringLiteral("Webブラウザのアクセスを中断"));
    Button2 = button("Button2", QStringLiteral("検索確認"), {611, 51, 63, 20},
                     QStringLiteral("運用局コールサインでSorrelデータベース検索"));
    Button3 =
        button("Button3", QStringLiteral("クリア"), {679, 51, 56, 20},
               QStringLiteral("パスワードを除くすべてをクリアします。 （ "
                              "ＣＴＲＬ＋ＳＨＩＦＴキーを押しながら選択するとドロップダウンリス"
                              "トの記録内容が消去されます ）"));
    Button6 = button("Button6", QStringLiteral("前へ戻る"), {739, 51, 72, 20},
                     QStringLiteral("Webブラウザの前へ戻るボタン"));
    Button4 = button("Button4", QStringLiteral("Hamlog参照"), {739, 27, 72, 21}, QString());
    // Stop and Back start disabled; Enter on a disabled button is swallowed by eventFilter without
    // a click.
    Button5->setEnabled(false);
    Button6->setEnabled(false);

    // The hidden line splitter of the designer form; never shown.
    Memo1 = new QPlainTextEdit(Panel1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->hide();

    // Tab order: the fields in focus order, the buttons, the radio buttons, then Hamlog.
    QWidget* order[] = {combo_CALL,   combo_Freq, combo_OperationMode,
                        combo_MODE,   combo_QTH,  combo_Comments,
                        edt_Password, Button1,    Button5,
                        Button2,      Button3,    Button6,
                        radio_Rmk1,   radio_Rmk2, radio_RmkNone,
                        Button4};
    // Links each widget to the next: the 16 widgets give 15 links, from combo_CALL through to
    // Button4.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    for (QWidget* w : Panel1->findChildren<QWidget*>())
        w->setToolTipDuration(kHintPauseMs);
    Panel1->setToolTipDuration(kHintPauseMs);

    // All seven fields start yellow, so nothing counts as confirmed until its Enter rule passes.
    for (QWidget* field : entryFields())
        setFieldColour(field, FieldColour::Attention);
    new FocusCue(Panel1, entryFields());
}

// The seven fields in Enter order; eventFilter uses this list to decide which focus events reach
// entryFieldFocus, so buttons and radios never get their text selected.
std::vector<QWidget*> EntryPanel::entryFields() const
{
    return {combo_CALL, combo_Freq,     combo_OperationMode, combo_MODE,
            combo_QTH,  combo_Comments, edt_Password};
}

void EntryPanel::wire()
{
    // The window system delivers keys to the combo box, which hands them to its line edit
    // directly (past any filter); a test or a caller may also send them to the line edit.
    for (QComboBox* combo : {combo_CALL, combo_Freq, combo_QTH, combo_Comments}) {
        combo->installEventFilter(this);
        combo->lineEdit()->installEventFilter(this);
    }
    // The fixed lists, the password and every button are filtered too, for focus and Enter; the
    // radio buttons are not, so Enter on them keeps Qt's default handling.
    for (QWidget* w :
         std::initializer_list<QWidget*>{combo_OperationMode, combo_MODE, edt_Password, Button1,
                                         Button2, Button3, Button4, Button5, Button6})
        w->installEventFilter(this);

    // editTextChanged also fires for writes from code, but combo_FreqChange clears the applied
    // contact only while the focus is in the frequency field.
    connect(combo_Freq, &QComboBox::editTextChanged, this,
            [this] { combo_FreqChange(combo_Freq); });
    // The operator's own edits and choices hold a field against the radio (code's writes do
    // not come as these signals). Enter on the radio's own value comes as a choice too, and
    // holds nothing.
    connect(combo_Freq->lineEdit(), &QLineEdit::textEdited, this, [this] { freqHeld_ = true; });
    // Example: the radio reported "7010.0" and the operator picks "7010.0" from the list, so
    // nothing is held; picking any other item holds the field against the radio.
    connect(combo_Freq, &QComboBox::activated, this, [this] {
        if (!radioFreq_ || combo_Freq->currentText() != *radioFreq_)
            freqHeld_ = true;
    });
    // The same check for the mode, by list index: choosing the index the radio last gave holds
    // nothing.
    connect(combo_MODE, &QComboBox::activated, this, [this] {
        if (!radioMode_ || combo_MODE->currentIndex() != *radioMode_)
            modeHeld_ = true;
    });
    // `activated` comes only from the operator's hand (mouse, keys, wheel), never from code.
    connect(combo_OperationMode, &QComboBox::activated, this,
            [this] { combo_OperationModeChange(combo_OperationMode); });
    // combo_MODE has two activated connections; they run in connection order, the hold check
    // first, then the change rule that colours the list.
    connect(combo_MODE, &QComboBox::activated, this, [this] { combo_MODEChange(combo_MODE); });
    // textChanged fires for code writes as well, such as applySettings; the rule only ever turns
    // the field yellow when blank, never green.
    connect(edt_Password, &QLineEdit::textChanged, this,
            [this] { edt_PasswordChange(edt_Password); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(Button3); });
    connect(Button1, &QPushButton::clicked, this, &EntryPanel::postingButtonClicked);
    connect(Button2, &QPushButton::clicked, this, &EntryPanel::searchButtonClicked);
    connect(Button4, &QPushButton::clicked, this, &EntryPanel::hamlogButtonClicked);
    connect(Button5, &QPushButton::clicked, this, &EntryPanel::stopButtonClicked);
    connect(Button6, &QPushButton::clicked, this, &EntryPanel::backButtonClicked);
}

void EntryPanel::entryFieldFocus(QWidget* field, const QFocusEvent& event)
{
    if (event.type() == QEvent::FocusOut) {
        // Remembers the field only when the focus left it for another window; any other kind of
        // focus-out forgets it, and the next focus-in reads and clears it.
        fieldLeftWithWindow_ = event.reason() == Qt::ActiveWindowFocusReason ? field : nullptr;
        // What the radio said while the operator was in the field.
        if ((field == combo_Freq || field == combo_MODE) && (radioFreq_ || radioMode_))
            QMetaObject::invokeMethod(this, &EntryPanel::takeRadio, Qt::QueuedConnection);
        return;
    }
    // Read before the reset below, because the reset applies to every focus-in.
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

bool EntryPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const std::vector<QWidget*> fields = entryFields();
        if (auto it = std::find(fields.begin(), fields.end(), watched); it != fields.end())
            entryFieldFocus(*it, *static_cast<QFocusEvent*>(event));
        // Focus events are never consumed: the field still gets them after entryFieldFocus has
        // run.
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return QWidget::eventFilter(watched, event);

    // A focused push button is pressed by Enter, as on the operator's usual desktop.
    if (auto* button = qobject_cast<QPushButton*>(watched)) {
        if (button->isEnabled())
            button->click();
        // Consumed even when the button is disabled, so Enter there does nothing.
        return true;
    }
    // Return and keypad Enter both reach the handlers as the same character.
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
        return QWidget::eventFilter(watched, event);
    // Consumed, so the combo box or line edit gets no Enter of its own after the handler has run.
    return true;
}

void EntryPanel::addToHistory(QComboBox* combo)
{
    // historyAdd works on a copy of the items; the widget's list is redrawn from it only when
    // historyAdd returns true.
    std::vector<std::u16string> list;
    list.reserve(static_cast<std::size_t>(combo->count()));
    for (int i = 0; i < combo->count(); ++i)
        list.push_back(combo->itemText(i).toStdU16String());
    if (historyAdd(list, combo->currentText().toStdU16String()))
        showHistory(combo, list);
}

void EntryPanel::combo_CALLKeyPress(QObject* /*Sender*/, QChar& Key)
{
    if (Key != QChar(kEnter))
        return;
    // On refusal the field stays yellow and keeps the focus; nothing is added to the history.
    const std::string call = ansiOf(combo_CALL->currentText());
    if (!callSignAccepted(call)) {
        setFieldColour(combo_CALL, FieldColour::Attention);
        return;
    }
    {
        // A selection from code: the style's change rule does not run.
        const QSignalBlocker block(combo_OperationMode);
        combo_OperationMode->setCurrentIndex(styleIndexForCallSign(call));
    }
    // The style list, set without its change rule, keeps its colour; only Enter or the operator's
    // choice recolours it.
    addToHistory(combo_CALL);
    combo_Freq->setFocus();
    setFieldColour(combo_CALL, FieldColour::Confirmed);
}

void EntryPanel::combo_FreqKeyPress(QObject* /*Sender*/, QChar& Key)
{
    if (Key != QChar(kEnter))
        return;
    // Colour and focus follow the band-plan check on the field's text; on refusal the focus stays
    // here.
    if (inBandPlan(ansiOf(combo_Freq->currentText()))) {
        setFieldColour(combo_Freq, FieldColour::Confirmed);
        addToHistory(combo_Freq);
        combo_OperationMode->setFocus();
    } else {
        setFieldColour(combo_Freq, FieldColour::Attention);
    }
    // Goes on only while the focus is still in the frequency field, as after a refused value: the
    // field then counts as the operator's own, so the applied contact no longer stands and the CW
    // advice is checked.
    if (!holdsFocus(combo_Freq))
        return;
    applied_.appliedFromLog = false;
    // Passes Blank::Advised, where the mode's Enter rule and checkBeforePosting pass
    // Blank::Ignored.
    if (cwAdviceDue(combo_MODE->currentIndex(), ansiOf(combo_Freq->currentText()),
                    Blank::Advised)) {
        setFieldColour(combo_Freq, FieldColour::Attention);
        showAdvice(false);
    }
}

void EntryPanel::combo_FreqChange(QObject* /*Sender*/)
{
    // Code writes made while the focus is elsewhere, from takeRadio or fillFromContact, leave the
    // applied contact in place.
    if (holdsFocus(combo_Freq))
        applied_.appliedFromLog = false;
}

void EntryPanel::combo_OperationModeChange(QObject* /*Sender*/)
{
    // Index 0 or -1, no choice, is yellow; any later item is green.
    setFieldColour(combo_OperationMode, combo_OperationMode->currentIndex() <= 0
                                            ? FieldColour::Attention
                                            : FieldColour::Confirmed);
}

void EntryPanel::combo_OperationModeKeyPress(QObject* /*Sender*/, QChar& Key)
{
    if (Key != QChar(kEnter))
        return;
    // The focus stays on the style list until an item past index 0 is chosen.
    if (combo_OperationMode->currentIndex() <= 0) {
        setFieldColour(combo_OperationMode, FieldColour::Attention);
        return;
    }
    setFieldColour(combo_OperationMode, FieldColour::Confirmed);
    combo_MODE->setFocus();
}

// Also called by takeRadio after a choice made from code; the focus is then not in the list, so
// the applied contact stays.
void EntryPanel::combo_MODEChange(QObject* /*Sender*/)
{
    setFieldColour(combo_MODE, combo_MODE->currentIndex() <= 0 ? FieldColour::Attention
                                                               : FieldColour::Confirmed);
    if (holdsFocus(combo_MODE))
        applied_.appliedFromLog = false;
}

void EntryPanel::combo_MODEKeyPress(QObject* /*Sender*/, QChar& Key)
{
    if (Key != QChar(kEnter))
        return;
    // Unlike the style list, a mode at index 0 is coloured yellow but does not keep the focus
    // here.
    setFieldColour(combo_MODE, combo_MODE->currentIndex() < 1 ? FieldColour::Attention
                                                              : FieldColour::Confirmed);
    if (!holdsFocus(combo_MODE))
        return;
    applied_.appliedFromLog = false;
    const QString freq = combo_Freq->currentText();
    // When CW advice is due, the focus goes back to the frequency field instead of on to the QTH
    // field.
    if (cwAdviceDue(combo_MODE->currentIndex(), ansiOf(freq), Blank::Ignored)) {
        setFieldColour(combo_Freq, FieldColour::Attention);
        showAdvice(false);
        combo_Freq->setFocus();
        return;
    }
    combo_QTH->setFocus();
}

void EntryPanel::combo_QTHKeyPress(QObject* /*Sender*/, QChar& Key)
{
    if (Key != QChar(kEnter))
        return;
    // Example: "ab " trims to 2 characters, fewer than 4, so the field stays yellow and keeps the
    // focus.
    if (trimmedLength(combo_QTH->currentText().toStdU16String()) < 4) {
        setFieldColour(combo_QTH, FieldColour::Attention);
        return;
    }
    addToHistory(combo_QTH);
    setFieldColour(combo_QTH, FieldColour::Confirmed);
    combo_Comments->setFocus();
}

void EntryPanel::combo_CommentsKeyPress(QObject* /*Sender*/, QChar& Key)
{
    if (Key != QChar(kEnter))
        return;
    // Comments have no rule: Enter accepts whatever is there and moves on to the password.
    addToHistory(combo_Comments);
    setFieldColour(combo_Comments, FieldColour::Confirmed);
    edt_Password->setFocus();
}

void EntryPanel::edt_PasswordKeyPress(QObject* /*Sender*/, QChar& Key)
{
    if (Key != QChar(kEnter))
        return;
    // Fewer than 2 characters after trimming keeps the field yellow with the focus.
    if (trimmedLength(edt_Password->text().toStdU16String()) < 2) {
        setFieldColour(edt_Password, FieldColour::Attention);
        return;
    }
    setFieldColour(edt_Password, FieldColour::Confirmed);
    // Enter moves the focus as Tab does, so the button shows its focus frame.
    window()->setAttribute(Qt::WA_KeyboardFocusChange);
    Button1->setFocus(Qt::TabFocusReason);
    // A bold posting button marks the password as confirmed; the clear button sets it back to
    // normal weight.
    setPostingButtonBold(true);
}

void EntryPanel::edt_PasswordChange(QObject* /*Sender*/)
{
    // Only turns the field yellow; green comes from the Enter rule alone.
    if (isBlank(edt_Password->text()))
        setFieldColour(edt_Password, FieldColour::Attention);
}

void EntryPanel::Button3Click(QObject* /*Sender*/)
{
    // Cleared first; the text writes below happen with the focus elsewhere and would not clear it.
    applied_.appliedFromLog = false;
    combo_CALL->setEditText(QString());
    combo_Freq->setEditText(QString());
    {
        // Blocked so that neither list's change rule runs; all seven fields are set yellow just
        // after.
        const QSignalBlocker blockStyle(combo_OperationMode);
        const QSignalBlocker blockMode(combo_MODE);
        combo_OperationMode->setCurrentIndex(0);
        combo_MODE->setCurrentIndex(0);
    }
    // The password is not cleared here, as the button's hint says.
    combo_QTH->setEditText(QString());
    combo_Comments->setEditText(QString());
    for (QWidget* field : entryFields())
        setFieldColour(field, FieldColour::Attention);
    setPostingButtonBold(false);
    // Shift is asked first, then Ctrl, each at this moment.
    if (desktop_.shiftHeld() && desktop_.ctrlHeld()) {
        // Signals blocked so that clearing the list and restoring the shown text do not reach
        // combo_FreqChange; only the list items go, the shown text stays.
        for (QComboBox* combo : {combo_CALL, combo_Freq, combo_QTH, combo_Comments}) {
            const QSignalBlocker block(combo);
            const QString shown = combo->currentText();
            combo->clear();
            combo->setEditText(shown);
        }
    }
    // A new report: the fields follow the radio again.
    releaseRadioHold();
    // Runs before the focus moves to the call sign, so it can refill the frequency and mode fields
    // from the radio.
    takeRadio();
    combo_CALL->setFocus();
}

FieldColour EntryPanel::fieldColour(const QWidget* field) const
{
    // Reads the property set by setFieldColour; any other value, an unset one included, reads as
    // Attention.
    return field->property("fieldColour").toInt() == int(FieldColour::Confirmed)
               ? FieldColour::Confirmed
               : FieldColour::Attention;
}

void EntryPanel::setFieldColour(QWidget* field, FieldColour colour)
{
    field->setProperty("fieldColour", int(colour));
    // Pure green for confirmed, pure yellow for attention.
    const QColor shown = colour == FieldColour::Confirmed ? QColor(0, 255, 0) : QColor(255, 255, 0);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, shown);
    // Base, Button and Window are all set so that editable and fixed combo boxes and the line edit
    // each show the colour; an editable combo's line edit needs the palette on its own.
    palette.setColor(QPalette::Button, shown);
    palette.setColor(QPalette::Window, shown);
    field->setPalette(palette);
    field->setAutoFillBackground(true);
    if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->lineEdit())
        combo->lineEdit()->setPalette(palette);
}

// The font weight itself is the record of whether the password was confirmed.
bool EntryPanel::postingButtonBold() const { return Button1->font().bold(); }

void EntryPanel::setPostingButtonBold(bool bold)
{
    QFont font = Button1->font();
    font.setBold(bold);
    Button1->setFont(font);
}

bool EntryPanel::holdsFocus(const QWidget* field)
{
    const QWidget* focus = QApplication::focusWidget();
    // Also true when the focus is in a child, such as an editable combo box's line edit.
    return focus && (focus == field || field->isAncestorOf(focus));
}

void EntryPanel::showAdvice(bool longText)
{
    // The box is placed by the window, as the operator knows it.
    desktop_.showAdvice(window(), QString::fromStdU16String(
                                      cwAdviceText(longText ? CwAdvice::Long : CwAdvice::Short)));
}

void EntryPanel::followRadio(const QString& freqText, std::optional<int> modeItem)
{
    // An empty frequency text keeps the last one. Example: with 8 mode items, an index of 0 or 8
    // is dropped and 3 is stored.
    if (!freqText.isEmpty())
        radioFreq_ = freqText;
    if (modeItem && *modeItem > 0 && *modeItem < combo_MODE->count())
        radioMode_ = *modeItem;
    // The stored values outlast this call: focus-out and the clear button apply them again through
    // takeRadio.
    takeRadio();
}

void EntryPanel::takeRadio()
{
    // The frequency is written only when the radio gave one, the operator has not held the field,
    // the focus is not in it and the text differs; the colour then follows the band plan.
    if (radioFreq_ && !freqHeld_ && !holdsFocus(combo_Freq)
        && combo_Freq->currentText() != *radioFreq_) {
        combo_Freq->setEditText(*radioFreq_);
        setFieldColour(combo_Freq, inBandPlan(ansiOf(*radioFreq_)) ? FieldColour::Confirmed
                                                                   : FieldColour::Attention);
    }
    // The same four conditions for the mode list, by index.
    if (radioMode_ && !modeHeld_ && !holdsFocus(combo_MODE)
        && combo_MODE->currentIndex() != *radioMode_) {
        {
            const QSignalBlocker block(combo_MODE); // chosen from code
            combo_MODE->setCurrentIndex(*radioMode_);
        }
        // Coloured as the list's change rule colours a choice.
        combo_MODEChange(combo_MODE);
    }
}

// Both holds are set by the operator's own edits and by fillFromContact; only this call releases
// them.
void EntryPanel::releaseRadioHold() { freqHeld_ = modeHeld_ = false; }

void EntryPanel::checkBeforePosting()
{
    const auto longAdvice = [this] {
        setFieldColour(combo_Freq, FieldColour::Attention);
        showAdvice(true);
    };
    // With an applied contact, the check uses the logged mode and frequency text, not the fields:
    // a logged "CW" contact whose frequency lacks a tenth of a kHz gets the long advice.
    if (applied_.appliedFromLog) {
        if (applied_.loggedModeText == "CW" && !loggedFreqHasTenthKhz(applied_.loggedFreqText))
            longAdvice();
    } else {
        const QString freq = combo_Freq->currentText();
        if (cwAdviceDue(combo_MODE->currentIndex(), ansiOf(freq), Blank::Ignored))
            longAdvice();
    }
    // Cleared after each check, so the next posting checks the fields unless a contact is applied
    // again.
    applied_.appliedFromLog = false;
}

site::EntrySnapshot EntryPanel::snapshot() const
{
    // Texts in UTF-16 as shown, and colours as read from the property, not recomputed from rules.
    site::EntrySnapshot s;
    s.call = combo_CALL->currentText().toStdU16String();
    s.freq = combo_Freq->currentText().toStdU16String();
    s.style = combo_OperationMode->currentText().toStdU16String();
    s.mode = combo_MODE->currentText().toStdU16String();
    s.qth = combo_QTH->currentText().toStdU16String();
    s.comments = combo_Comments->currentText().toStdU16String();
    s.password = edt_Password->text().toStdU16String();
    s.callColour = fieldColour(combo_CALL);
    s.freqColour = fieldColour(combo_Freq);
    s.styleColour = fieldColour(combo_OperationMode);
    s.modeColour = fieldColour(combo_MODE);
    s.qthColour = fieldColour(combo_QTH);
    s.commentsColour = fieldColour(combo_Comments);
    s.passwordColour = fieldColour(edt_Password);
    return s;
}

logger::DerivationOutcome EntryPanel::fillFromContact(const logger::ReferenceRow* contact)
{
    // Without a contact nothing on the panel changes.
    if (!contact)
        return logger::DerivationOutcome::notDerived;
    // The checked radio decides which remarks part of the contact goes into the entry.
    const auto choice = radio_Rmk1->isChecked()   ? logger::RemarksChoice::remarks1
                        : radio_Rmk2->isChecked() ? logger::RemarksChoice::remarks2
                                                  : logger::RemarksChoice::none;
    const logger::ContactEntry entry = logger::entryFromContact(*contact, choice);

    combo_CALL->setEditText(qStringOfAnsi(entry.call));
    combo_Freq->setEditText(qStringOfAnsi(entry.khzText));
    std::vector<std::u16string> modes;
    // modeIndexFor matches the logged mode against the list's own item texts.
    for (int i = 0; i < combo_MODE->count(); ++i)
        modes.push_back(combo_MODE->itemText(i).toStdU16String());
    {
        const QSignalBlocker block(combo_MODE); // chosen from code: no change rule
        combo_MODE->setCurrentIndex(logger::modeIndexFor(entry.loggedMode, modes));
    }
    // Held, so that the radio's next report does not overwrite the logged frequency and mode.
    freqHeld_ = modeHeld_ = true;
    // Set after the frequency write, whose change signal would clear it if the focus were in the
    // frequency field.
    applied_.appliedFromLog = true;
    applied_.loggedFreqText = entry.loggedFreq;
    applied_.loggedModeText = entry.loggedMode;
    combo_QTH->setEditText(qStringOfAnsi(entry.derivation.qth));
    combo_Comments->setEditText(qStringOfAnsi(entry.derivation.comment));
    // The fields are left uncoloured here; confirmFilled colours them.
    return entry.derivation.outcome;
}

void EntryPanel::confirmFilled(logger::DerivationOutcome outcome)
{
    QChar key(kEnter);
    // Runs each Enter rule in panel order as if the operator had pressed Enter, each moving the
    // focus on when its rule passes.
    combo_CALLKeyPress(combo_CALL, key);
    combo_FreqKeyPress(combo_Freq, key);
    combo_OperationModeKeyPress(combo_OperationMode, key);
    combo_MODEKeyPress(combo_MODE, key);
    combo_QTHKeyPress(combo_QTH, key);
    combo_CommentsKeyPress(combo_Comments, key);

    const std::string comment = ansiOf(combo_Comments->currentText());
    // The comments rule always turns its field green, so an empty comment is set back to yellow
    // here.
    if (comment.empty())
        setFieldColour(combo_Comments, FieldColour::Attention);
    if (logger::qthAndCommentNeedAttention(outcome, comment)) {
        setFieldColour(combo_Comments, FieldColour::Attention);
        setFieldColour(combo_QTH, FieldColour::Attention);
    }

    // With a password present it is confirmed too and the posting signal is emitted, as for a
    // click on the posting button, so filling and posting happen in one step.
    if (!isBlank(edt_Password->text())) {
        edt_PasswordKeyPress(edt_Password, key);
        emit postingButtonClicked();
    }
}

namespace {

std::vector<std::string> historyOf(const QComboBox* combo)
{
    // Items are kept in list order, converted with ansiOf for saving.
    std::vector<std::string> entries;
    for (int i = 0; i < combo->count(); ++i)
        entries.push_back(ansiOf(combo->itemText(i)));
    return entries;
}

void loadHistory(QComboBox* combo, const std::vector<std::string>& entries)
{
    std::vector<std::u16string> list;
    // Each saved entry goes through historyInsertSorted rather than being appended in saved order.
    for (const std::string& entry : entries)
        historyInsertSorted(list, text::fromAnsi(entry));
    showHistory(combo, list);
}

void selectIndex(QComboBox* combo, long index)
{
    const QSignalBlocker block(combo); // restored from code: no change rule
    // An index outside the list becomes -1, no choice. Example: a saved 12 with 10 items gives -1,
    // which the rules then colour yellow.
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? int(index) : -1);
}

} // namespace

EntrySettings EntryPanel::settings() const
{
    EntrySettings s;
    s.callHistory = historyOf(combo_CALL);
    s.freqHistory = historyOf(combo_Freq);
    s.qthHistory = historyOf(combo_QTH);
    s.commentsHistory = historyOf(combo_Comments);
    s.call = ansiOf(combo_CALL->currentText());
    s.freq = ansiOf(combo_Freq->currentText());
    s.style = combo_OperationMode->currentIndex();
    s.mode = combo_MODE->currentIndex();
    s.qth = ansiOf(combo_QTH->currentText());
    s.comments = ansiOf(combo_Comments->currentText());
    s.password = ansiOf(edt_Password->text());
    // Rmk1, Rmk2 and none are saved as 0, 1 and 2.
    s.remarks = radio_Rmk1->isChecked() ? 0 : radio_Rmk2->isChecked() ? 1 : 2;
    return s;
}

void EntryPanel::applySettings(const EntrySettings& s)
{
    // Histories are loaded before the texts are written, so the shown text is not lost when a
    // list's items are replaced.
    loadHistory(combo_CALL, s.callHistory);
    loadHistory(combo_Freq, s.freqHistory);
    loadHistory(combo_QTH, s.qthHistory);
    loadHistory(combo_Comments, s.commentsHistory);

    combo_CALL->setEditText(qStringOfAnsi(s.call));
    combo_Freq->setEditText(qStringOfAnsi(s.freq));
    selectIndex(combo_OperationMode, s.style);
    selectIndex(combo_MODE, s.mode);
    combo_QTH->setEditText(qStringOfAnsi(s.qth));
    combo_Comments->setEditText(qStringOfAnsi(s.comments));
    edt_Password->setText(qStringOfAnsi(s.password));
    (s.remarks == 0 ? radio_Rmk1 : s.remarks == 1 ? radio_Rmk2 : radio_RmkNone)->setChecked(true);
    // Restored values are not checked: every field starts yellow until Enter confirms it again.
    for (QWidget* field : entryFields())
        setFieldColour(field, FieldColour::Attention);
}

} // namespace entry
