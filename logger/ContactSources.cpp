#include "logger/ContactSources.h"

#include "app/AnsiQString.h"
#include "logger/AdifLog.h"
#include "logger/WsjtxMessage.h"

#include <QDir>
#include <QFile>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QTreeWidget>
#include <QUdpSocket>

#include <filesystem>

namespace logger {
namespace {

// Marks the rows put into the list here.
constexpr int otherRowRole = Qt::UserRole + 19;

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
    adifFile_ = !value.isEmpty() && QDir::isAbsolutePath(value) ? value : QString();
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

std::vector<ReferenceRow> ContactSources::rows() const
{
    std::vector<ContactFields> adif;
    if (!adifFile_.isEmpty())
        adif = lastAdifContactsInFile(nativePath(adifFile_));
    return otherContactRows(udpContacts(), adif);
}

QTreeWidgetItem* referenceItem(const ReferenceRow& row)
{
    QStringList columns{qStringOfAnsi(row.caption)};
    for (const std::string& field : row.fields)
        columns << qStringOfAnsi(field);
    return new QTreeWidgetItem(columns);
}

void ContactSources::showIn(QTreeWidget* list) const
{
    for (int i = list->topLevelItemCount() - 1; i >= 0; --i)
        if (list->topLevelItem(i)->data(0, otherRowRole).toBool())
            delete list->takeTopLevelItem(i);
    if (!active())
        return;
    for (const ReferenceRow& row : rows()) {
        QTreeWidgetItem* item = referenceItem(row);
        item->setData(0, otherRowRole, true);
        list->addTopLevelItem(item);
    }
}

} // namespace logger
