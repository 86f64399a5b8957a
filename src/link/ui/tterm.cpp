/*
 * Builds the frame-trace window and feeds it from the link's signals: sent frames and block
 * summaries fill the upper list, and received replies and the link's own notes fill the lower one.
 * Lines are not written into a list directly: add() queues them per list, and a per-list
 * UpdateThrottle runs flush(), which writes the whole queue at once. The clear buttons empty a
 * list's queue and its view together.
 */
#include "tterm.h"

#include "link/link.h"
#include "link/tracetext.h"
#include "link/updatethrottle.h"

#include "store/uitext.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTime>

namespace qv {

namespace {
template <typename T> T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QPlainTextEdit* memo(QWidget* parent, const char* name)
{
    auto* m = named(new QPlainTextEdit(parent), name);
    m->setReadOnly(true);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Each list keeps at most kMaxLines lines; older ones scroll away for good.
    m->setMaximumBlockCount(Tterm::kMaxLines);
    return m;
}
} // namespace

Tterm::Tterm(Link* link, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tterm"));
    setModal(false);

    started = named(new QCheckBox(this), "started");
    RzLabel1 = named(new QLabel(this), "RzLabel1");
    RzCheckBox1 = named(new QCheckBox(this), "RzCheckBox1");
    // Output starts in hex, as does input below.
    RzCheckBox1->setChecked(true);
    RzMemo1 = memo(this, "RzMemo1");
    RzBitBtn1 = named(new QPushButton(this), "RzBitBtn1");
    RzLabel2 = named(new QLabel(this), "RzLabel2");
    RzCheckBox2 = named(new QCheckBox(this), "RzCheckBox2");
    RzCheckBox3 = named(new QCheckBox(this), "RzCheckBox3");
    RzCheckBox3->setChecked(true);
    RzMemo2 = memo(this, "RzMemo2");
    RzBitBtn2 = named(new QPushButton(this), "RzBitBtn2");
    // Needs the widgets above, whose texts it sets; the layout can come after.
    setLanguage(1);

    auto* grid = new QGridLayout(this);
    grid->addWidget(started, 0, 0, 1, 3);
    grid->addWidget(RzLabel1, 1, 0);
    grid->addWidget(RzCheckBox1, 1, 1);
    grid->addWidget(RzBitBtn1, 1, 2);
    grid->addWidget(RzMemo1, 2, 0, 1, 3);
    grid->addWidget(RzLabel2, 3, 0);
    grid->addWidget(RzCheckBox2, 3, 1);
    grid->addWidget(RzCheckBox3, 3, 2);
    grid->addWidget(RzBitBtn2, 3, 3);
    grid->addWidget(RzMemo2, 4, 0, 1, 4);
    resize(560, 420);

    m_out.memo = RzMemo1;
    m_in.memo = RzMemo2;
    // Each Pending gets its view first, since the flush its throttle runs writes into that view.
    for (Pending* p : {&m_out, &m_in})
        p->update = new UpdateThrottle(
            kLineViewUpdateMs, [this, p] { flush(*p); }, this);
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { clear(m_out); });
    connect(RzBitBtn2, &QPushButton::clicked, this, [this] { clear(m_in); });
    connect(link, &Link::frameSent, this, &Tterm::onFrameSent);
    connect(link, &Link::blockSent, this, &Tterm::onBlockSent);
    connect(link, &Link::frameReceived, this, &Tterm::onFrameReceived);
    connect(link, &Link::lateAnswerWait, this, [this](const QList<int>& slotNumbers, int ms) {
        QStringList numbers;
        for (int slot : slotNumbers)
            numbers << QString::number(slot);
        // The wait is shown in seconds with one decimal: 2000 ms gives "2.0".
        note(UiText("port.lateWait", m_language)
                 .arg(numbers.join(QStringLiteral(", ")), QString::number(double(ms) / 1000.0, 'f', 1)));
    });
    connect(link, &Link::lineSettled, this, [this](qint64 discarded, int lateAnswers) {
        // Only a settle with something discarded or a late answer is noted.
        if (discarded > 0 || lateAnswers > 0)
            note(UiText("port.settled", m_language).arg(discarded).arg(lateAnswers));
    });
}

void Tterm::setLanguage(int language)
{
    m_language = language;
    setWindowTitle(UiText("term.title", language));
    started->setText(UiText("term.enabled", language));
    RzLabel1->setText(UiText("term.output", language));
    RzLabel2->setText(UiText("term.input", language));
    for (QCheckBox* hex : {RzCheckBox1, RzCheckBox3})
        hex->setText(UiText("term.hex", language));
    for (QPushButton* clear : {RzBitBtn1, RzBitBtn2})
        clear->setText(UiText("term.clear", language));
    RzCheckBox2->setText(UiText("term.showTime", language));
}

void Tterm::add(Pending& to, QString line)
{
    to.lines.append(std::move(line));
    // One place is kept for the line that says how many were left out.
    if (to.lines.size() > kLinesPerUpdate - 1) {
        to.lines.removeFirst();
        ++to.leftOut;
    }
    // Asked once per line; the throttle folds all requests within one interval into one flush.
    to.update->request();
}

void Tterm::flush(Pending& from)
{
    if (from.lines.isEmpty() && from.leftOut == 0)
        return;
    // More lines came since the last update than one update shows: say how many never will be.
    if (from.leftOut > 0)
        from.lines.prepend(UiText("term.leftOut", m_language).arg(from.leftOut));
    // The lines are joined with newlines into one appended text.
    from.memo->appendPlainText(from.lines.join(u'\n'));
    from.lines.clear();
    from.leftOut = 0;
}

void Tterm::clear(Pending& list)
{
    list.lines.clear();
    list.leftOut = 0;
    // Cancelled before the view empties, so no stale request waits on the throttle.
    list.update->cancel();
    list.memo->clear();
}

void Tterm::onFrameSent(const QByteArray& frame)
{
    if (!started->isChecked())
        return;
    // The hex box decides between TraceHex and TraceRaw at the moment each frame is sent.
    add(m_out, RzCheckBox1->isChecked() ? TraceHex(frame) : TraceRaw(frame));
}

void Tterm::onBlockSent(const QByteArray& frame)
{
    if (!started->isChecked())
        return;
    add(m_out, DescribeBlock(frame));
}

void Tterm::note(const QString& text)
{
    if (!started->isChecked())
        return;
    QString line = QStringLiteral("-- ") + text;
    if (RzCheckBox2->isChecked())
        line = QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz ")) + line;
    add(m_in, std::move(line));
}

void Tterm::onFrameReceived(const QByteArray& frame)
{
    if (!started->isChecked())
        return;
    QString line = DescribeReply(frame, RzCheckBox3->isChecked());
    if (RzCheckBox2->isChecked())
        line = QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz ")) + line;
    add(m_in, std::move(line));
}

} // namespace qv
