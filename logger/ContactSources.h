#pragma once
// The contacts of the programs beside Hamlog, for the reference list: the digital-mode
// programs' "QSO logged" datagrams, listened for from start to close, and an ADIF log file,
// read at each press of the Hamlog button. Both are named by read-only settings; with
// neither, nothing here runs and the list is Hamlog's alone.

#include "logger/OtherContacts.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <deque>
#include <optional>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class QUdpSocket;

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
    // The rows of both sources, the ADIF log read now.
    std::vector<ReferenceRow> rows() const;

    // Puts the rows at the end of the list, in place of those put there before; the list's
    // other rows stay as they are.
    void showIn(QTreeWidget* list) const;

private:
    void readDatagrams();
    void close();

    QUdpSocket* socket_ = nullptr;
    bool udpSet_ = false;
    std::deque<ContactFields> udp_;
    QString adifFile_;
};

} // namespace logger
