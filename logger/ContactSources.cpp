#include "logger/ContactSources.h"

#include "logger/AdifLog.h"
#include "logger/WsjtxMessage.h"
#include "qt/AnsiQString.h"

#include <QDir>
#include <QFile>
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
constexpr int udpRow = 1;
constexpr int adifRow = 2;

std::filesystem::path nativePath(const QString& path)
{
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

} // namespace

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
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        address.host = QHostAddress(QHostAddress::LocalHost);
    else if (!address.host.setAddress(host) || host.contains(QLatin1Char('%')))
        return std::nullopt;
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

void ContactSources::setUdpAddress(const QString& hostPort)
{
    close();
    udp_.clear();
    udpSet_ = false;
    const std::optional<UdpAddress> address = udpAddressOf(hostPort);
    if (!address)
        return;
    udpSet_ = true;
    socket_ = new QUdpSocket(this);
    const bool ipv6 = address->host.protocol() == QAbstractSocket::IPv6Protocol;
    bool bound = false;
    if (address->host.isMulticast()) {
        // Shared with the other programs that listen to the same group.
        bound = socket_->bind(
            ipv6 ? QHostAddress(QHostAddress::AnyIPv6) : QHostAddress(QHostAddress::AnyIPv4),
            address->port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
        if (bound) {
            bool joined = false;
            for (const QNetworkInterface& net : QNetworkInterface::allInterfaces()) {
                const auto flags = net.flags();
                if (flags.testFlag(QNetworkInterface::IsUp)
                    && (flags.testFlag(QNetworkInterface::CanMulticast)
                        || flags.testFlag(QNetworkInterface::IsLoopBack)))
                    joined = socket_->joinMulticastGroup(address->host, net) || joined;
            }
            if (!joined)
                joined = socket_->joinMulticastGroup(address->host);
            bound = joined;
        }
    } else {
        // Only what is sent to this address: 127.0.0.1 hears this machine alone.
        bound = socket_->bind(address->host, address->port);
    }
    if (!bound) {
        close();
        return;
    }
    connect(socket_, &QUdpSocket::readyRead, this, &ContactSources::readDatagrams);
}

void ContactSources::setAdifFile(const QString& path)
{
    const QString value = path.trimmed();
    const QString file = !value.isEmpty() && QDir::isAbsolutePath(value) ? value : QString();
    if (file == adifFile_)
        return;
    adifFile_ = file;
    delete reading_; // a read of the file before is of no use
    reading_ = nullptr;
    adif_.clear();
}

bool ContactSources::listening() const
{
    return socket_ && socket_->state() == QAbstractSocket::BoundState;
}

void ContactSources::readDatagrams()
{
    while (socket_ && socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_->receiveDatagram();
        const QByteArray bytes = datagram.data();
        std::optional<ContactFields> contact = contactFromWsjtxDatagram(
            std::string_view(bytes.constData(), std::size_t(bytes.size())));
        if (!contact)
            continue;
        udp_.push_front(std::move(*contact));
        while (udp_.size() > otherContactCount)
            udp_.pop_back();
    }
}

QTreeWidgetItem* referenceItem(const ReferenceRow& row)
{
    QStringList columns{qStringOfAnsi(row.caption)};
    for (const std::string& field : row.fields)
        columns << qStringOfAnsi(field);
    return new QTreeWidgetItem(columns);
}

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
        if (was == kind || (kind == udpRow && was == adifRow))
            delete list->takeTopLevelItem(i);
    }
    const std::vector<ReferenceRow> rows =
        kind == udpRow ? otherContactRows(udpContacts(), {}) : otherContactRows({}, adif_);
    for (const ReferenceRow& row : rows) {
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
    auto promise = std::make_shared<QPromise<std::vector<ContactFields>>>();
    reading_ = new LogRead(this);
    LogRead* read = reading_;
    connect(read, &LogRead::finished, this, [this, read] { takeLogRead(read); });
    read->setFuture(promise->future());
    promise->start();
    ++logReads_;
    QThreadPool::globalInstance()->start([promise, file = nativePath(adifFile_)] {
        promise->addResult(lastAdifContactsInFile(file));
        promise->finish();
    });
}

void ContactSources::takeLogRead(LogRead* read)
{
    if (read != reading_)
        return;
    adif_ = read->future().resultCount() > 0 ? read->result() : std::vector<ContactFields>{};
    reading_ = nullptr;
    read->deleteLater();
    if (list_) {
        putRows(list_, adifRow);
        if (!list_->currentItem() && list_->topLevelItemCount() > 0)
            list_->setCurrentItem(list_->topLevelItem(0));
    }
    emit logRowsShown();
}

} // namespace logger
