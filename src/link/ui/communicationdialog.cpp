#include "communicationdialog.h"

#include "link/cardjob.h"
#include "link/commandjob.h"
#include "link/link.h"
#include "link/cardsearchjob.h"
#include "linktexts.h"
#include "sendbutton.h"
#include "store/projectstore.h"
#include "store/uitext.h"
#include "ui/messages.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace qv {

namespace {
constexpr int kComPorts = 12;
// How long the rate change waits for the card's 'Q' (sent at the old rate) before the port is
// reopened at the new rate anyway: a card that missed the command is found again by the probe.
constexpr int kRateReplyLimitMs = 1000;
constexpr int kPortRole = Qt::UserRole;

template <typename T> T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}
} // namespace

// The rows of the language table this window shows, tied to its controls by object name.
constexpr TextEntry kCommunicationEntries[] = {
    texts::title(31),
    texts::control(32, "RzLabel1"),
    texts::control(33, "RzGroupBox1"),
    texts::control(34, "RzLabel4"),
    texts::control(35, "RzLabel6"),
    texts::control(35, "RzGroupBox2"),
    texts::control(36, "RzBitBtn3"),
    texts::control(37, "RzLabel2"),
    texts::control(38, "RzBitBtn1"),
    texts::control(39, "RzBitBtn2"),
    texts::kept(40, "PortErrorText"),
};
const WindowTexts kCommunicationTexts{"Tcommuf", kCommunicationEntries};

CommunicationDialog::CommunicationDialog(ProjectStore* store, Link* link, QWidget* parent)
    : QDialog(parent), m_store(store), m_link(link), m_portErrorText(QStringLiteral("打开端口错误!")),
      m_probePorts([] { return HardwarePorts(); })
{
    setObjectName(QStringLiteral("Tcommuf"));
    setWindowTitle(QStringLiteral("通讯设置"));

    portsLabel = named(new QLabel(QStringLiteral("本机存在的串口"), this), "RzLabel1");
    portList = named(new QListWidget(this), "RzTabbedListBox1");

    portGroup = named(new QGroupBox(QStringLiteral("端口"), this), "RzGroupBox1");
    portLabel = named(new QLabel(QStringLiteral("串口"), portGroup), "RzLabel4");
    portCombo = named(new QComboBox(portGroup), "comsel");
    // A typed device path or tcp://host:port becomes an entry of its own.
    portCombo->setEditable(true);
    portCombo->setInsertPolicy(QComboBox::InsertAtBottom);
    // The completer would report the same Return a second time, reopening the port twice.
    portCombo->setCompleter(nullptr);
    // Return on the port already chosen changes no entry; it still means "open it again".
    portCombo->installEventFilter(this);
    portCombo->lineEdit()->installEventFilter(this);
    listPorts();
    auto* portRow = new QHBoxLayout(portGroup);
    portRow->addWidget(portLabel);
    portRow->addWidget(portCombo, 1);

    rateGroup = named(new QGroupBox(QStringLiteral("速率"), this), "RzGroupBox2");
    rateLabel = named(new QLabel(QStringLiteral("波特率"), rateGroup), "RzLabel6");
    rateCombo = named(new QComboBox(rateGroup), "RzComboBox3");
    for (int code : OfferedRateCodes())
        rateCombo->addItem(RateText(code), code);
    selectRateCode('6');
    sendRateButton = named(new QPushButton(QStringLiteral("发送"), rateGroup), "RzBitBtn3");
    auto* rateRow = new QHBoxLayout(rateGroup);
    rateRow->addWidget(rateLabel);
    rateRow->addWidget(rateCombo, 1);
    rateRow->addWidget(sendRateButton);

    rateNoteLabel =
        named(new QLabel(QStringLiteral("注:波特率出厂为57600\r请在选择波特率后点击发送按钮!\r速率越低,传送距离越远,"
                                        "速度越慢\r升级固件时只能使用57600才能升级")
                             .replace(u'\r', u'\n'),
                         this),
              "RzLabel2");
    probeButton = named(new QPushButton(this), "RzBitBtn4");
    probeButton->setStyleSheet(QStringLiteral("color: red;"));
    probeResultLabel = named(new QLabel(this), "RzLabel3");
    okButton = named(new QPushButton(QStringLiteral("确定"), this), "RzBitBtn1");
    cancelButton = named(new QPushButton(QStringLiteral("取消"), this), "RzBitBtn2");

    auto* grid = new QGridLayout(this);
    grid->addWidget(portsLabel, 0, 0);
    grid->addWidget(portList, 1, 0, 4, 1);
    grid->addWidget(portGroup, 0, 1, 2, 2);
    grid->addWidget(rateGroup, 2, 1, 1, 2);
    grid->addWidget(rateNoteLabel, 3, 1, 1, 2);
    grid->addWidget(probeButton, 5, 0);
    grid->addWidget(probeResultLabel, 6, 0, 1, 3);
    grid->addWidget(okButton, 5, 1);
    grid->addWidget(cancelButton, 5, 2);

    // Return confirms a typed port; it must never also press "发送" (changing the card's rate).
    for (QPushButton* b : {okButton, cancelButton, sendRateButton, probeButton})
        b->setAutoDefault(false);

    // A pick from the list, or a typed port confirmed with Return (which adds it as an entry).
    // Return reaches the editor twice; only the first one changes the entry.
    connect(portCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_selecting)
            portChanged();
    });
    connect(sendRateButton, &QPushButton::clicked, this, &CommunicationDialog::sendRateClicked);
    connect(probeButton, &QPushButton::clicked, this, &CommunicationDialog::probeClicked);
    // A port of the list is chosen with a click, or with Return (or a double-click) on it.
    connect(portList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { choosePort(item->data(kPortRole).toString()); });
    connect(portList, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // A click already chose it; the double-click's activation must not open it a second time.
        if (item->data(kPortRole).toString() != m_link->portName() || !m_link->isOpen())
            choosePort(item->data(kPortRole).toString());
    });
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // One message per lost port; the operator reopens it from here. It comes once everything that
    // follows the port has heard of the loss (the port pane is red by then), and not at all when a
    // window whose work the loss ended has told it already, or the port is open again.
    connect(m_link, &Link::portFailed, this, [this](const QString& port, const QString& reason) {
        QTimer::singleShot(0, this, [this, port, reason] {
            if (m_link->lossTold() || m_link->isOpen())
                return;
            m_link->markLossTold();
            Messages::warning(parentWidget() ? parentWidget() : this, PortLostText(m_language, port, reason));
        });
    });
    setLanguage(m_language);
}

void CommunicationDialog::setLanguage(int language)
{
    m_language = language;
    // The rows of the language table reach the other controls; these texts are the dialog's own.
    probeButton->setText(UiText("comm.probe", language));
    probeResultLabel->setText(m_result ? m_result(language) : UiText("comm.result", language));
    // The virtual card is listed by its name in the operator's language; the entry keeps the name
    // the store and the link know it by.
    const QScopedValueRollback<bool> quiet(m_selecting, true);
    for (int i = 0; i < portCombo->count(); ++i)
        if (const QString port = portCombo->itemData(i, kPortRole).toString(); IsVirtualPort(port))
            portCombo->setItemText(i, PortDisplayName(port, language));
    for (int i = 0; i < portList->count(); ++i) {
        QListWidgetItem* item = portList->item(i);
        const QString port = item->data(kPortRole).toString();
        if (IsVirtualPort(port))
            item->setText(PortInfoText({PortDisplayName(port, language), item->toolTip()}));
    }
}

CommunicationDialog::~CommunicationDialog() = default;

void CommunicationDialog::listPorts()
{
    // Only what is there: the ports present (adapters with their names first), then the virtual
    // card. Anything else the operator types, and it stays as an entry of its own.
    QList<PortInfo> present = HardwarePortInfos();
    if (GetVirtualCardFactory())
        present.append({kVirtualCardPort, {}});
    portList->clear();
    const QScopedValueRollback<bool> quiet(m_selecting, true);
    for (const PortInfo& info : present) {
        auto* item = new QListWidgetItem(PortInfoText({PortDisplayName(info.port, m_language), info.description}),
                                         portList);
        item->setData(kPortRole, info.port);
        item->setToolTip(info.description);
        portCombo->setItemData(entryOf(info.port), info.description, Qt::ToolTipRole);
    }
}

int CommunicationDialog::entryOf(const QString& port)
{
    for (int i = 0; i < portCombo->count(); ++i) {
        const QString known = portCombo->itemData(i, kPortRole).toString();
        if (known.isEmpty() ? portCombo->itemText(i) == port : known == port)
            return i;
    }
    portCombo->addItem(PortDisplayName(port, m_language), port);
    return portCombo->count() - 1;
}

void CommunicationDialog::load()
{
    // Adapters come and go while the application runs: offer what is present now.
    listPorts();
    m_loaded = m_store->commSettings();
    // The port in use, whatever its state, is what Return reopens; before any port is in use, the
    // stored one (none in a new store: the field stays empty for the operator to choose).
    const QString port = m_link->portName().isEmpty() ? PortOfSettings(m_loaded) : m_link->portName();
    if (port.isEmpty()) {
        const QScopedValueRollback<bool> quiet(m_selecting, true);
        portCombo->setCurrentIndex(-1);
        portCombo->clearEditText();
    } else {
        selectPort(port);
    }
    selectRateCode(m_loaded.rateCode);
}

void CommunicationDialog::choosePort(const QString& port)
{
    selectPort(port);
    portChanged();
}

bool CommunicationDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The keyboard reaches the box itself (its editor is its focus proxy), which hands the key to
    // the editor directly; a key sent to the editor goes up to the box when the editor ignores it.
    // Both are watched, and a Return acted on here goes no further, so one key reopens once.
    if ((watched == portCombo || watched == portCombo->lineEdit()) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return QDialog::eventFilter(watched, event);
        // The editor ignores Return, so a key it had first comes up to the box afterwards: by then
        // it may have added the typed port as a new entry and opened it.
        if (watched == portCombo && std::exchange(m_keySeenByEditor, nullptr) == event)
            return QDialog::eventFilter(watched, event);
        const QString typed = portCombo->lineEdit()->text().trimmed();
        // The entry will not change, so nothing else reopens the port: do it here, whatever state
        // the port is in (lost, closed, or open on a card that was replaced).
        if (!typed.isEmpty() && typed == portCombo->itemText(portCombo->currentIndex())) {
            portChanged();
            return true;
        }
        if (watched == portCombo->lineEdit())
            m_keySeenByEditor = event;
    }
    return QDialog::eventFilter(watched, event);
}

void CommunicationDialog::showSettings()
{
    load();
    open();
    // The port field takes the keys: Return at once reopens the port shown, which is what an
    // operator does after a card or an adapter came back.
    portCombo->setFocus(Qt::OtherFocusReason);
    portCombo->lineEdit()->selectAll();
}

void CommunicationDialog::findCard()
{
    showSettings();
    probeClicked();
}

void CommunicationDialog::selectPort(const QString& port)
{
    const QScopedValueRollback<bool> quiet(m_selecting, true);
    portCombo->setCurrentIndex(entryOf(port));
}

void CommunicationDialog::selectRateCode(int code)
{
    const int at = rateCombo->findData(code);
    if (at >= 0)
        rateCombo->setCurrentIndex(at);
}

QString CommunicationDialog::selectedPort() const
{
    const QString typed = portCombo->currentText().trimmed();
    // An entry shows the port's name in the operator's language; the port is what it keeps.
    const int at = portCombo->findText(typed);
    if (const QString port = at >= 0 ? portCombo->itemData(at, kPortRole).toString() : QString(); !port.isEmpty())
        return port;
    // A typed name of the virtual card is stored as the name the store has always kept.
    return IsVirtualPort(typed) ? kVirtualCardPort : typed;
}

int CommunicationDialog::selectedRateCode() const
{
    return rateCombo->currentData().toInt();
}

CommSettings CommunicationDialog::currentSettings() const
{
    CommSettings s = m_loaded;
    const QString port = selectedPort();
    if (port.isEmpty()) {
        // Nothing chosen: the store keeps saying so.
        s.port = kNoPortChosen;
        s.device.clear();
        if (const int code = selectedRateCode())
            s.rateCode = code;
        return s;
    }
    // COM1 … COM12 keep their number, as the store has always kept them; anything else is kept
    // by its name.
    s.device = port;
    for (int i = 0; i < kComPorts; ++i) {
        if (port == DeviceForComIndex(i)) {
            s.port = i;
            s.device.clear();
            break;
        }
    }
    if (const int code = selectedRateCode())
        s.rateCode = code;
    return s;
}

void CommunicationDialog::reopen(const QString& port, int baud, const QString& failureText)
{
    QString error;
    if (!m_link->openPort(port, baud, &error)) {
        // Held by another process: say which, so the operator knows what to close.
        Messages::warning(this, m_link->portHeldElsewhere() ? failureText + u'\n' + error : failureText);
        return;
    }
    CommSettings shown = currentSettings();
    shown.rateCode = CodeForRate(baud);
    m_link->setPortCaption([shown](int language) { return PortCaptionText(shown, language); });
}

void CommunicationDialog::portChanged()
{
    // The card keeps talking at the rate in use; a new rate reaches it only with "发送".
    const int baud = m_link->baudRate() > 0 ? m_link->baudRate() : RateForCode(selectedRateCode());
    reopen(selectedPort(), baud, m_portErrorText);
}

void CommunicationDialog::sendRateClicked()
{
    const int code = selectedRateCode();
    if (!code)
        return;
    SendButton::markSent(sendRateButton);
    // The card answers at the rate in use and then switches: the port follows once the answer is
    // in, or when the time limit says none is coming.
    auto* change = new CommandJob(m_link, cmd::ChangeRate(char(code)), 'Q', kRateReplyLimitMs, this);
    const QString port = selectedPort();
    // Not inside the link's receiving of the reply: the port it is reading from closes here.
    connect(
        change, &CardJob::finished, this,
        [this, change, port, code](bool ok) {
            change->deleteLater();
            if (ok && change->confirmed())
                SendButton::markIdle(sendRateButton);
            reopen(port, RateForCode(code), UiText("comm.rateReopenFailed", m_language));
        },
        Qt::QueuedConnection);
    if (!m_link->jobs()->run(change)) {
        change->deleteLater();
        reopen(port, RateForCode(code), UiText("comm.rateReopenFailed", m_language));
    }
}

void CommunicationDialog::showResult(LocalText result)
{
    m_result = std::move(result);
    probeResultLabel->setText(m_result(m_language));
}

void CommunicationDialog::probeClicked()
{
    showResult([](int) { return QString(); });
    m_restored = nullptr;
    probeButton->setEnabled(false);
    m_link->replyState().CardAnswered = false;
    if (m_link->ProbeRunning) {
        probeButton->setEnabled(true);
        return;
    }
    delete m_probe;
    m_probe = new CardSearchJob(m_link, m_probePorts(), this);
    connect(m_probe, &CardSearchJob::found, this, [this](const QString& port, int code) {
        probeResultLabel->setStyleSheet(QStringLiteral("color: blue;"));
        showResult([port, code](int language) {
            return UiText("comm.found", language).arg(PortDisplayName(port, language), RateText(code));
        });
        selectPort(port);
        selectRateCode(code);
        m_link->setPortCaption([port, code](int language) {
            return UiText("comm.foundPane", language).arg(PortDisplayName(port, language), RateText(code));
        });
        probeButton->setEnabled(true);
        emit probeFinished(true);
    });
    connect(m_probe, &CardSearchJob::restored, this, [this](const QString& port, int baud, bool reopened) {
        if (port.isEmpty())
            m_restored = nullptr;
        else if (reopened)
            m_restored = [port, baud](int language) {
                return UiText("comm.restored", language).arg(PortDisplayName(port, language)).arg(baud);
            };
        else
            m_restored = [port](int language) {
                return UiText("comm.notRestored", language).arg(PortDisplayName(port, language));
            };
    });
    connect(m_probe, &CardSearchJob::notFound, this, [this] {
        probeResultLabel->setStyleSheet(QStringLiteral("color: red;"));
        showResult([restored = m_restored](int language) {
            const QString text = UiText("comm.notFound", language);
            return restored ? text + u'\n' + restored(language) : text;
        });
        probeButton->setEnabled(true);
        emit probeFinished(false);
    });
    // After whatever the link is busy with; it refuses while another probe runs.
    if (!m_link->jobs()->run(m_probe))
        probeButton->setEnabled(true);
}

void CommunicationDialog::done(int result)
{
    m_store->setCommSettings(currentSettings());
    QDialog::done(result);
}

StartupOutcome OpenPortAtStartup(QWidget* parent, Link* link, ProjectStore* store, CommunicationDialog* dialog,
                                 const QStringList& present, const QStringList& adapters)
{
    const CommSettings settings = store->commSettings();
    const StartupResult r = OpenFromSettings(*link, settings, present, adapters);
    const QString stored = PortOfSettings(settings);
    const int baud = RateForCode(settings.rateCode);
    switch (r.outcome) {
    case StartupOutcome::Opened:
    case StartupOutcome::NoneChosen: // the pane asks for a port; no box stands in the way
        break;
    case StartupOutcome::OpenedAdapter:
    case StartupOutcome::OpenedOnlyPort:
        // The pane names the port really in use, never the stored one that is missing.
        link->setPortCaption([port = r.port, code = settings.rateCode](int language) {
            return QStringLiteral("%1, %2").arg(PortDisplayName(port, language), RateText(code));
        });
        break;
    case StartupOutcome::NoPort:
    case StartupOutcome::SeveralPorts:
        // Closed on the stored port: the probe tries it first, and typing it again reopens it.
        link->closeOn(stored, baud);
        link->setPortCaption([stored, error = r.error, absent = !PortExists(stored)](int language) {
            return PortNotOpenText(language, stored, error, absent);
        });
        break;
    }
    switch (r.outcome) {
    case StartupOutcome::NoPort:
        Messages::warning(parent, UiText("comm.startNoPort", dialog->language()));
        break;
    case StartupOutcome::SeveralPorts:
        Messages::warning(parent, UiText("comm.startChoose", dialog->language()));
        dialog->showSettings();
        break;
    case StartupOutcome::Opened:
    case StartupOutcome::OpenedOnlyPort:
    case StartupOutcome::OpenedAdapter:
    case StartupOutcome::NoneChosen:
        break;
    }
    return r.outcome;
}

} // namespace qv
