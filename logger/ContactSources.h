#pragma once
// The contacts of the programs beside Hamlog, for the reference list: the digital-mode
// programs' "QSO logged" datagrams, listened for from start to close, and an ADIF log file,
// read at each press of the Hamlog button, off the window's thread. Both are named by
// read-only settings; with neither, nothing here runs and the list is Hamlog's alone.

#include "logger/AdifLog.h"
#include "logger/OtherContacts.h"
#include "logger/WsjtxMessage.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class QUdpSocket;
template <typename T> class QFutureWatcher;

namespace logger {

// A row of the reference list: its caption, then its 14 fields, as the list shows them.
QTreeWidgetItem* referenceItem(const ReferenceRow& row);
// The same for a row of another source; its Freq cell tells in its tooltip which frequency
// it holds.
QTreeWidgetItem* referenceItem(const OtherRow& row);
// That tooltip: the dial frequency (with the Tx frequency as logged) or the frequency as
// logged; empty for a log's row.
QString freqToolTip(const OtherRow& row);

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

    // Listens on the address from now until destroyed or set again; an empty or unusable
    // address turns the source off. A multicast group is bound as the group's own address
    // (so that datagrams sent to the port alone do not come) and joined on the interface of
    // setUdpInterface, the loopback interface unless one is named: the sending programs run on
    // this machine. Keeps the ten newest contacts.
    void setUdpAddress(const QString& hostPort);
    // The interface a multicast group is joined on, by its name (as `ip link` shows it); empty
    // for the loopback interface. Takes effect at once when a group is set.
    void setUdpInterface(const QString& name);
    // The ADIF log, an absolute path; anything else turns the source off.
    void setAdifFile(const QString& path);

    // Whether any source is set.
    bool active() const { return udpSet_ || !adifFile_.isEmpty(); }
    // Whether the UDP source is bound and receiving.
    bool listening() const;

    // The state of each source for a status line, one Japanese text each: for example
    // "WSJT-X: 127.0.0.1:2237 で受信中", "WSJT-X: 2237 は他のプログラムが使用中",
    // "ADIF: ファイルがありません (/path/log.adi)". Empty for a source whose key is empty; a
    // value that cannot be used says so, although it leaves the source off.
    QString udpStatus() const { return udpStatus_; }
    QString adifStatus() const { return adifStatus_; }

    // The datagrams' contacts, newest first.
    std::vector<OtherContact> udpContacts() const
    {
        return {wsjtx_.newestFirst().begin(), wsjtx_.newestFirst().end()};
    }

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
    // udpStatus or adifStatus has changed.
    void statusChanged();

private:
    using LogRead = QFutureWatcher<AdifFileRead>;

    void openUdp();
    void readDatagrams();
    void close();
    void startLogRead();
    void takeLogRead(LogRead* read);
    void putRows(QTreeWidget* list, int kind) const;
    void setUdpStatus(const QString& text);
    void setAdifStatus(AdifFileState state);
    void setAdifText(const QString& text);

    QUdpSocket* socket_ = nullptr;
    QString udpAddress_; // as set
    QString udpInterface_;
    bool udpSet_ = false;
    WsjtxContacts wsjtx_;
    QString udpStatus_;
    QString adifFile_;
    QString adifStatus_;
    // The press's read, while it runs; a child, so that no result comes once this is gone.
    LogRead* reading_ = nullptr;
    std::vector<OtherContact> adif_; // of the press's read, once in
    QPointer<QTreeWidget> list_;     // where the press put its rows
    int logReads_ = 0;
};

} // namespace logger
