/*
 * Builds the reference list window around one tree widget and turns Enter, keypad Enter, Esc and
 * double clicks into hiding or the contactChosen signal. Column captions and widths come from the
 * owner's column table. Widths are applied at construction and at each showing, and read back into
 * the table at each hiding, so the operator's resizes carry over. Showing centres the window over
 * the owner's window and, when code shows it, gives the list the keyboard. Hiding from code hands
 * activation back to the owner's window.
 */
#include "logger/TForm2.h"

#include "logger/ReferenceColumns.h"
#include "qt/AnsiQString.h"
#include "text/AnsiText.h"

#include <QHeaderView>
#include <QHideEvent>
#include <QKeyEvent>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr char16_t kEnter = 13;
constexpr char16_t kEscape = 27;
} // namespace

TForm2::TForm2(QWidget& owner, logger::ReferenceColumns& columns)
    : QWidget(&owner, Qt::Tool | Qt::WindowStaysOnTopHint), owner_(owner), columns_(columns)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Marlwick - Hamlog参照リスト"));
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    setFont(font);
    resize(782, 265);

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    QFont listFont(QStringLiteral("ＭＳ 明朝"));
    listFont.setPixelSize(12);
    ListView1->setFont(listFont);
    ListView1->setToolTip(QStringLiteral("Enterキーまたはダブルクリックで確定 （ ESCキーで戻る、 "
                                         "CALLが空白は参照リストに表示されない ）"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ListView1);

    // Keys on the list; double clicks anywhere in it, below the rows too.
    ListView1->installEventFilter(this);
    ListView1->viewport()->installEventFilter(this);
    FormCreate();
}

void TForm2::FormCreate()
{
    QStringList captions;
    for (const auto& column : columns_)
        captions << qStringOfAnsi(column.caption);
    ListView1->setColumnCount(captions.size());
    ListView1->setHeaderLabels(captions);
    for (int i = 0; i < int(columns_.size()); ++i)
        ListView1->setColumnWidth(i, columns_[std::size_t(i)].width);
    ListView1->setRootIsDecorated(false);
    ListView1->setItemsExpandable(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->header()->setStretchLastSection(false);
    // Grid lines between the cells, and a selection that stays visible without the focus.
    ListView1->setStyleSheet(QStringLiteral(
        "QTreeView::item { border-right: 1px solid #c0c0c0; border-bottom: 1px solid #c0c0c0; }"
        "QTreeView::item:selected, QTreeView::item:selected:!active {"
        " background: palette(highlight); color: palette(highlighted-text); }"));
}

void TForm2::FormShow()
{
    // The title set in the constructor is replaced at each showing by one carrying the build's
    // version.
    setWindowTitle(QStringLiteral("Marlwick v" MARLWICK_VERSION "  - Hamlog参照リスト"));
    for (int i = 0; i < int(columns_.size()); ++i)
        ListView1->setColumnWidth(i, columns_[std::size_t(i)].width);
}

void TForm2::FormHide()
{
    for (int i = 0; i < int(columns_.size()); ++i)
        columns_[std::size_t(i)].width = ListView1->columnWidth(i);
}

void TForm2::showEvent(QShowEvent* event)
{
    FormShow();
    // Centred over the main window.
    const QRect main = owner_.window()->frameGeometry();
    // Puts the frame's centre on the owner's centre: an owner centred at (500, 400) and a 782 by
    // 265 frame put the top left at (109, 268).
    move(main.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    QWidget::showEvent(event);
    // Only shows from code take the keyboard; a show the window system causes by itself leaves
    // focus where it is.
    if (!event->spontaneous())
        takeKeyboard();
}

void TForm2::takeKeyboard()
{
    if (!ListView1->currentItem() && ListView1->topLevelItemCount() > 0)
        ListView1->setCurrentItem(ListView1->topLevelItem(0));
    ListView1->setFocus();
    raise();
    activateWindow();
}

void TForm2::hideEvent(QHideEvent* event)
{
    FormHide();
    QWidget::hideEvent(event);
    // And back to the entry panel, whose rules need their window active.
    QWidget* const main = owner_.window();
    // A hide the window system causes, or one while the main window is hidden, leaves activation
    // alone.
    if (!event->spontaneous() && main->isVisible())
        main->activateWindow();
}

bool TForm2::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListView1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        ListView1DblClick(ListView1);
        // Consumed, so the tree does not act on the double click itself.
        return true;
    }
    if (watched == ListView1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        QChar ch;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            ch = QChar(kEnter);
        else if (key->key() == Qt::Key_Escape)
            ch = QChar(kEscape);
        // Only Enter and Esc are taken; other keys, such as Up and Down, reach the tree.
        if (!ch.isNull()) {
            ListView1KeyPress(ListView1, ch);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm2::ListView1KeyPress(QObject* /*Sender*/, QChar& Key)
{
    if (Key == QChar(kEscape))
        hide();
    else if (Key == QChar(kEnter))
        emit contactChosen(selectedRow());
}

void TForm2::ListView1DblClick(QObject* /*Sender*/) { emit contactChosen(selectedRow()); }

int TForm2::selectedRow() const
{
    const auto selected = ListView1->selectionModel()->selectedRows();
    // Single selection of whole rows leaves at most one selected row.
    return selected.isEmpty() ? -1 : selected.first().row();
}
