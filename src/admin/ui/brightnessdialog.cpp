/*
 * Builds the brightness dialog from controls named for the language table and moves its state
 * between those controls and a cmd::BrightnessPayload. settings() reads the controls into a
 * payload, and showSettings() writes a payload back into every control before re-deriving which
 * panel is enabled. The three mode radios sit in a button group whose ids are the payload's mode
 * numbers. The four segment rows are kept both as public members and as Segment entries that point
 * at the same widgets. The send and read buttons hand their jobs to m_commands; a read-back is
 * merged into the current settings and then shown.
 */
#include "brightnessdialog.h"

#include "admin/brightness.h"
#include "admin/ui/settingwidgets.h"
#include "admin/ui/tabletexts.h"
#include "link/link.h"
#include "link/ui/sendbutton.h"
#include "store/projectstore.h"
#include "store/uitext.h"
#include "ui/messages.h"
#include "ui/named.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

namespace {

// Every note is plain text, so whatever text the language table puts in it is never read as rich
// text.
QLabel* note(QWidget* parent, const char* name)
{
    auto* l = named<QLabel>(parent, QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

// The rows of the language table this window shows, tied to its controls by object name.
constexpr TextEntry kBrightnessEntries[] = {
    texts::control(36, "RzBitBtn22"),      texts::control(74, "RzBitBtn23"),      texts::title(99),
    texts::control(100, "RzRadioButton4"), texts::control(101, "RzRadioButton5"), texts::control(102, "RzRadioButton6"),
    texts::control(103, "RzLabel59"),      texts::control(104, "RzLabel75"),      texts::control(105, "RzLabel41"),
};
const WindowTexts kBrightnessTexts{"Tlightsetf", kBrightnessEntries};

BrightnessDialog::BrightnessDialog(ProjectStore* store, Link* link, int language, QWidget* parent)
    : QDialog(parent), m_link(link), m_language(language)
{
    setObjectName(QStringLiteral("Tlightsetf"));

    fixedRadio = named<QRadioButton>(this, QStringLiteral("RzRadioButton4"));
    automaticRadio = named<QRadioButton>(this, QStringLiteral("RzRadioButton5"));
    segmentsRadio = named<QRadioButton>(this, QStringLiteral("RzRadioButton6"));
    // The ids 1 to 3 are the payload's mode values: settings() reads them back through
    // checkedId(), and showSettings() finds a radio through button(p.mode).
    m_modes = new QButtonGroup(this);
    m_modes->addButton(fixedRadio, 1);
    m_modes->addButton(automaticRadio, 2);
    m_modes->addButton(segmentsRadio, 3);
    sensorNote = note(this, "RzLabel59");
    sensorNote->setContentsMargins(20, 0, 0, 0);
    levelLabel = note(this, "RzLabel60");
    levelSlider = LevelBar(this, QStringLiteral("RzTrackBar1"), levelLabel);

    segmentsPanel = named<QWidget>(this, QStringLiteral("RzPanel6"));
    auto* segments = new QGridLayout(segmentsPanel);
    // Set in under their mode, as the note is under automatic.
    segments->setContentsMargins(20, 0, 0, 0);
    // These point at the public members, so each pass of the loop stores the same widget both in
    // its member and in the matching m_segments entry.
    QCheckBox** boxes[] = {&segmentOnCheck1, &segmentOnCheck2, &segmentOnCheck3, &segmentOnCheck4};
    QTimeEdit** pickers[] = {&segmentStartEdit1, &segmentStartEdit2, &segmentStartEdit3, &segmentStartEdit4};
    QSlider** bars[] = {&segmentLevelSlider1, &segmentLevelSlider2, &segmentLevelSlider3, &segmentLevelSlider4};
    QLabel** labels[] = {&segmentLevelLabel1, &segmentLevelLabel2, &segmentLevelLabel3, &segmentLevelLabel4};
    for (int k = 0; k < kBrightnessSegments; ++k) {
        Segment& s = m_segments[size_t(k)];
        // The names are offset from k so they match the header's table: k = 0 gives RzCheckBox13,
        // RzDateTimePicker1, RzLabel63 and RzTrackBar2, and k = 3 gives RzCheckBox16,
        // RzDateTimePicker4, RzLabel66 and RzTrackBar5.
        s.on = *boxes[k] = named<QCheckBox>(segmentsPanel, QStringLiteral("RzCheckBox%1").arg(13 + k));
        s.start = *pickers[k] = TimeOfDay(segmentsPanel, QStringLiteral("RzDateTimePicker%1").arg(1 + k));
        // The label is made before its bar because LevelBar is handed it.
        s.shown = *labels[k] = note(segmentsPanel, "");
        s.shown->setObjectName(QStringLiteral("RzLabel%1").arg(63 + k));
        s.level = *bars[k] = LevelBar(segmentsPanel, QStringLiteral("RzTrackBar%1").arg(2 + k), s.shown);
        segments->addWidget(s.on, k, 0);
        segments->addWidget(s.start, k, 1);
        segments->addWidget(s.level, k, 2);
        segments->addWidget(s.shown, k, 3);
        // The operator switches a segment on here (or a read-back does); only then do its time and
        // level count.
        connect(s.on, &QCheckBox::toggled, this, [s](bool on) {
            // The lambda holds a copy of the Segment's four pointers; the widgets are children of
            // this dialog and live as long as the connection does.
            s.start->setEnabled(on);
            s.level->setEnabled(on);
        });
    }
    segments->setColumnStretch(2, 1);

    twoThirdsTip = note(this, "RzLabel75");
    dimmingNote = note(this, "RzLabel41");
    dimmingNote->setStyleSheet(QStringLiteral("color: red;"));
    readButton = named<QPushButton>(this, QStringLiteral("RzBitBtn23"));
    sendButton = named<QPushButton>(this, QStringLiteral("RzBitBtn22"));
    // Return must never press a button that talks to the card.
    for (QPushButton* b : {readButton, sendButton})
        b->setAutoDefault(false);

    auto* modes = new QGridLayout;
    modes->addWidget(fixedRadio, 0, 0);
    modes->addWidget(levelSlider, 0, 1);
    modes->addWidget(levelLabel, 0, 2);
    modes->addWidget(automaticRadio, 1, 0);
    modes->addWidget(sensorNote, 2, 0, 1, 3);
    modes->addWidget(segmentsRadio, 3, 0, 1, 3);
    modes->addWidget(segmentsPanel, 4, 0, 1, 3);
    modes->setColumnStretch(1, 1);
    modes->setRowStretch(5, 1);

    auto* notes = new QVBoxLayout;
    notes->addWidget(twoThirdsTip);
    notes->addWidget(dimmingNote);
    notes->addStretch();

    auto* body = new QHBoxLayout;
    body->addLayout(modes, 1);
    body->addSpacing(12);
    body->addLayout(notes);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(readButton);
    buttons->addWidget(sendButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(buttons);

    // idToggled fires for the radio that goes off as well as the one that comes on; reacting only
    // to the one that comes on runs modeChosen once per switch.
    connect(m_modes, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            modeChosen();
    });
    connect(sendButton, &QPushButton::clicked, this, &BrightnessDialog::sendClicked);
    connect(readButton, &QPushButton::clicked, this, &BrightnessDialog::readClicked);

    showSettings(DefaultBrightness());
    ApplyTableTexts(this, kBrightnessTexts, store, m_language);
}

BrightnessDialog::~BrightnessDialog() = default;

cmd::BrightnessPayload BrightnessDialog::settings() const
{
    cmd::BrightnessPayload p;
    // checkedId() is -1 while no radio is checked, for instance after showSettings got a mode that
    // no button has; the payload then says fixed (1).
    p.mode = m_modes->checkedId() > 0 ? m_modes->checkedId() : 1;
    p.level = levelSlider->value();
    for (int k = 0; k < kBrightnessSegments; ++k) {
        const Segment& s = m_segments[size_t(k)];
        // The picker shows hours and minutes only; seconds never count.
        const QTime t = s.start->time();
        p.segments[size_t(k)] = {s.on->isChecked(), t.hour(), t.minute(), s.level->value()};
    }
    return p;
}

void BrightnessDialog::showSettings(const cmd::BrightnessPayload& p)
{
    // A mode outside 1 to 3 has no button, so the earlier choice stays checked.
    if (QAbstractButton* mode = m_modes->button(p.mode))
        mode->setChecked(true);
    levelSlider->setValue(p.level);
    // The label is taken from the slider rather than from p.level, because the slider clamps the
    // value to its range; the label always shows the level that would be sent.
    levelLabel->setText(QString::number(levelSlider->value()));
    for (int k = 0; k < kBrightnessSegments; ++k) {
        const Segment& s = m_segments[size_t(k)];
        const cmd::BrightnessSegment& from = p.segments[size_t(k)];
        s.start->setTime(QTime(from.hour, from.minute));
        s.level->setValue(from.level);
        s.shown->setText(QString::number(s.level->value()));
        s.on->setChecked(from.on);
        // The enabled state is set here as well, because setChecked with an unchanged value emits
        // no toggled and the row's lambda would not run.
        s.start->setEnabled(from.on);
        s.level->setEnabled(from.on);
    }
    // Called directly for the same reason: when the mode does not change, idToggled never fires.
    modeChosen();
}

void BrightnessDialog::modeChosen()
{
    // The segments count in mode 3 only. Each keeps its own switch: enabling the panel again
    // brings back exactly the segments that are on.
    segmentsPanel->setEnabled(m_modes->checkedId() == 3);
}

void BrightnessDialog::rest(QPushButton* button)
{
    button->setEnabled(false);
    // The button is the timer's context, so the re-enabling call is dropped if the button is
    // destroyed first.
    QTimer::singleShot(kButtonRestMs, button, [button] { button->setEnabled(true); });
}

void BrightnessDialog::sendClicked()
{
    emit replyPaneCleared();
    // The payload is taken at the moment of the click; later edits do not change a write that is
    // already queued.
    auto* write = new BrightnessWrite(m_link, settings(), m_commands.replyLimitMs(), this);
    rest(sendButton);
    m_commands.send(sendButton, write);
}

void BrightnessDialog::readClicked()
{
    auto* read = new BrightnessRead(m_link, m_commands.replyLimitMs(), this);
    rest(readButton);
    m_commands.send<BrightnessRead>(readButton, read, [this](BrightnessRead& job) {
        // A read-back that comes after the dialog was closed is not shown.
        if (!isVisible())
            return;
        // No result means the job ended without a reply the card's read-back could be parsed from.
        if (!job.result()) {
            Messages::information(this, UiText("admin.readBackRefused", m_language));
            return;
        }
        const BrightnessReply& reply = *job.result();
        // The reply is merged into what the controls show now, and the merged payload is shown.
        showSettings(ApplyBrightnessReadBack(settings(), reply));
        if (!reply.valid())
            Messages::warning(this, UiText("light.impossibleTime", m_language).arg(reply.applicable + 1));
    });
}

} // namespace qv
