/*
 * Shows the link's traffic as text in two read-only lists: frames and program blocks sent go to
 * the output list, and decoded replies and the link's notes go to the input list. Each handler
 * formats one line and passes it to add(), which queues it in that list's Pending and asks its
 * UpdateThrottle for an update. flush() then appends the queue in one call, at most once per
 * kLineViewUpdateMs. Nothing is queued while the enable box is unticked.
 */
#include "terminalwindow.h"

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
    // Past kMaxLines the view drops its oldest lines, so a trace left on does not grow without
    // end.
    m->setMaximumBlockCount(TerminalWindow::kMaxLines);
    return m;
}
} // namespace

TerminalWindow::TerminalWindow(Link* link, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tterm"));
    setModal(false);

    enabledCheck = named(new QCheckBox(this), "started");
    outputLabel = named(new QLabel(this), "RzLabel1");
    outputHexCheck = named(new QCheckBox(this), "RzCheckBox1");
    outputHexCheck->setChecked(true);
    outputView = memo(this, "RzMemo1");
    clearOutputButton = named(new QPushButton(this), "RzBitBtn1");
    inputLabel = named(new QLabel(this), "RzLabel2");
    inputTimeCheck = named(new QCheckBox(this), "RzCheckBox2");
    inputHexCheck = named(new QCheckBox(this), "RzCheckBox3");
    inputHexCheck->setChecked(true);
    inputView = memo(this, "RzMemo2");
    clearInputButton = named(new QPushButton(this), "RzBitBtn2");
    // Called only after every labelled widget exists, since it sets their texts.
    setLanguage(1);

    auto* grid = new QGridLayout(this);
    grid->addWidget(enabledCheck, 0, 0, 1, 3);
    grid->addWidget(outputLabel, 1, 0);
    grid->addWidget(outputHexCheck, 1, 1);
    grid->addWidget(clearOutputButton, 1, 2);
    grid->addWidget(outputView, 2, 0, 1, 3);
    grid->addWidget(inputLabel, 3, 0);
    grid->addWidget(inputTimeCheck, 3, 1);
    grid->addWidget(inputHexCheck, 3, 2);
    grid->addWidget(clearInputButton, 3, 3);
    grid->addWidget(inputView, 4, 0, 1, 4);
    resize(560, 420);

    m_out.memo = outputView;
    m_in.memo = inputView;
    // The throttles are children of the window, and each lambda keeps a pointer to a member
    // Pending that lives as long as the window.
    for (Pending* p : {&m_out, &m_in})
        p->update = new UpdateThrottle(
            kLineViewUpdateMs, [this, p] { flush(*p); }, this);
    connect(clearOutputButton, &QPushButton::clicked, this, [this] { clear(m_out); });
    connect(clearInputButton, &QPushButton::clicked, this, [this] { clear(m_in); });
    connect(link, &Link::frameSent, this, &TerminalWindow::onFrameSent);
    connect(link, &Link::blockSent, this, &TerminalWindow::onBlockSent);
    connect(link, &Link::frameReceived, this, &TerminalWindow::onFrameReceived);
    connect(link, &Link::lateAnswerWait, this, [this](const QList<int>& slotNumbers, int ms) {
        QStringList numbers;
        for (int slot : slotNumbers)
            numbers << QString::number(slot);
        // The wait is shown in seconds with one decimal: slots 3 and 7 with 1500 ms give "3, 7"
        // and "1.5".
        note(UiText("port.lateWait", m_language)
                 .arg(numbers.join(QStringLiteral(", ")), QString::number(double(ms) / 1000.0, 'f', 1)));
    });
    connect(link, &Link::lineSettled, this, [this](qint64 discarded, int lateAnswers) {
        if (discarded > 0 || lateAnswers > 0)
            note(UiText("port.settled", m_language).arg(discarded).arg(lateAnswers));
    });
}

void TerminalWindow::setLanguage(int language)
{
    m_language = language;
    setWindowTitle(UiText("term.title", language));
    enabledCheck->setText(UiText("term.enabled", language));
    outputLabel->setText(UiText("term.output", language));
    inputLabel->setText(UiText("term.input", language));
    for (QCheckBox* hex : {outputHexCheck, inputHexCheck})
        hex->setText(UiText("term.hex", language));
    for (QPushButton* clear : {clearOutputButton, clearInputButton})
        clear->setText(UiText("term.clear", language));
    inputTimeCheck->setText(UiText("term.showTime", language));
}

void TerminalWindow::add(Pending& to, QString line)
{
    to.lines.append(std::move(line));
    // One place is kept for the line that says how many were left out.
    if (to.lines.size() > kLinesPerUpdate - 1) {
        to.lines.removeFirst();
        ++to.leftOut;
    }
    // The first line after a quiet spell shows at once; later ones wait for the interval's end.
    to.update->request();
}

void TerminalWindow::flush(Pending& from)
{
    if (from.lines.isEmpty() && from.leftOut == 0)
        return;
    // More lines came since the last update than one update shows: say how many never will be.
    if (from.leftOut > 0)
        from.lines.prepend(UiText("term.leftOut", m_language).arg(from.leftOut));
    // One append per batch, so the view lays out once per update, not once per line.
    from.memo->appendPlainText(from.lines.join(u'\n'));
    from.lines.clear();
    from.leftOut = 0;
}

void TerminalWindow::clear(Pending& list)
{
    list.lines.clear();
    list.leftOut = 0;
    // The waiting update is dropped, since the lines it would show are already gone.
    list.update->cancel();
    list.memo->clear();
}

void TerminalWindow::onFrameSent(const QByteArray& frame)
{
    // Frames that arrive while the box is unticked are dropped, not kept for later.
    if (!enabledCheck->isChecked())
        return;
    add(m_out, outputHexCheck->isChecked() ? TraceHex(frame) : TraceRaw(frame));
}

void TerminalWindow::onBlockSent(const QByteArray& frame)
{
    if (!enabledCheck->isChecked())
        return;
    add(m_out, DescribeBlock(frame));
}

void TerminalWindow::note(const QString& text)
{
    if (!enabledCheck->isChecked())
        return;
    QString line = QStringLiteral("-- ") + text;
    if (inputTimeCheck->isChecked())
        line = QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz ")) + line;
    add(m_in, std::move(line));
}

void TerminalWindow::onFrameReceived(const QByteArray& frame)
{
    if (!enabledCheck->isChecked())
        return;
    QString line = DescribeReply(frame, inputHexCheck->isChecked());
    if (inputTimeCheck->isChecked())
        line = QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz ")) + line;
    add(m_in, std::move(line));
}

} // namespace qv
