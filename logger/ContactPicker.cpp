#include "logger/ContactPicker.h"

#include "logger/ContactSources.h"
#include "logger/LoggerLink.h"
#include "logger/SystemTransport.h"
#include "logger/TForm2.h"
#include "qt/AnsiQString.h"
#include "qt/Desktop.h"

#include <QTreeWidget>

#include <utility>

namespace logger {

namespace {

// The exchange's rows replace the list's when it found a logger window; otherwise the list
// keeps its rows. The first row is then the selected one.
void showLoggerRows(TForm2& form, const ExchangeResult& result)
{
    if (!result.found)
        return;
    QTreeWidget* list = form.ListView1;
    list->clear();
    for (const ReferenceRow& row : result.rows)
        list->addTopLevelItem(referenceItem(row));
    if (list->topLevelItemCount() > 0)
        list->setCurrentItem(list->topLevelItem(0));
}

} // namespace

ContactPicker::ContactPicker(Desktop& desktop, QWidget* window) : QWidget(window), desktop_(desktop)
{
    setObjectName(QStringLiteral("ContactPicker"));
    hide();
    form2_ = new TForm2(*this, columns_);
    connect(form2_, &TForm2::contactChosen, this, &ContactPicker::contactChosen);
}

ContactPicker::~ContactPicker()
{
    // What can still call back (the link's queued exchange answers, the sources' sockets and
    // reads, the list's hiding, which writes the column widths back) ends while the members
    // it reaches are whole.
    delete std::exchange(loggerLink_, nullptr);
    delete std::exchange(contactSources_, nullptr);
    delete std::exchange(form2_, nullptr);
    delete std::exchange(systemTransport_, nullptr);
}

std::unique_ptr<LoggerTransport> ContactPicker::makeLoggerTransport()
{
    if (transportFactory_)
        return transportFactory_();
    return systemTransport().make(winePrefix_);
}

SystemTransport& ContactPicker::systemTransport()
{
    if (!systemTransport_)
        systemTransport_ = new SystemTransport(*window(), this);
    return *systemTransport_;
}

LoggerLink& ContactPicker::loggerLink()
{
    if (!loggerLink_)
        loggerLink_ = new LoggerLink([this] { return makeLoggerTransport(); }, this);
    return *loggerLink_;
}

void ContactPicker::setLoggerTransportFactory(TransportFactory factory)
{
    transportFactory_ = std::move(factory);
    if (loggerLink_)
        loggerLink_->reset();
}

void ContactPicker::setWinePrefix(const QString& prefix)
{
    winePrefix_ = prefix;
    if (loggerLink_)
        loggerLink_->reset();
}

ContactSources& ContactPicker::contactSources()
{
    if (!contactSources_)
        contactSources_ = new ContactSources(this);
    return *contactSources_;
}

void ContactPicker::prepareLoggerLink() { loggerLink().prepareAfterFirstPaint(window()); }

bool ContactPicker::takeNativeMessage(void* message, qintptr* result)
{
    return systemTransport().takeNativeMessage(message, result);
}

PickerSettings ContactPicker::settings() const
{
    return {columns_, oldVersionList_, winePrefix_, udpAddress_, udpInterface_, adifFile_};
}

void ContactPicker::applySettings(const PickerSettings& settings)
{
    // The list keeps showing this table: it is filled in place.
    columns_ = settings.columns;
    oldVersionList_ = settings.oldVersionList;
    setWinePrefix(settings.winePrefix);
    udpAddress_ = settings.udpAddress;
    udpInterface_ = settings.udpInterface;
    adifFile_ = settings.adifFile;
    contactSources().setUdpInterface(udpInterface_);
    contactSources().setUdpAddress(udpAddress_);
    contactSources().setAdifFile(adifFile_);
}

void ContactPicker::showContacts()
{
    if (desktop_.shiftAndCtrlHeld())
        resetReferenceColumnWidths(columns_);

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
        oldVersionList_,
        [this] {
            form2_->show();
            form2_->raise();
        },
        [this](const ExchangeResult& result) {
            // Hamlog's rows first; rows of other sources go after them, as they are now.
            showLoggerRows(*form2_, result);
            contactSources().showIn(form2_->ListView1);
            if (form2_->isVisible()) // unless the operator closed it meanwhile
                form2_->takeKeyboard();
        });
}

std::optional<ReferenceRow> ContactPicker::contactAt(int row) const
{
    const QTreeWidgetItem* item = form2_->ListView1->topLevelItem(row);
    if (!item)
        return std::nullopt;
    ReferenceRow contact;
    contact.caption = ansiOf(item->text(0));
    for (std::size_t i = 0; i < contact.fields.size(); ++i)
        contact.fields[i] = ansiOf(item->text(int(i) + 1));
    return contact;
}

void ContactPicker::hideAfterChoice()
{
    if (!desktop_.shiftAndCtrlHeld())
        form2_->hide(); // which gives the window the keyboard back for the fields' rules
}

} // namespace logger
