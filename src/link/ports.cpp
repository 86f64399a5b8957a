#include "ports.h"

#include "link.h"
#include "serialtransport.h"
#include "transport.h"

#include <QSerialPortInfo>

namespace qv {

int RateForCode(int code)
{
    switch (code) {
    case '1':
        return 2400;
    case '2':
        return 4800;
    case '3':
        return 9600;
    case '4':
        return 19200;
    case '5':
        return 38400;
    case '6':
        return 57600;
    default:
        return 115200;
    }
}

QString RateText(int code)
{
    if (code < '3' || code > '7')
        return {};
    return QString::number(RateForCode(code));
}

int CodeForRate(int baud)
{
    for (int code = '1'; code <= '7'; ++code)
        if (RateForCode(code) == baud)
            return code;
    return 0;
}

const QList<int>& OfferedRateCodes()
{
    static const QList<int> codes = {'7', '6', '5', '4', '3'};
    return codes;
}

bool IsVirtualPort(const QString& port)
{
    return port == kVirtualCardPort || port == u"virtual";
}

bool IsTcpPort(const QString& port)
{
    return port.startsWith(QStringLiteral("tcp://"), Qt::CaseInsensitive);
}

QString DeviceForComIndex(int index)
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(index + 1);
#else
    return QStringLiteral("/dev/ttyS%1").arg(index);
#endif
}

QString PortOfSettings(const CommSettings& s)
{
    return s.device.isEmpty() ? DeviceForComIndex(s.port) : s.device;
}

QString PortLabel(const CommSettings& s)
{
    return s.device.isEmpty() ? QStringLiteral("COM%1").arg(s.port + 1) : s.device;
}

int PortNumberFromName(const QString& name)
{
    bool ok = false;
    const int n = name.mid(3).toInt(&ok);
    return ok ? n : 1;
}

QString ComcapText(const CommSettings& s)
{
    return PortLabel(s) + QStringLiteral(", ") + RateText(s.rateCode);
}

QStringList HardwarePorts()
{
    QStringList ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
#ifdef Q_OS_WIN
        ports << info.portName();
#else
        ports << info.systemLocation();
#endif
    }
    return ports;
}

QStringList OfferedPorts()
{
    QStringList ports = HardwarePorts();
    if (GetVirtualCardFactory())
        ports << kVirtualCardPort;
    return ports;
}

std::unique_ptr<Transport> MakeTransport(const QString& port, QString* error)
{
    if (IsVirtualPort(port)) {
        const VirtualCardFactory& factory = GetVirtualCardFactory();
        if (!factory) {
            if (error)
                *error = QStringLiteral("the virtual card is not available in this build");
            return nullptr;
        }
        return factory();
    }
    if (IsTcpPort(port))
        return std::make_unique<TcpTransport>(port);
    return std::make_unique<SerialTransport>(port);
}

StartupResult OpenFromSettings(Link& link, const CommSettings& settings, const QStringList& present)
{
    StartupResult r;
    link.setComcap(ComcapText(settings));
    r.port = PortOfSettings(settings);
    const int baud = RateForCode(settings.rateCode);
    if (link.openPort(r.port, baud, &r.error)) {
        r.outcome = StartupOutcome::Opened;
        return r;
    }
    if (present.isEmpty()) {
        r.outcome = StartupOutcome::NoPort;
        return r;
    }
    if (present.size() == 1) {
        r.port = present.first();
        if (link.openPort(r.port, baud, nullptr)) {
            r.outcome = StartupOutcome::OpenedOnlyPort;
            return r;
        }
    }
    r.outcome = StartupOutcome::SeveralPorts;
    return r;
}

QString PortLostText(int language, const QString& port, const QString& reason)
{
    switch (language) {
    case 2:
        return QStringLiteral("連接埠 %1 已斷開: %2").arg(port, reason);
    case 3:
        return QStringLiteral("The port %1 was lost: %2").arg(port, reason);
    default:
        return QStringLiteral("端口 %1 已断开: %2").arg(port, reason);
    }
}

} // namespace qv
