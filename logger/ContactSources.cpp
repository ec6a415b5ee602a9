/*
 * Gathers the contacts of the programs beside Hamlog, datagrams from WSJT-X on a UDP socket and
 * the newest records of an ADIF log read on the thread pool, and puts them as rows behind Hamlog's
 * rows in the reference list. The setters reopen the socket or drop the log's state and report
 * through statusChanged. refresh drops any log read still running, shows the datagram rows at once
 * and starts a new read. takeLogRead puts that read's rows in when it arrives and announces them
 * with logRowsShown. Each row put in carries its source in a data role, so putRows replaces only
 * its own rows.
 */
#include "logger/ContactSources.h"

#include "logger/AdifLog.h"
#include "logger/WsjtxMessage.h"
#include "qt/AnsiQString.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QPromise>
#include <QThreadPool>
#include <QTreeWidget>
#include <QUdpSocket>

#include <filesystem>
#include <memory>

namespace logger {
namespace {

// Marks the rows put into the list here, with their source.
constexpr int otherRowRole = Qt::UserRole + 19;
// Hamlog's rows carry no role value, so they read as 0 and are never taken out by putRows.
constexpr int udpRow = 1;
constexpr int adifRow = 2;

// On Windows the wide string keeps every character; elsewhere the name goes through Qt's file-name
// encoding to the bytes the system expects.
std::filesystem::path nativePath(const QString& path)
{
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

} // namespace

// Accepts host:port or [IPv6]:port, e.g. "[::1]:2237" gives host ::1 and port 2237; an unbracketed
// IPv6 address has more than one colon and is refused.
std::optional<UdpAddress> udpAddressOf(const QString& hostPort)
{
    const QString value = hostPort.trimmed();
    QString host;
    QString port;
    if (value.startsWith(QLatin1Char('['))) {
        const qsizetype close = value.indexOf(QStringLiteral("]:"));
        if (close < 0)
            return std::nullopt;
        host = value.mid(1, close - 1);
        port = value.mid(close + 2);
        if (!host.contains(QLatin1Char(':')))
            return std::nullopt;
    } else {
        const qsizetype colon = value.indexOf(QLatin1Char(':'));
        if (colon < 0 || colon != value.lastIndexOf(QLatin1Char(':')))
            return std::nullopt;
        host = value.left(colon);
        port = value.mid(colon + 1);
    }
    UdpAddress address;
    // "localhost" in any case means the loopback; a scoped address with "%" is refused even when
    // it parses.
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        address.host = QHostAddress(QHostAddress::LocalHost);
    else if (!address.host.setAddress(host) || host.contains(QLatin1Char('%')))
        return std::nullopt;
    // At most five digits, so toUInt cannot overflow; "0" and "65536" pass the digit test but fail
    // the range below.
    if (port.isEmpty() || port.size() > 5)
        return std::nullopt;
    for (const QChar c : port)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    const uint number = port.toUInt();
    if (number < 1 || number > 65535)
        return std::nullopt;
    address.port = quint16(number);
    return address;
}

ContactSources::ContactSources(QObject* parent) : QObject(parent) {}

ContactSources::~ContactSources() { close(); }

void ContactSources::close()
{
    delete socket_;
    socket_ = nullptr;
}

// The contacts gathered so far are dropped and the socket reopened even when the address is
// unchanged.
void ContactSources::setUdpAddress(const QString& hostPort)
{
    udpAddress_ = hostPort.trimmed();
    wsjtx_ = WsjtxContacts();
    openUdp();
}

void ContactSources::setUdpInterface(const QString& name)
{
    // The interface matters only for a multicast group, so a unicast socket is left bound as it
    // is.
    if (name.trimmed() == udpInterface_)
        return;
    udpInterface_ = name.trimmed();
    const std::optional<UdpAddress> address = udpAddressOf(udpAddress_);
    if (address && address->host.isMulticast())
        openUdp();
}

// udpSet_ is true once the address parses, even when the bind or the join fails afterwards.
void ContactSources::openUdp()
{
    close();
    udpSet_ = false;
    if (udpAddress_.isEmpty()) {
        setUdpStatus({});
        return;
    }
    const std::optional<UdpAddress> address = udpAddressOf(udpAddress_);
    if (!address) {
        setUdpStatus(QStringLiteral("WSJT-X: UDP=%1 は使えません (host:port)").arg(udpAddress_));
        return;
    }
    udpSet_ = true;
    const bool ipv6 = address->host.protocol() == QAbstractSocket::IPv6Protocol;
    const QString where = (ipv6 ? QStringLiteral("[%1]:%2") : QStringLiteral("%1:%2"))
                              .arg(address->host.toString())
                              .arg(address->port);
    socket_ = new QUdpSocket(this);
    QString listeningText = QStringLiteral("WSJT-X: %1 で受信中").arg(where);
    bool bound = false;
    if (address->host.isMulticast()) {
        QNetworkInterface net;
        // With no interface named, the first loopback interface in the system's list is taken.
        if (udpInterface_.isEmpty()) {
            for (const QNetworkInterface& each : QNetworkInterface::allInterfaces())
                if (!net.isValid() && each.flags().testFlag(QNetworkInterface::IsLoopBack))
                    net = each;
        } else {
            net = QNetworkInterface::interfaceFromName(udpInterface_);
        }
        if (!net.isValid()) {
            close();
            setUdpStatus(udpInterface_.isEmpty()
                             ? QStringLiteral("WSJT-X: ループバックのインターフェースがありません")
                             : QStringLiteral("WSJT-X: インターフェース %1 がありません")
                                   .arg(udpInterface_));
            return;
        }
        // The group's own address: a datagram sent to this machine's port alone, meant for
        // another program, does not come. The port is shared with the group's other listeners.
        const auto share = QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint;
        bound = socket_->bind(address->host, address->port, share);
#ifdef Q_OS_WIN
        // Windows binds no group address; the group's membership alone has to do.
        if (!bound)
            bound = socket_->bind(ipv6 ? QHostAddress(QHostAddress::AnyIPv6)
                                       : QHostAddress(QHostAddress::AnyIPv4),
                                  address->port, share);
#endif
        // The group is joined only after a bind; a failed join closes the socket, so nothing is
        // received half-set.
        if (bound && !socket_->joinMulticastGroup(address->host, net)) {
            const QString error = socket_->errorString();
            close();
            setUdpStatus(QStringLiteral("WSJT-X: %1 に %2 で参加できません (%3)")
                             .arg(where, net.name(), error));
            return;
        }
        listeningText = QStringLiteral("WSJT-X: %1 (%2) で受信中").arg(where, net.name());
    } else {
        // Only what is sent to this address: 127.0.0.1 hears this machine alone.
        bound = socket_->bind(address->host, address->port);
    }
    if (!bound) {
        // The error is read before close, which deletes the socket.
        const bool taken = socket_->error() == QAbstractSocket::AddressInUseError;
        const QString error = socket_->errorString();
        close();
        setUdpStatus(taken
                         ? QStringLiteral("WSJT-X: %1 は他のプログラムが使用中").arg(address->port)
                         : QStringLiteral("WSJT-X: %1 で受信できません (%2)").arg(where, error));
        return;
    }
    connect(socket_, &QUdpSocket::readyRead, this, &ContactSources::readDatagrams);
    setUdpStatus(listeningText);
}

void ContactSources::setUdpStatus(const QString& text)
{
    // statusChanged is emitted only when the text really changes, so repeated settings cause no
    // repaint.
    if (text == udpStatus_)
        return;
    udpStatus_ = text;
    emit statusChanged();
}

void ContactSources::setAdifFile(const QString& path)
{
    const QString value = path.trimmed();
    // A relative path counts as no file: adifFile_ stays empty and no read is ever started.
    const QString file = !value.isEmpty() && QDir::isAbsolutePath(value) ? value : QString();
    if (file != adifFile_) {
        adifFile_ = file;
        // Deleting the watcher drops the answer; the task already in the pool still runs to its
        // end, but nothing receives its result.
        delete reading_; // a read of the file before is of no use
        reading_ = nullptr;
        adif_.clear();
    }
    if (value.isEmpty()) {
        setAdifText({});
    } else if (file.isEmpty()) {
        setAdifText(QStringLiteral("ADIF: 絶対パスではありません (%1)").arg(value));
    } else {
        // A look at the file now, so that the status tells at once; each read tells again.
        const QFileInfo info(file);
        // Checked in this order, so a missing file never reports as unreadable, and a folder
        // reports as not regular.
        setAdifStatus(!info.exists()       ? AdifFileState::missing
                      : !info.isFile()     ? AdifFileState::notRegular
                      : !info.isReadable() ? AdifFileState::unreadable
                                           : AdifFileState::read);
    }
}

void ContactSources::setAdifStatus(AdifFileState state)
{
    const QString path = QDir::toNativeSeparators(adifFile_);
    switch (state) {
    case AdifFileState::read: setAdifText(QStringLiteral("ADIF: %1 を参照").arg(path)); break;
    case AdifFileState::missing:
        setAdifText(QStringLiteral("ADIF: ファイルがありません (%1)").arg(path));
        break;
    case AdifFileState::unreadable:
        setAdifText(QStringLiteral("ADIF: ファイルを読めません (%1)").arg(path));
        break;
    case AdifFileState::notRegular:
        setAdifText(QStringLiteral("ADIF: 通常のファイルではありません (%1)").arg(path));
        break;
    }
}

void ContactSources::setAdifText(const QString& text)
{
    if (text == adifStatus_)
        return;
    adifStatus_ = text;
    emit statusChanged();
}

bool ContactSources::listening() const
{
    return socket_ && socket_->state() == QAbstractSocket::BoundState;
}

void ContactSources::readDatagrams()
{
    // The loop also stops if the socket was closed while datagrams were being taken.
    while (socket_ && socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_->receiveDatagram();
        const QByteArray bytes = datagram.data();
        wsjtx_.take(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    }
}

QTreeWidgetItem* referenceItem(const ReferenceRow& row)
{
    QStringList columns{qStringOfAnsi(row.caption)};
    for (const std::string& field : row.fields)
        columns << qStringOfAnsi(field);
    return new QTreeWidgetItem(columns);
}

// Only rows whose caption starts with "W-" get a tip; it tells whether the Freq column holds the
// dial frequency or the transmit frequency.
QString freqToolTip(const OtherRow& row)
{
    if (row.caption.rfind("W-", 0) != 0)
        return {};
    if (row.contact.freq == FreqKind::dial)
        return QStringLiteral("ダイヤル周波数 (送信周波数 %1 MHz)")
            .arg(QString::fromStdString(mhzTextFromHz(row.contact.loggedHz)));
    return QStringLiteral("送信周波数 (ダイヤル周波数の通知なし)");
}

QTreeWidgetItem* referenceItem(const OtherRow& row)
{
    QTreeWidgetItem* item = referenceItem(row.row());
    // Column 0 is the caption, so the Freq field sits one column to the right.
    item->setToolTip(int(fieldFreq) + 1, freqToolTip(row));
    return item;
}

// The list is remembered so a read that finishes later can put its rows into it.
void ContactSources::refresh(QTreeWidget* list)
{
    list_ = list;
    delete reading_; // the rows of a read still running are not shown
    reading_ = nullptr;
    adif_.clear();
    showIn(list);
    if (!adifFile_.isEmpty())
        startLogRead();
}

void ContactSources::showIn(QTreeWidget* list) const
{
    putRows(list, udpRow);
    putRows(list, adifRow);
}

void ContactSources::putRows(QTreeWidget* list, int kind) const
{
    // The rows of the kind put in before go; the log's rows are put behind the datagrams'.
    for (int i = list->topLevelItemCount() - 1; i >= 0; --i) {
        const int was = list->topLevelItem(i)->data(0, otherRowRole).toInt();
        // Replacing the datagram rows also takes out the log's rows, since those must stay behind
        // them; showIn puts the log's rows back right after.
        if (was == kind || (kind == udpRow && was == adifRow))
            delete list->takeTopLevelItem(i);
    }
    // The log's rows are those of its contacts that are none of the datagrams'.
    const std::vector<OtherContact> udp = udpContacts();
    const std::vector<OtherRow> rows =
        kind == udpRow ? otherContactRows(udp, {}) : otherContactRows(udp, adif_);
    for (const OtherRow& row : rows) {
        if (kind == adifRow && row.caption.rfind("A-", 0) != 0)
            continue;
        QTreeWidgetItem* item = referenceItem(row);
        item->setData(0, otherRowRole, kind);
        list->addTopLevelItem(item);
    }
}

void ContactSources::startLogRead()
{
    // The task owns what it uses: the file's name and the promise of its contacts. The
    // answer comes to the watcher, a child of this, through this thread's event loop; once
    // the watcher is gone (a later press, or this gone), nothing comes.
    auto promise = std::make_shared<QPromise<AdifFileRead>>();
    // The new watcher becomes reading_ before its future is set, so takeLogRead can recognise it.
    reading_ = new LogRead(this);
    LogRead* read = reading_;
    connect(read, &LogRead::finished, this, [this, read] { takeLogRead(read); });
    read->setFuture(promise->future());
    promise->start();
    // logReads_ counts each read started.
    ++logReads_;
    // The file name is converted on this thread; the task captures the path and the shared promise
    // by value, never this.
    QThreadPool::globalInstance()->start([promise, file = nativePath(adifFile_)] {
        promise->addResult(readAdifFile(file));
        promise->finish();
    });
}

void ContactSources::takeLogRead(LogRead* read)
{
    // An answer from a watcher that is no longer the current read is ignored.
    if (read != reading_)
        return;
    // A read that gave no result leaves the log's rows empty and keeps the status unchanged.
    if (read->future().resultCount() > 0) {
        AdifFileRead result = read->result();
        adif_ = std::move(result.contacts);
        setAdifStatus(result.state);
    } else {
        adif_.clear();
    }
    reading_ = nullptr;
    // deleteLater, since this runs inside the watcher's own finished signal.
    read->deleteLater();
    if (list_) {
        putRows(list_, adifRow);
        // A row is selected only when none is, so the operator's choice made during the read
        // stays.
        if (!list_->currentItem() && list_->topLevelItemCount() > 0)
            list_->setCurrentItem(list_->topLevelItem(0));
    }
    emit logRowsShown();
}

} // namespace logger
