#pragma once
// The logged contacts the operator picks from: the reference list (TForm2), filled at each
// press of the Hamlog button from the logger's windows through the logger link, and from the
// programs beside Hamlog (ContactSources). A contact chosen in the list is announced with
// contactChosen; writing it into the entry fields is the window's business.
//
// A widget of its own that never shows itself: the list is its child window, so the list
// stays above the window that holds the picker and opens centred over it.

#include "logger/Exchange.h"
#include "logger/ReferenceColumns.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class Desktop;
class TForm2;

namespace logger {

class ContactSources;
class LoggerLink;
class LoggerTransport;
class SystemTransport;

// What the settings file gives the picker. Only the column widths and the old-version list
// are written back; the rest is read only.
struct PickerSettings {
    ReferenceColumns columns = defaultReferenceColumns();
    std::string oldVersionList{defaultOldVersionList};
    QString winePrefix;   // of the logger, when the environment names none
    QString udpAddress;   // of the digital-mode programs' datagrams
    QString udpInterface; // where a multicast group is joined; empty for the loopback
    QString adifFile;     // an ADIF log
};

class ContactPicker : public QWidget {
    Q_OBJECT
public:
    // `desktop` must outlive the picker. `window` holds it: the list stays above that window.
    ContactPicker(Desktop& desktop, QWidget* window);
    ~ContactPicker() override;

    // The reference list, for the picker's whole life.
    TForm2& referenceList() { return *form2_; }

    // A press of the Hamlog button: the list shows the logger's contacts, then those of the
    // other sources. The window keeps working while the logger answers.
    void showContacts();
    // The chosen row's contact as the list shows it; nothing for no row.
    std::optional<ReferenceRow> contactAt(int row) const;
    // After a contact was chosen: the list hides unless Shift and Ctrl are held, which keeps
    // it open for another choice.
    void hideAfterChoice();

    // Where the Hamlog button's exchange runs; tests give their own scripted logger.
    using TransportFactory = std::function<std::unique_ptr<LoggerTransport>()>;
    void setLoggerTransportFactory(TransportFactory factory);
    // Gets the logger link ready in the background once the window has been painted (Wine and
    // its helper on Linux), so the first press need not wait for it. Called at program start.
    void prepareLoggerLink();
    // One native message of the window: the logger's copy-data replies (Windows).
    bool takeNativeMessage(void* message, qintptr* result);

    // The contacts of the programs beside Hamlog, shown after Hamlog's rows.
    ContactSources& contactSources();

    ReferenceColumns& referenceColumns() { return columns_; }
    const ReferenceColumns& referenceColumns() const { return columns_; }
    const std::string& oldVersionList() const { return oldVersionList_; }
    void setOldVersionList(std::string list) { oldVersionList_ = std::move(list); }
    PickerSettings settings() const;
    void applySettings(const PickerSettings& settings);

signals:
    // Enter or a double click in the list: `row` is the chosen row, or -1 for none.
    void contactChosen(int row);

private:
    std::unique_ptr<LoggerTransport> makeLoggerTransport();
    SystemTransport& systemTransport();
    LoggerLink& loggerLink();
    void setWinePrefix(const QString& prefix);

    Desktop& desktop_;
    ReferenceColumns columns_ = defaultReferenceColumns();
    std::string oldVersionList_{defaultOldVersionList};
    QString winePrefix_;
    QString udpAddress_;
    QString udpInterface_;
    QString adifFile_;
    TransportFactory transportFactory_;
    // Children, the last three made at first use.
    TForm2* form2_ = nullptr;
    LoggerLink* loggerLink_ = nullptr;
    SystemTransport* systemTransport_ = nullptr;
    ContactSources* contactSources_ = nullptr;
};

} // namespace logger
