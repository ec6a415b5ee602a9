#include "app/TForm1.h"

#include "app/Desktop.h"
#include "entry/FieldColourStyle.h"
#include "entry/FieldItems.h"
#include "entry/FocusCue.h"
#include "entry/UpperCaseValidator.h"
#include "logger/ContactSources.h"
#include "logger/LoggerLink.h"
#include "logger/SystemTransport.h"
#include "logger/TForm2.h"
#include "site/CppWebBrowser.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <utility>

namespace {

const QString kVersionText = QStringLiteral("Marlwick v" MARLWICK_VERSION);
const QString kCreditText = QStringLiteral("Sorrel on-air reports from the shack");
constexpr int kHintPauseMs = 5000;
constexpr QSize kDesignClientSize(817, 749);
// The panel's full width and height, with room for a few lines of the page below it.
constexpr QSize kMinimumClientSize(817, 200);

// A fixed list's items as the widget takes them.
template <std::size_t N> QStringList listItems(const std::array<std::u16string_view, N>& items)
{
    QStringList list;
    for (const std::u16string_view item : items)
        list << QString::fromUtf16(item.data(), qsizetype(item.size()));
    return list;
}

const QStringList kStyleItems = listItems(entry::styleItems);
const QStringList kModeItems = listItems(entry::modeItems);

// Masks the password with "*", whatever the desktop style would use.
class PasswordCharacterStyle : public QProxyStyle {
public:
    explicit PasswordCharacterStyle(QObject* owner) { setParent(owner); }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QFont designFont(const char* family)
{
    QFont font(QString::fromUtf8(family));
    font.setPixelSize(12);
    return font;
}

} // namespace

TForm1::TForm1(Desktop& desktop, QWidget* parent) : QMainWindow(parent), desktop_(desktop)
{
    setObjectName(QStringLiteral("Form1"));
    setFont(designFont("ＭＳ Pゴシック"));

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);

    buildPanel();
    layout->addWidget(Panel1);

    // The hidden URL strip: never shown, so it takes no room.
    Panel2 = new QFrame(central);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(31);
    Label10 = new QLabel(QStringLiteral("URL"), Panel2);
    edt_URL = new QLineEdit(Panel2);
    edt_URL->setObjectName(QStringLiteral("edt_URL"));
    Panel2->hide();
    layout->addWidget(Panel2);

    CppWebBrowser1 = new CppWebBrowser(central);
    CppWebBrowser1->setObjectName(QStringLiteral("CppWebBrowser1"));
    layout->addWidget(CppWebBrowser1, 1);

    // The whole entry panel stays usable however small the operator makes the window.
    setMinimumSize(kMinimumClientSize);
    resize(kDesignClientSize);
    move(25, 25);

    wireEntryPanel();
    wireSitePane();
}

TForm1::~TForm1()
{
    // What can still call back into this window (the browser engine's answers, the logger
    // link's exchange, the other sources' sockets, the reference list's hiding, which writes
    // the column widths back) ends here, while the members it reaches are whole: Qt would
    // delete these children only after the members are gone.
    delete std::exchange(CppWebBrowser1, nullptr);
    delete std::exchange(loggerLink_, nullptr);
    form2_ = nullptr;
    qDeleteAll(findChildren<TForm2*>(Qt::FindDirectChildrenOnly));
    delete std::exchange(contactSources_, nullptr);
    delete std::exchange(systemTransport_, nullptr);
}

void TForm1::buildPanel()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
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
    radio_Rmk1 = radio("radio_Rmk1", QStringLiteral("1"), {643, 30, 27, 17});
    radio_Rmk2 = radio("radio_Rmk2", QStringLiteral("2"), {673, 30, 27, 17});
    radio_RmkNone = radio("radio_RmkNone", QStringLiteral("無"), {704, 30, 33, 17});
    radio_Rmk1->setChecked(true);

    auto button = [this](const char* name, const QString& caption, QRect geometry,
                         const QString& hint) {
        auto* b = new QPushButton(caption, Panel1);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(geometry);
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
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    for (QWidget* w : Panel1->findChildren<QWidget*>())
        w->setToolTipDuration(kHintPauseMs);
    Panel1->setToolTipDuration(kHintPauseMs);

    for (QWidget* field : entryFields())
        setFieldColour(field, entry::FieldColour::Attention);
    new FocusCue(Panel1, entryFields());
}

std::vector<QWidget*> TForm1::entryFields() const
{
    return {combo_CALL, combo_Freq,     combo_OperationMode, combo_MODE,
            combo_QTH,  combo_Comments, edt_Password};
}

void TForm1::FormCreate()
{
    // Hints stay up for the hint pause (set per widget above; Qt has no global one).
    setWindowTitle(kVersionText + QString(65, QLatin1Char(' ')) + kCreditText);
    loadSettings();
}

void TForm1::FormClose() { saveSettings(); }

bool TForm1::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::WindowActivate:
        if (fitDesignSizeWhenFramed_ && isVisible()) {
            const QRect frame = frameGeometry();
            const QRect client = geometry();
            if (frame != client) {
                fitDesignSizeWhenFramed_ = false;
                fitDesignSizeToScreen({client.left() - frame.left(), client.top() - frame.top(),
                                       frame.right() - client.right(),
                                       frame.bottom() - client.bottom()});
            }
        }
        break;
    default: break;
    }
    return handled;
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (!closed_) {
        closed_ = true;
        FormClose();
    }
    event->accept();
}

entry::FieldColour TForm1::fieldColour(const QWidget* field) const
{
    return field->property("fieldColour").toInt() == int(entry::FieldColour::Confirmed)
               ? entry::FieldColour::Confirmed
               : entry::FieldColour::Attention;
}

void TForm1::setFieldColour(QWidget* field, entry::FieldColour colour)
{
    field->setProperty("fieldColour", int(colour));
    const QColor shown =
        colour == entry::FieldColour::Confirmed ? QColor(0, 255, 0) : QColor(255, 255, 0);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, shown);
    palette.setColor(QPalette::Button, shown);
    palette.setColor(QPalette::Window, shown);
    field->setPalette(palette);
    field->setAutoFillBackground(true);
    if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->lineEdit())
        combo->lineEdit()->setPalette(palette);
}

bool TForm1::postingButtonBold() const { return Button1->font().bold(); }

void TForm1::setPostingButtonBold(bool bold)
{
    QFont font = Button1->font();
    font.setBold(bold);
    Button1->setFont(font);
}

bool TForm1::holdsFocus(const QWidget* field)
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == field || field->isAncestorOf(focus));
}
