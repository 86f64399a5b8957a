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

#include <optional>

namespace qv {

namespace {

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

Tlightsetf::Tlightsetf(ProjectStore* store, Link* link, int language, QWidget* parent)
    : QDialog(parent), m_link(link), m_language(language)
{
    setObjectName(QStringLiteral("Tlightsetf"));

    RzRadioButton4 = named<QRadioButton>(this, QStringLiteral("RzRadioButton4"));
    RzRadioButton5 = named<QRadioButton>(this, QStringLiteral("RzRadioButton5"));
    RzRadioButton6 = named<QRadioButton>(this, QStringLiteral("RzRadioButton6"));
    m_modes = new QButtonGroup(this);
    m_modes->addButton(RzRadioButton4, 1);
    m_modes->addButton(RzRadioButton5, 2);
    m_modes->addButton(RzRadioButton6, 3);
    RzLabel59 = note(this, "RzLabel59");
    RzLabel59->setContentsMargins(20, 0, 0, 0);
    RzLabel60 = note(this, "RzLabel60");
    RzTrackBar1 = LevelBar(this, QStringLiteral("RzTrackBar1"), RzLabel60);

    RzPanel6 = named<QWidget>(this, QStringLiteral("RzPanel6"));
    auto* segments = new QGridLayout(RzPanel6);
    // Set in under their mode, as the note is under automatic.
    segments->setContentsMargins(20, 0, 0, 0);
    QCheckBox** boxes[] = {&RzCheckBox13, &RzCheckBox14, &RzCheckBox15, &RzCheckBox16};
    QTimeEdit** pickers[] = {&RzDateTimePicker1, &RzDateTimePicker2, &RzDateTimePicker3, &RzDateTimePicker4};
    QSlider** bars[] = {&RzTrackBar2, &RzTrackBar3, &RzTrackBar4, &RzTrackBar5};
    QLabel** labels[] = {&RzLabel63, &RzLabel64, &RzLabel65, &RzLabel66};
    for (int k = 0; k < kBrightnessSegments; ++k) {
        Segment& s = m_segments[size_t(k)];
        s.on = *boxes[k] = named<QCheckBox>(RzPanel6, QStringLiteral("RzCheckBox%1").arg(13 + k));
        s.start = *pickers[k] = TimeOfDay(RzPanel6, QStringLiteral("RzDateTimePicker%1").arg(1 + k));
        s.shown = *labels[k] = note(RzPanel6, "");
        s.shown->setObjectName(QStringLiteral("RzLabel%1").arg(63 + k));
        s.level = *bars[k] = LevelBar(RzPanel6, QStringLiteral("RzTrackBar%1").arg(2 + k), s.shown);
        segments->addWidget(s.on, k, 0);
        segments->addWidget(s.start, k, 1);
        segments->addWidget(s.level, k, 2);
        segments->addWidget(s.shown, k, 3);
        // The operator switches a segment on here (or a read-back does); only then do its time and
        // level count.
        connect(s.on, &QCheckBox::toggled, this, [s](bool on) {
            s.start->setEnabled(on);
            s.level->setEnabled(on);
        });
    }
    segments->setColumnStretch(2, 1);

    RzLabel75 = note(this, "RzLabel75");
    RzLabel41 = note(this, "RzLabel41");
    RzLabel41->setStyleSheet(QStringLiteral("color: red;"));
    RzBitBtn23 = named<QPushButton>(this, QStringLiteral("RzBitBtn23"));
    RzBitBtn22 = named<QPushButton>(this, QStringLiteral("RzBitBtn22"));
    // Return must never press a button that talks to the card.
    for (QPushButton* b : {RzBitBtn23, RzBitBtn22})
        b->setAutoDefault(false);

    auto* modes = new QGridLayout;
    modes->addWidget(RzRadioButton4, 0, 0);
    modes->addWidget(RzTrackBar1, 0, 1);
    modes->addWidget(RzLabel60, 0, 2);
    modes->addWidget(RzRadioButton5, 1, 0);
    modes->addWidget(RzLabel59, 2, 0, 1, 3);
    modes->addWidget(RzRadioButton6, 3, 0, 1, 3);
    modes->addWidget(RzPanel6, 4, 0, 1, 3);
    modes->setColumnStretch(1, 1);
    modes->setRowStretch(5, 1);

    auto* notes = new QVBoxLayout;
    notes->addWidget(RzLabel75);
    notes->addWidget(RzLabel41);
    notes->addStretch();

    auto* body = new QHBoxLayout;
    body->addLayout(modes, 1);
    body->addSpacing(12);
    body->addLayout(notes);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn23);
    buttons->addWidget(RzBitBtn22);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(buttons);

    connect(m_modes, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            modeChosen();
    });
    SendButton::bind(RzBitBtn22, m_link->dispatcher(), 'U');
    SendButton::bind(RzBitBtn23, m_link->dispatcher(), 'u');
    connect(RzBitBtn22, &QPushButton::clicked, this, &Tlightsetf::RzBitBtn22Click);
    connect(RzBitBtn23, &QPushButton::clicked, this, &Tlightsetf::RzBitBtn23Click);

    showSettings(DefaultBrightness());
    ApplyTableTexts(this, kBrightnessTexts, store, m_language);
}

Tlightsetf::~Tlightsetf() = default;

cmd::BrightnessPayload Tlightsetf::settings() const
{
    cmd::BrightnessPayload p;
    p.mode = m_modes->checkedId() > 0 ? m_modes->checkedId() : 1;
    p.level = RzTrackBar1->value();
    for (int k = 0; k < kBrightnessSegments; ++k) {
        const Segment& s = m_segments[size_t(k)];
        // The picker shows hours and minutes only; seconds never count.
        const QTime t = s.start->time();
        p.segments[size_t(k)] = {s.on->isChecked(), t.hour(), t.minute(), s.level->value()};
    }
    return p;
}

void Tlightsetf::showSettings(const cmd::BrightnessPayload& p)
{
    if (QAbstractButton* mode = m_modes->button(p.mode))
        mode->setChecked(true);
    RzTrackBar1->setValue(p.level);
    RzLabel60->setText(QString::number(RzTrackBar1->value()));
    for (int k = 0; k < kBrightnessSegments; ++k) {
        const Segment& s = m_segments[size_t(k)];
        const cmd::BrightnessSegment& from = p.segments[size_t(k)];
        s.start->setTime(QTime(from.hour, from.minute));
        s.level->setValue(from.level);
        s.shown->setText(QString::number(s.level->value()));
        s.on->setChecked(from.on);
        s.start->setEnabled(from.on);
        s.level->setEnabled(from.on);
    }
    modeChosen();
}

void Tlightsetf::modeChosen()
{
    // The segments count in mode 3 only. Each keeps its own switch: enabling the panel again
    // brings back exactly the segments that are on.
    RzPanel6->setEnabled(m_modes->checkedId() == 3);
}

void Tlightsetf::rest(QPushButton* button)
{
    button->setEnabled(false);
    QTimer::singleShot(kButtonRestMs, button, [button] { button->setEnabled(true); });
}

void Tlightsetf::RzBitBtn22Click()
{
    emit replyPaneCleared();
    CommandJob* job = m_commands.run(RzBitBtn22, cmd::WriteBrightness(settings()), 'U');
    rest(RzBitBtn22);
    m_commands.start(job);
}

void Tlightsetf::RzBitBtn23Click()
{
    // Only the reply to this read fills the dialog, and only while it is up.
    CommandJob* job = m_commands.read(
        RzBitBtn23, cmd::ReadBrightness(), 'u', &AdminReplies::brightnessRead,
        [this](const std::optional<BrightnessReply>& read) {
            if (!isVisible())
                return;
            if (!read) {
                Messages::information(this, UiText("admin.readBackRefused", m_language));
                return;
            }
            const BrightnessReply& reply = *read;
            showSettings(ApplyBrightnessReadBack(settings(), reply));
            if (!reply.valid())
                Messages::warning(this, UiText("light.impossibleTime", m_language).arg(reply.applicable + 1));
        });
    rest(RzBitBtn23);
    m_commands.start(job);
}

} // namespace qv
