#pragma once
// The contacts of the programs beside Hamlog, for the reference list: the digital-mode
// programs' "QSO logged" datagrams, listened for from start to close, and an ADIF log file,
// read at each press of the Hamlog button, off the window's thread. Both are named by
// read-only settings; with neither, nothing here runs and the list is Hamlog's alone.

#include "logger/OtherContacts.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <optional>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class QUdpSocket;
template <typename T> class QFutureWatcher;

namespace logger {

// A row of the reference list: its caption, then its 14 fields, as the list shows them.
QTreeWidgetItem* referenceItem(const ReferenceRow& row);

// A UDP address "host:port" of the settings: an IPv4 or IPv6 address (IPv6 in brackets) or
// "localhost", and a port from 1 to 65535. Nothing for anything else (no name is looked up).
struct UdpAddress {
    QHostAddress host;
    quint16 port = 0;
};
std::optional<UdpAddress> udpAddressOf(const QString& hostPort);

class ContactSources : public QObject {
    Q_OBJECT
public:
    explicit ContactSources(QObject* parent);
    ~ContactSources() override;

    // Listens on the address (joining it on every interface that can, when it is a multicast
    // group) from now until destroyed or set again; an empty or unusable address turns the
    // source off. Keeps the ten newest contacts.
    void setUdpAddress(const QString& hostPort);
    // The ADIF log, an absolute path; anything else turns the source off.
    void setAdifFile(const QString& path);

    // Whether any source is set.
    bool active() const { return udpSet_ || !adifFile_.isEmpty(); }
    // Whether the UDP source is bound and receiving.
    bool listening() const;

    // The datagrams' contacts, newest first.
    std::vector<ContactFields> udpContacts() const { return {udp_.begin(), udp_.end()}; }

    // A press of the Hamlog button: puts the datagrams' rows at the end of the list, in place
    // of the rows put there before, and reads the log again. Its rows follow once read, at
    // the end of the list (a read that an earlier press began is dropped).
    void refresh(QTreeWidget* list);
    // Puts the rows at the end of the list again, in place of those put there before, after
    // its other rows have changed: the datagrams', then the log's of this press once read.
    // Never reads the log.
    void showIn(QTreeWidget* list) const;

    // Whether a read of the log runs whose rows have not been shown.
    bool reading() const { return reading_ != nullptr; }
    // How many reads of the log have begun.
    int logReads() const { return logReads_; }

signals:
    // The rows of a read of the log are in the list (of which refresh was given).
    void logRowsShown();

private:
    using LogRead = QFutureWatcher<std::vector<ContactFields>>;

    void readDatagrams();
    void close();
    void startLogRead();
    void takeLogRead(LogRead* read);
    void putRows(QTreeWidget* list, int kind) const;

    QUdpSocket* socket_ = nullptr;
    bool udpSet_ = false;
    std::deque<ContactFields> udp_;
    QString adifFile_;
    // The press's read, while it runs; a child, so that no result comes once this is gone.
    LogRead* reading_ = nullptr;
    std::vector<ContactFields> adif_; // of the press's read, once in
    QPointer<QTreeWidget> list_;      // where the press put its rows
    int logReads_ = 0;
};

} // namespace logger
