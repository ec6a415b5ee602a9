#pragma once
// A history list shown as the items of an editable list.

#include <QComboBox>
#include <QSignalBlocker>
#include <QString>

#include <string>
#include <vector>

namespace entry {

// The items become `list`, in its order; no item is chosen, no change rule runs and the
// field's text stays as it is.
inline void showHistory(QComboBox* combo, const std::vector<std::u16string>& list)
{
    const QString shown = combo->currentText();
    const QSignalBlocker block(combo);
    combo->clear();
    for (const auto& item : list)
        combo->addItem(QString::fromStdU16String(item));
    combo->setCurrentIndex(-1);
    combo->setEditText(shown);
}

} // namespace entry
