#include "alarmdialog.h"

#include "admin/alarmtext.h"
#include "admin/payloads.h"
#include "admin/ui/tabletexts.h"
#include "link/frameoutjob.h"
#include "link/link.h"
#include "link/ui/sendbutton.h"
#include "store/uitext.h"
#include "ui/messages.h"
#include "ui/named.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QValidator>
#include <QVBoxLayout>

namespace qv {

namespace {

// Refuses an edit that would make the text longer than the card takes, counted in bytes of the
// card's code page (a Chinese character takes two), whether typed, pasted or committed by an
// input method.
class AlarmTextValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override { return AlarmTextFits(input) ? Acceptable : Invalid; }
};

} // namespace

// The rows of the language table this window shows, tied to its controls by object name.
constexpr TextEntry kAlarmEntries[] = {
    texts::control(36, "RzBitBtn1"),  texts::control(183, "RzLabel1"),  texts::title(184),
    texts::control(185, "RzLabel12"), texts::control(186, "RzLabel10"), texts::control(187, "RzLabel2"),
    texts::control(188, "RzEdit1"),
};
const WindowTexts kAlarmTexts{"TAlarmf", kAlarmEntries};

AlarmTextDialog::AlarmTextDialog(ProjectStore* store, Link* link, int language, QWidget* parent)
    : QDialog(parent), m_link(link), m_language(language)
{
    setObjectName(QStringLiteral("TAlarmf"));
    textLabel = named<QLabel>(this, "RzLabel1");
    alarmTextEdit = named<QLineEdit>(this, "RzEdit1");
    alarmTextEdit->setValidator(new AlarmTextValidator(alarmTextEdit));
    // Room for a sentence or two of Chinese without scrolling.
    alarmTextEdit->setMinimumWidth(alarmTextEdit->fontMetrics().horizontalAdvance(QString(24, QChar(0x8B66))));
    byteCount = named<QLabel>(this, "byteCount");
    speedLabel = named<QLabel>(this, "RzLabel12");
    speedSpin = named<QSpinBox>(this, "sp2");
    speedSpin->setRange(kMinAlarmSpeed, kMaxAlarmSpeed);
    speedSpin->setValue(kDefaultAlarmSpeed);
    holdLabel = named<QLabel>(this, "RzLabel10");
    holdSpin = named<QSpinBox>(this, "cpb1");
    holdSpin->setRange(kMinAlarmStay, kMaxAlarmStay);
    holdSpin->setValue(kDefaultAlarmStay);
    alarmNote = named<QLabel>(this, "RzLabel2");
    alarmNote->setTextFormat(Qt::PlainText);
    sendState = named<QLabel>(this, "sendState");
    sendState->setTextFormat(Qt::PlainText);
    sendState->setWordWrap(true);
    sendButton = named<QPushButton>(this, "RzBitBtn1");
    // Return ends typing in the edit; it must never set off the alarm text.
    sendButton->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(textLabel, 0, 0);
    grid->addWidget(alarmTextEdit, 0, 1, 1, 4);
    grid->addWidget(byteCount, 1, 1, 1, 4, Qt::AlignRight);
    grid->addWidget(speedLabel, 2, 0);
    grid->addWidget(speedSpin, 2, 1);
    grid->addWidget(holdLabel, 2, 2);
    grid->addWidget(holdSpin, 2, 3);
    grid->setColumnStretch(4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(sendState, 1);
    buttons->addWidget(sendButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(alarmNote);
    layout->addLayout(buttons);

    connect(alarmTextEdit, &QLineEdit::textChanged, this, &AlarmTextDialog::showByteCount);
    connect(alarmTextEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_typed = true;
        m_typedText = text;
    });
    connect(sendButton, &QPushButton::clicked, this, &AlarmTextDialog::sendClicked);
    SendButton::markIdle(sendButton);

    ApplyTableTexts(this, kAlarmTexts, store, language);
    setLanguage(language);
}

AlarmTextDialog::~AlarmTextDialog() = default;

void AlarmTextDialog::setLanguage(int language)
{
    m_language = language;
    // The language table puts its default text into the edit; a text of the operator's stays.
    if (m_typed && alarmTextEdit->text() != m_typedText)
        alarmTextEdit->setText(m_typedText);
    showByteCount();
    sendState->setText(m_sendStateKey ? UiText(m_sendStateKey, language) : QString());
}

void AlarmTextDialog::showByteCount()
{
    const int bytes = int(AlarmTextBytesOf(alarmTextEdit->text()).size());
    byteCount->setText(UiText("alarm.byteCount", m_language).arg(bytes).arg(cmd::kAlarmTextMaxBytes));
}

void AlarmTextDialog::openDialog()
{
    m_sendStateKey = nullptr;
    sendState->clear();
    open();
}

void AlarmTextDialog::sendClicked()
{
    QString missing;
    const QByteArray bytes = AlarmTextBytesOf(alarmTextEdit->text(), &missing);
    // Nothing goes out unless the card takes all of it.
    const std::optional<Command> command = cmd::AlarmTextBytes(speedSpin->value(), holdSpin->value(), bytes);
    if (!command) {
        Messages::warning(this, AlarmTooLongText(int(bytes.size()), m_language));
        return;
    }
    // As the text editor does before it sends: the characters the card will show as '?'.
    if (!missing.isEmpty() &&
        Messages::question(this, UiText("editor.missingGlyphs", m_language).arg(missing)) != QMessageBox::Ok)
        return;

    SendButton::markSent(sendButton);
    m_sendStateKey = nullptr;
    sendState->clear();
    auto* job = new FrameOutJob(m_link, *command, m_sendLimitMs, this);
    connect(job, &CardJob::finished, this, [this, job](bool ok, const QString&) {
        job->deleteLater();
        m_sendStateKey = ok ? "alarm.sent" : "alarm.notSent";
        sendState->setText(UiText(m_sendStateKey, m_language));
        if (ok)
            SendButton::markIdle(sendButton);
        else
            Messages::warning(this, UiText("alarm.notSent", m_language));
    });
    m_link->jobs()->run(job);
}

} // namespace qv
