#pragma once
// The reference list: the logger's latest contacts, one per row, from which the operator
// picks one with Enter or a double click (contactChosen); Esc hides it. A child window of its
// owner: it stays above the owner's window and opens centred over it. Its columns are the
// owner's table: it shows their widths and stores them back when hidden.

#include "logger/ReferenceColumns.h"

#include <QWidget>

class QTreeWidget;

class TForm2 : public QWidget {
    Q_OBJECT
public:
    // `owner` (its parent) and `columns` must outlive the list.
    TForm2(QWidget& owner, logger::ReferenceColumns& columns);

    void FormCreate();
    void FormShow();
    void FormHide();
    void ListView1KeyPress(QObject* Sender, QChar& Key);
    void ListView1DblClick(QObject* Sender);

    // Makes the list the active window with the keyboard on it and a row selected (the first
    // when none is), so that Down/Up, Enter and Esc act on it at once. Done at each showing.
    void takeKeyboard();

    // The index of the selected row, or -1.
    int selectedRow() const;

    QTreeWidget* ListView1 = nullptr;

signals:
    // Enter or a double click on the list: `row` is the selected row, or -1 for none.
    void contactChosen(int row);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& owner_;
    logger::ReferenceColumns& columns_;
};
