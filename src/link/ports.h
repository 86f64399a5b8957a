#pragma once

#include "store/storetypes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace qv {

class Link;
class Transport;

// ---- rate codes: the digit stored in 通信.速率 and sent with 'Q'
// Rate for a code character ('1' 2400 … '7' 115200; anything else 115200).
int RateForCode(int code);
// "9600" … "115200" for the codes '3' to '7' offered in the dialog; empty otherwise.
QString RateText(int code);
// The code of a rate, or 0 when the rate has none.
int CodeForRate(int baud);
// Codes the dialog offers and the probe tries, fastest first.
const QList<int>& OfferedRateCodes();

// ---- port names
// "virtual" on the command line, kVirtualCardPort (what the store keeps) and the virtual card's
// name in any of the three languages all name the in-process card, whatever language is shown.
bool IsVirtualPort(const QString& port);
// The port as the operator reads it in `language`: the virtual card by its name in that language,
// every other port by its own name.
QString PortDisplayName(const QString& port, int language);
bool IsTcpPort(const QString& port);
// What COM index `index` (0 is COM1) opens on this system: "COM1" on Windows, /dev/ttyS0 elsewhere.
QString DeviceForComIndex(int index);
// The COM index of settings in which no port has been chosen yet: a new store's. Nothing is
// opened for it; a motherboard's COM1 is rarely where the card is, and it opens whether or not
// anything is connected, so choosing it for the operator would look like a working port.
inline constexpr int kNoPortChosen = -1;
// The port the settings name: the device when one is stored, else the COM index's device; empty
// when no port has been chosen.
QString PortOfSettings(const CommSettings& settings);
// The port as the operator knows it: the stored device, or "COM" + number; empty when none is chosen.
QString PortLabel(const CommSettings& settings);
// A port name's number after its first three characters ("COM3" → 3); 1 when there is none.
int PortNumberFromName(const QString& name);
// The `comcap` pane: "COM1, 57600"; codes without a rate text leave "COM1, ". With no port chosen
// it asks the operator to choose one.
QString PortCaptionText(const CommSettings& settings, int language);

// Serial ports present on this computer (system paths on Linux, "COM3" on Windows).
QStringList HardwarePorts();
// The same ports with what the system says of each ("USB-Serial Controller", "FT232R USB UART"),
// empty where it says nothing.
struct PortInfo
{
    QString port;
    QString description;
};
QList<PortInfo> HardwarePortInfos();
// The USB serial adapters present, in the order HardwarePorts lists them.
QStringList UsbAdapterPorts();
// "/dev/ttyUSB0 — FT232R USB UART", or the port alone.
QString PortInfoText(const PortInfo& info);
// What the communication dialog offers besides COM1 … COM12: the hardware ports and, while a
// virtual card is installed, kVirtualCardPort.
QStringList OfferedPorts();

// A closed transport for `port`: the virtual card, tcp://host:port, or a serial device. Null with
// a reason when the virtual card is asked for but none is installed.
std::unique_ptr<Transport> MakeTransport(const QString& port, QString* error);

// ---- start-up open
enum class StartupOutcome {
    Opened,         // the stored port opened
    NoneChosen,     // no port has been chosen and no USB adapter is present: nothing was opened
    OpenedAdapter,  // no port has been chosen, and the first USB adapter present was opened
    OpenedOnlyPort, // it did not, and the one port present was opened instead
    NoPort,         // it did not, and no port is present
    SeveralPorts,   // it did not, and the operator must choose (also when the only port fails)
};
struct StartupResult
{
    StartupOutcome outcome = StartupOutcome::NoPort;
    QString port;  // the port opened, or the one that failed
    QString error; // why the stored port did not open
};
// Opens the port of `settings` at its rate; falls back on `present` as the start-up does. With no
// port chosen, opens the first of `adapters` (the USB adapters present), or nothing.
// Sets the link's comcap text from the settings.
StartupResult OpenFromSettings(Link& link, const CommSettings& settings, const QStringList& present,
                               const QStringList& adapters = {});

// Texts chosen in code by language number (1, 2, 3).
QString PortLostText(int language, const QString& port, const QString& reason);
// The port pane when the port could not be opened: "port X not found" when the device is absent,
// else the reason.
QString PortNotOpenText(int language, const QString& port, const QString& reason, bool absent);
// Whether `port` names something that exists now (a device node, the virtual card, a TCP address).
bool PortExists(const QString& port);

} // namespace qv
