#include "tcommuf.h"

#include "app/messages.h"
#include "app/projectstore.h"
#include "link.h"
#include "sendbutton.h"
#include "testcomthread.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

namespace {
// The first kComPorts entries of comsel are COM1..COM12, with index i holding COM(i+1);
// selectPort, selectedPort and currentSettings all rely on that order.
constexpr int kComPorts = 12;
// How long after the rate-change frame is handed to the link the port is reopened at the new rate.
constexpr int kRateSwitchDelayMs = 200;

template <typename T> T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}
} // namespace

// The probe asks m_probePorts for its candidate ports each time it starts; by default that is
// HardwarePorts().
Tcommuf::Tcommuf(ProjectStore* store, Link* link, QWidget* parent)
    : QDialog(parent), m_store(store), m_link(link), m_portErrorText(QStringLiteral("打开端口错误!")),
      m_probePorts([] { return HardwarePorts(); })
{
    setObjectName(QStringLiteral("Tcommuf"));
    setWindowTitle(QStringLiteral("通讯设置"));

    RzLabel1 = named(new QLabel(QStringLiteral("本机存在的串口"), this), "RzLabel1");
    RzTabbedListBox1 = named(new QListWidget(this), "RzTabbedListBox1");
    // Read-only display of the ports present; load() refreshes it.
    RzTabbedListBox1->addItems(OfferedPorts());
    RzTabbedListBox1->setEnabled(false);

    RzGroupBox1 = named(new QGroupBox(QStringLiteral("端口"), this), "RzGroupBox1");
    RzLabel4 = named(new QLabel(QStringLiteral("串口"), RzGroupBox1), "RzLabel4");
    comsel = named(new QComboBox(RzGroupBox1), "comsel");
    // A typed device path or tcp://host:port becomes an entry of its own.
    comsel->setEditable(true);
    comsel->setInsertPolicy(QComboBox::InsertAtBottom);
    // The completer would report the same Return a second time, reopening the port twice.
    comsel->setCompleter(nullptr);
    // Item data i is set only on the fixed COM entries; ports added after them carry none.
    for (int i = 0; i < kComPorts; ++i)
        comsel->addItem(QStringLiteral("COM%1").arg(i + 1), i);
    for (const QString& port : OfferedPorts())
        comsel->addItem(port);
    auto* portRow = new QHBoxLayout(RzGroupBox1);
    portRow->addWidget(RzLabel4);
    portRow->addWidget(comsel, 1);

    RzGroupBox2 = named(new QGroupBox(QStringLiteral("速率"), this), "RzGroupBox2");
    RzLabel6 = named(new QLabel(QStringLiteral("波特率"), RzGroupBox2), "RzLabel6");
    RzComboBox3 = named(new QComboBox(RzGroupBox2), "RzComboBox3");
    for (int code : OfferedRateCodes())
        RzComboBox3->addItem(RateText(code), code);
    // Default rate code until load() selects the stored one.
    selectRateCode('6');
    RzBitBtn3 = named(new QPushButton(QStringLiteral("发送"), RzGroupBox2), "RzBitBtn3");
    auto* rateRow = new QHBoxLayout(RzGroupBox2);
    rateRow->addWidget(RzLabel6);
    rateRow->addWidget(RzComboBox3, 1);
    rateRow->addWidget(RzBitBtn3);

    RzLabel2 =
        named(new QLabel(QStringLiteral("注:波特率出厂为57600\r请在选择波特率后点击发送按钮!\r速率越低,传送距离越远,"
                                        "速度越慢\r升级固件时只能使用57600才能升级")
                             .replace(u'\r', u'\n'),
                         this),
              "RzLabel2");
    RzBitBtn4 = named(new QPushButton(QStringLiteral("通讯检测"), this), "RzBitBtn4");
    RzBitBtn4->setStyleSheet(QStringLiteral("color: red;"));
    RzLabel3 = named(new QLabel(QStringLiteral("检测结果:"), this), "RzLabel3");
    RzBitBtn1 = named(new QPushButton(QStringLiteral("确定"), this), "RzBitBtn1");
    RzBitBtn2 = named(new QPushButton(QStringLiteral("取消"), this), "RzBitBtn2");

    auto* grid = new QGridLayout(this);
    grid->addWidget(RzLabel1, 0, 0);
    grid->addWidget(RzTabbedListBox1, 1, 0, 4, 1);
    grid->addWidget(RzGroupBox1, 0, 1, 2, 2);
    grid->addWidget(RzGroupBox2, 2, 1, 1, 2);
    grid->addWidget(RzLabel2, 3, 1, 1, 2);
    grid->addWidget(RzBitBtn4, 5, 0);
    grid->addWidget(RzLabel3, 6, 0, 1, 3);
    grid->addWidget(RzBitBtn1, 5, 1);
    grid->addWidget(RzBitBtn2, 5, 2);

    // Return confirms a typed port; it must never also press "发送" (changing the card's rate).
    for (QPushButton* b : {RzBitBtn1, RzBitBtn2, RzBitBtn3, RzBitBtn4})
        b->setAutoDefault(false);

    SendButton::bind(RzBitBtn3, m_link->dispatcher(), 'Q');
    // A pick from the list, or a typed port confirmed with Return (which adds it as an entry).
    // Return reaches the editor twice; only the first one changes the entry.
    connect(comsel, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_selecting)
            comselChange();
    });
    connect(RzBitBtn3, &QPushButton::clicked, this, &Tcommuf::RzBitBtn3Click);
    connect(RzBitBtn4, &QPushButton::clicked, this, &Tcommuf::RzBitBtn4Click);
    connect(RzBitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // One message per lost port; the operator reopens it from here.
    connect(m_link, &Link::portFailed, this, [this](const QString& port, const QString& reason) {
        Messages::warning(parentWidget() ? parentWidget() : this, PortLostText(m_language, port, reason));
    });
}

Tcommuf::~Tcommuf() = default;

// Rebuilds the list of present ports and selects the stored port and rate; ports added to comsel
// earlier stay there.
void Tcommuf::load()
{
    // Adapters come and go while the application runs: offer what is present now.
    const QStringList present = OfferedPorts();
    RzTabbedListBox1->clear();
    RzTabbedListBox1->addItems(present);
    {
        // New entries must not reopen the port; the rollback resets m_selecting when the block
        // ends.
        const QScopedValueRollback<bool> quiet(m_selecting, true);
        for (const QString& port : present)
            if (comsel->findText(port) < 0)
                comsel->addItem(port);
    }
    m_loaded = m_store->commSettings();
    // A stored device wins; otherwise the stored index is shown as a COM name, e.g. port 2 becomes
    // "COM3", which selectPort maps back to index 2.
    selectPort(m_loaded.device.isEmpty() ? QStringLiteral("COM%1").arg(m_loaded.port + 1) : m_loaded.device);
    selectRateCode(m_loaded.rateCode);
}

void Tcommuf::showSettings()
{
    // load() runs first, so the dialog always opens on the stored settings and the ports present
    // now.
    load();
    open();
}

void Tcommuf::findCard()
{
    showSettings();
    RzBitBtn4Click();
}

void Tcommuf::selectPort(const QString& port)
{
    // Selections made by code never reach comselChange, so they only show a port and never reopen
    // it.
    const QScopedValueRollback<bool> quiet(m_selecting, true);
    if (port.startsWith(QStringLiteral("COM"))) {
        const int n = PortNumberFromName(port);
        // Only an exact fixed name maps to its slot: "COM3" gives n 3 and index 2; "COM13" or a
        // name that does not match "COM%1" exactly falls through to a text search, and an unknown
        // name is added as a new entry.
        if (n >= 1 && n <= kComPorts && port == QStringLiteral("COM%1").arg(n)) {
            comsel->setCurrentIndex(n - 1);
            return;
        }
    }
    int at = comsel->findText(port);
    if (at < 0) {
        comsel->addItem(port);
        at = comsel->count() - 1;
    }
    comsel->setCurrentIndex(at);
}

void Tcommuf::selectRateCode(int code)
{
    // A code not in the offered list leaves the current rate selected.
    const int at = RzComboBox3->findData(code);
    if (at >= 0)
        RzComboBox3->setCurrentIndex(at);
}

QString Tcommuf::selectedPort() const
{
    const int at = comsel->currentIndex();
    // A fixed COM slot counts only while the editor still shows its name; text typed over it is
    // taken as a device path or URL instead.
    if (at >= 0 && at < kComPorts && comsel->itemText(at) == comsel->currentText())
        return DeviceForComIndex(at);
    return comsel->currentText().trimmed();
}

int Tcommuf::selectedRateCode() const
{
    return RzComboBox3->currentData().toInt();
}

CommSettings Tcommuf::currentSettings() const
{
    // Starts from the loaded settings so fields this dialog does not edit are written back
    // unchanged.
    CommSettings s = m_loaded;
    const int at = comsel->currentIndex();
    if (at >= 0 && at < kComPorts && comsel->itemText(at) == comsel->currentText()) {
        s.port = at;
        s.device.clear();
    } else {
        s.device = comsel->currentText().trimmed();
    }
    // Code 0 (no rate selected) keeps the stored rate code.
    if (const int code = selectedRateCode())
        s.rateCode = code;
    return s;
}

void Tcommuf::reopen(const QString& port, int baud, const QString& failureText)
{
    QString error;
    // On failure only failureText is shown and the comcap text stays as it was.
    if (!m_link->openPort(port, baud, &error)) {
        Messages::warning(this, failureText);
        return;
    }
    CommSettings shown = currentSettings();
    // The comcap text shows the rate the port was opened at, which after a port change can differ
    // from the rate selected in RzComboBox3.
    shown.rateCode = CodeForRate(baud);
    m_link->setComcap(ComcapText(shown));
}

void Tcommuf::comselChange()
{
    // The card keeps talking at the rate in use; a new rate reaches it only with "发送".
    const int baud = m_link->baudRate() > 0 ? m_link->baudRate() : RateForCode(selectedRateCode());
    reopen(selectedPort(), baud, m_portErrorText);
}

void Tcommuf::RzBitBtn3Click()
{
    const int code = selectedRateCode();
    // No rate selected: nothing is sent and nothing reopens.
    if (!code)
        return;
    SendButton::markSent(RzBitBtn3);
    m_link->send(cmd::ChangeRate(char(code)));
    // Captured now so the delayed reopen targets the port the change was sent on, even if the
    // selection changes during the delay.
    const QString port = selectedPort();
    QTimer::singleShot(kRateSwitchDelayMs, this, [this, port, code] {
        reopen(port, RateForCode(code), QStringLiteral(" 打开端口错误!         "));
    });
}

void Tcommuf::RzBitBtn4Click()
{
    RzLabel3->clear();
    RzBitBtn4->setEnabled(false);
    m_link->replyState().CardAnswered = false;
    // Another probe already owns the link: the button is re-enabled and nothing else happens.
    if (m_link->ProbeRunning) {
        RzBitBtn4->setEnabled(true);
        return;
    }
    // An earlier probe of this dialog has finished by now, since a running one would have set
    // ProbeRunning, so it is simply replaced.
    delete m_probe;
    m_probe = new TestCOMThread(m_link, m_probePorts(), this);
    connect(m_probe, &TestCOMThread::found, this, [this](const QString& port, int code) {
        RzLabel3->setStyleSheet(QStringLiteral("color: blue;"));
        RzLabel3->setText(QStringLiteral("在 ") + port + QStringLiteral(" 检测到控制卡,波特率为:") + RateText(code));
        // The probe already left the link on this port and rate, and selectPort is quiet, so
        // showing them reopens nothing.
        selectPort(port);
        selectRateCode(code);
        m_link->setComcap(QStringLiteral("串口:") + port + QStringLiteral(", ") + RateText(code));
        RzBitBtn4->setEnabled(true);
        emit probeFinished(true);
    });
    connect(m_probe, &TestCOMThread::notFound, this, [this] {
        RzLabel3->setStyleSheet(QStringLiteral("color: red;"));
        RzLabel3->setText(QStringLiteral("没有检测到控制卡"));
        RzBitBtn4->setEnabled(true);
        emit probeFinished(false);
    });
    // start() refuses while a probe runs on the link; the button must not stay disabled then.
    if (!m_probe->start())
        RzBitBtn4->setEnabled(true);
}

void Tcommuf::done(int result)
{
    // done runs for 确定, 取消 and closing the window alike, so the shown port and rate are stored in
    // every case.
    m_store->setCommSettings(currentSettings());
    QDialog::done(result);
}

StartupOutcome OpenPortAtStartup(QWidget* parent, Link* link, ProjectStore* store, Tcommuf* dialog,
                                 const QStringList& present)
{
    // OpenFromSettings opens the port and decides the outcome; this function only reports it.
    const StartupResult r = OpenFromSettings(*link, store->commSettings(), present);
    switch (r.outcome) {
    case StartupOutcome::NoPort:
        Messages::warning(parent, QStringLiteral("    打开端口错误! 未找到串口    "));
        break;
    case StartupOutcome::SeveralPorts:
        Messages::warning(parent, QStringLiteral("    打开端口错误! 请选择串口   "));
        // With several ports present and none opened, the dialog opens so the operator can pick
        // one.
        dialog->showSettings();
        break;
    // A successful open needs no message.
    case StartupOutcome::Opened:
    case StartupOutcome::OpenedOnlyPort:
        break;
    }
    return r.outcome;
}

} // namespace qv
