// TForm1's logger link: the Hamlog button fills the reference list from the logger's windows;
// a picked contact is written into the entry panel and checked by the fields' own rules.
#include "app/AnsiQString.h"
#include "app/Desktop.h"
#include "app/TForm1.h"
#include "logger/ContactSources.h"
#include "logger/Exchange.h"
#include "logger/LoggedContact.h"
#include "logger/LoggerLink.h"
#include "logger/ReferenceColumns.h"
#include "logger/SystemTransport.h"
#include "logger/TForm2.h"
#include "text/AnsiText.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>

using entry::FieldColour;

std::unique_ptr<logger::LoggerTransport> TForm1::makeLoggerTransport()
{
    if (loggerTransportFactory_)
        return loggerTransportFactory_();
    return systemTransport().make(winePrefix_);
}

logger::SystemTransport& TForm1::systemTransport()
{
    if (!systemTransport_)
        systemTransport_ = new logger::SystemTransport(*this);
    return *systemTransport_;
}

logger::LoggerLink& TForm1::loggerLink()
{
    if (!loggerLink_)
        loggerLink_ = new logger::LoggerLink([this] { return makeLoggerTransport(); }, this);
    return *loggerLink_;
}

void TForm1::setLoggerTransportFactory(LoggerTransportFactory factory)
{
    loggerTransportFactory_ = std::move(factory);
    if (loggerLink_)
        loggerLink_->reset();
}

void TForm1::setWinePrefix(const QString& prefix)
{
    winePrefix_ = prefix;
    if (loggerLink_)
        loggerLink_->reset();
}

logger::ContactSources& TForm1::contactSources()
{
    if (!contactSources_)
        contactSources_ = new logger::ContactSources(this);
    return *contactSources_;
}

void TForm1::prepareLoggerLink() { loggerLink().prepareAfterFirstPaint(this); }

// WM_COPYDATA (Windows) goes to the logger's reply receiver, from any sender; everything else
// takes the framework's path.
bool TForm1::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    return systemTransport().takeNativeMessage(message, result)
           || QMainWindow::nativeEvent(eventType, message, result);
}

namespace {

// The exchange's rows replace the list's when it found a logger window; otherwise the list
// keeps its rows. The first row is then the selected one.
void showLoggerRows(TForm2& form, const logger::ExchangeResult& result)
{
    if (!result.found)
        return;
    QTreeWidget* list = form.ListView1;
    list->clear();
    for (const logger::ReferenceRow& row : result.rows)
        list->addTopLevelItem(logger::referenceItem(row));
    if (list->topLevelItemCount() > 0)
        list->setCurrentItem(list->topLevelItem(0));
}

} // namespace

void TForm1::Button4Click(QObject* /*Sender*/)
{
    if (!form2_)
        return;
    if (desktop_.shiftAndCtrlHeld())
        logger::resetReferenceColumnWidths(state_.referenceColumns);

    // The other programs' contacts need no logger link: shown at once, after Hamlog's rows;
    // the log's once it has been read, which is done once for the press, off this thread.
    if (contactSources().active()) {
        form2_->show();
        form2_->raise();
        contactSources().refresh(form2_->ListView1);
        form2_->takeKeyboard();
    }

    // The list shows once the link is ready (at once unless Wine is still getting ready) and
    // takes the rows when they are in; the window keeps working meanwhile. A press while an
    // exchange runs adds nothing.
    loggerLink().exchange(
        state_.oldVersionList,
        [this] {
            if (!form2_)
                return;
            form2_->show();
            form2_->raise();
        },
        [this](const logger::ExchangeResult& result) {
            if (!form2_)
                return;
            // Hamlog's rows first; rows of other sources go after them, as they are now.
            showLoggerRows(*form2_, result);
            contactSources().showIn(form2_->ListView1);
            if (form2_->isVisible()) // unless the operator closed it meanwhile
                form2_->takeKeyboard();
        });
}

TForm2::TForm2(TForm1& owner) : TForm2(owner, owner.state().referenceColumns) {}

void TForm1::setReferenceList(TForm2* form)
{
    if (form2_)
        disconnect(form2_, &TForm2::contactChosen, this, nullptr);
    form2_ = form;
    if (form2_)
        connect(form2_, &TForm2::contactChosen, this,
                [this](int row) { applyLoggedContact(*form2_, row); });
}

void TForm1::applyLoggedContact(TForm2& form, int row)
{
    logger::DerivationOutcome outcome = logger::DerivationOutcome::notDerived;
    if (const QTreeWidgetItem* item = form.ListView1->topLevelItem(row)) {
        logger::ReferenceRow row;
        row.caption = ansiOf(item->text(0));
        for (std::size_t i = 0; i < row.fields.size(); ++i)
            row.fields[i] = ansiOf(item->text(int(i) + 1));
        const auto choice = radio_Rmk1->isChecked()   ? logger::RemarksChoice::remarks1
                            : radio_Rmk2->isChecked() ? logger::RemarksChoice::remarks2
                                                      : logger::RemarksChoice::none;
        const logger::ContactEntry entry = logger::entryFromContact(row, choice);

        combo_CALL->setEditText(qStringOfAnsi(entry.call));
        combo_Freq->setEditText(qStringOfAnsi(entry.khzText));
        std::vector<std::u16string> modes;
        for (int i = 0; i < combo_MODE->count(); ++i)
            modes.push_back(combo_MODE->itemText(i).toStdU16String());
        {
            const QSignalBlocker block(combo_MODE); // chosen from code: no change rule
            combo_MODE->setCurrentIndex(logger::modeIndexFor(entry.loggedMode, modes));
        }
        state_.appliedFromLog = true;
        state_.loggedFreqText = entry.loggedFreq;
        state_.loggedModeText = entry.loggedMode;
        combo_QTH->setEditText(qStringOfAnsi(entry.derivation.qth));
        combo_Comments->setEditText(qStringOfAnsi(entry.derivation.comment));
        outcome = entry.derivation.outcome;
    }

    if (!desktop_.shiftAndCtrlHeld())
        form.hide(); // which gives the main window the keyboard back for the fields' rules

    QChar key(13);
    combo_CALLKeyPress(combo_CALL, key);
    combo_FreqKeyPress(combo_Freq, key);
    combo_OperationModeKeyPress(combo_OperationMode, key);
    combo_MODEKeyPress(combo_MODE, key);
    combo_QTHKeyPress(combo_QTH, key);
    combo_CommentsKeyPress(combo_Comments, key);

    const std::string comment = ansiOf(combo_Comments->currentText());
    if (comment.empty())
        setFieldColour(combo_Comments, FieldColour::Attention);
    if (logger::qthAndCommentNeedAttention(outcome, comment)) {
        setFieldColour(combo_Comments, FieldColour::Attention);
        setFieldColour(combo_QTH, FieldColour::Attention);
    }

    if (!isBlank(edt_Password->text())) {
        edt_PasswordKeyPress(edt_Password, key);
        Button1Click(nullptr);
    }
}
