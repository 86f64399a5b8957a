/*
 * Maps stored rate codes to baud rates and port settings to device names and captions, lists the
 * serial ports the system reports, and opens the link at start-up. OpenFromSettings ties these
 * together: it takes the port and rate from the settings, then tries the stored port, a USB
 * adapter or the only present port in turn, and leaves the outcome for the caller. MakeTransport
 * and PortExists both choose by the port name alone, using IsVirtualPort and IsTcpPort.
 */
#include "ports.h"

#include "link.h"
#include "serialtransport.h"
#include "transport.h"

#include "store/uitext.h"

#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>

namespace qv {

// Codes '1' to '6' have their own rate; '7' and every other value, 0 included, fall to 115200.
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
    // The range check comes first, so '1' and '2' give empty text although RateForCode has rates
    // for them.
    if (code < '3' || code > '7')
        return {};
    return QString::number(RateForCode(code));
}

int CodeForRate(int baud)
{
    // Only '7' yields 115200 in this range, so 115200 gives '7'; a rate such as 300 matches
    // nothing and gives 0.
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
    return port == kVirtualCardPort || port == u"virtual" || IsUiTextForm("port.virtualCard", port);
}

QString PortDisplayName(const QString& port, int language)
{
    return IsVirtualPort(port) ? UiText("port.virtualCard", language) : port;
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
    if (!s.device.isEmpty())
        return s.device;
    // kNoPortChosen (-1) and any other negative index give empty; index 2 gives COM3 on Windows
    // and /dev/ttyS2 elsewhere.
    return s.port < 0 ? QString() : DeviceForComIndex(s.port);
}

QString PortLabel(const CommSettings& s)
{
    if (!s.device.isEmpty())
        return s.device;
    // Unlike PortOfSettings, this is the COM form on every system, so index 0 reads COM1 even
    // where /dev/ttyS0 is opened.
    return s.port < 0 ? QString() : QStringLiteral("COM%1").arg(s.port + 1);
}

int PortNumberFromName(const QString& name)
{
    bool ok = false;
    // Skips the first three characters whatever they are: "COM12" gives 12, while "/dev/ttyS0"
    // leaves "v/ttyS0", which does not parse, so 1.
    const int n = name.mid(3).toInt(&ok);
    return ok ? n : 1;
}

QString PortCaptionText(const CommSettings& s, int language)
{
    if (PortLabel(s).isEmpty())
        return UiText("port.choose", language);
    return PortDisplayName(PortLabel(s), language) + QStringLiteral(", ") + RateText(s.rateCode);
}

QList<PortInfo> HardwarePortInfos()
{
    QList<PortInfo> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
#ifdef Q_OS_WIN
        const QString port = info.portName();
#else
        const QString port = info.systemLocation();
#endif
        QString description = info.description();
        // The manufacturer is appended only when the description does not already contain it, and
        // stands alone when there is no description.
        if (!info.manufacturer().isEmpty() && !description.contains(info.manufacturer()))
            description =
                description.isEmpty() ? info.manufacturer() : description + QStringLiteral(", ") + info.manufacturer();
        ports.append({port, description});
    }
    // Adapters first: a USB serial adapter is what an operator plugs a card into today.
    std::stable_sort(ports.begin(), ports.end(), [](const PortInfo& a, const PortInfo& b) {
        // True only for a described port before an undescribed one, so the sort makes two groups
        // and, being stable, keeps the system's order within each.
        return !a.description.isEmpty() && b.description.isEmpty();
    });
    return ports;
}

QStringList UsbAdapterPorts()
{
    QStringList ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        if (!info.hasVendorIdentifier())
            continue;
#ifdef Q_OS_WIN
        ports << info.portName();
#else
        ports << info.systemLocation();
#endif
    }
    // In the order the dialog lists them.
    QStringList ordered;
    // Reordered through HardwarePorts so adapters follow its described-first order; a port it does
    // not list is dropped.
    for (const QString& port : HardwarePorts())
        if (ports.contains(port))
            ordered << port;
    return ordered;
}

QStringList HardwarePorts()
{
    QStringList ports;
    for (const PortInfo& info : HardwarePortInfos())
        ports << info.port;
    return ports;
}

QString PortInfoText(const PortInfo& info)
{
    return info.description.isEmpty() ? info.port : info.port + QStringLiteral(" — ") + info.description;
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

StartupResult OpenFromSettings(Link& link, const CommSettings& settings, const QStringList& present,
                               const QStringList& adapters)
{
    StartupResult r;
    // The lambda captures the settings by value, so the caption outlives the caller's settings
    // object.
    link.setPortCaption([settings](int language) { return PortCaptionText(settings, language); });
    r.port = PortOfSettings(settings);
    const int baud = RateForCode(settings.rateCode);
    if (r.port.isEmpty()) {
        // Nobody has chosen a port: a USB adapter that is plugged in is the likeliest way to a
        // card; anything else waits for the operator.
        for (const QString& adapter : adapters) {
            // Adapters are tried in the order given and the first that opens wins; r.port stays
            // empty when none does.
            if (link.openPort(adapter, baud, &r.error)) {
                r.port = adapter;
                r.outcome = StartupOutcome::OpenedAdapter;
                return r;
            }
        }
        link.close();
        r.outcome = StartupOutcome::NoneChosen;
        return r;
    }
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
        // No error pointer here, so r.error still explains the stored port; if this fails too,
        // r.port names the only port and the outcome is SeveralPorts.
        if (link.openPort(r.port, baud, nullptr)) {
            r.outcome = StartupOutcome::OpenedOnlyPort;
            return r;
        }
    }
    r.outcome = StartupOutcome::SeveralPorts;
    return r;
}

QString PortNotOpenText(int language, const QString& port, const QString& reason, bool absent)
{
    const QString shown = PortDisplayName(port, language);
    return absent ? UiText("port.notFound", language).arg(shown)
                  : UiText("port.cannotOpen", language).arg(shown, SystemReason(reason, language));
}

bool PortExists(const QString& port)
{
    if (IsVirtualPort(port))
        return bool(GetVirtualCardFactory());
    // A TCP address counts as present without any connection attempt.
    if (IsTcpPort(port))
        return true;
#ifdef Q_OS_WIN
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        if (info.portName().compare(port, Qt::CaseInsensitive) == 0)
            return true;
    return false;
#else
    // A bare name is looked up under /dev: "ttyUSB0" checks /dev/ttyUSB0.
    return QFileInfo::exists(port.startsWith(u'/') ? port : QStringLiteral("/dev/") + port);
#endif
}

QString PortLostText(int language, const QString& port, const QString& reason)
{
    return UiText("port.lost", language).arg(PortDisplayName(port, language), reason);
}

} // namespace qv
