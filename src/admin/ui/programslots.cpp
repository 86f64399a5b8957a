#include "programslots.h"

#include "admin/deletion.h"
#include "admin/numbering.h"
#include "admin/ui/tabletexts.h"
#include "link/cardjob.h"
#include "link/commandjob.h"
#include "link/link.h"
#include "store/projectstore.h"
#include "store/uitext.h"
#include "ui/messages.h"
#include "ui/named.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <functional>

namespace qv {

namespace {

QLabel* label(QWidget* parent, const char* name, const QString& caption)
{
    auto* l = named<QLabel>(parent, name);
    l->setTextFormat(Qt::PlainText);
    l->setText(caption);
    return l;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = named<QPushButton>(parent, name);
    b->setAutoDefault(false);
    b->setText(caption);
    return b;
}

// Deletes `range` from the card as a job of the link's runner, so it waits only for the 'D' reply
// that answers it: one that came earlier (a clear command's, or one after an earlier wait gave up)
// does not end it, and a second deletion waits its turn instead of sharing the first one's reply.
// `done` hears whether the card answered within `limitMs`.
void DeleteFromCard(Link* link, SlotRange range, int limitMs, QObject* owner, std::function<void(bool)> done)
{
    CommandJob* job = NewDeletionJob(link, range, limitMs, owner);
    QObject::connect(job, &CardJob::finished, owner, [job, done](bool ok) {
        job->deleteLater();
        done(ok);
    });
    if (!link->jobs()->run(job)) {
        // It refused to start and will not report: nothing went out.
        job->deleteLater();
        done(false);
    }
}

// What the operator hears when a deletion from the card ended.
void TellDeletion(QWidget* parent, bool deleted, int language)
{
    if (deleted)
        Messages::information(parent, UiText("delete.done", language));
    else
        Messages::warning(parent, UiText("delete.timeout", language));
}

// "From the card" in both dialogs: the question, then the program's slots as stored now deleted
// from the card, and the operator told how it ended. `done` hears whether the card answered; it
// does not run when the operator said no or the program is gone.
void AskAndDeleteFromCard(QWidget* dialog, ProjectStore* store, Link* link, int programId, int limitMs,
                          int language, std::function<void(bool)> done)
{
    if (Messages::question(dialog, UiText("delete.questionCard", language)) != QMessageBox::Ok)
        return;
    const std::optional<ProgramRow> program = store->program(programId);
    if (!program) {
        Messages::information(dialog, RenumberRefusalText(RenumberVerdict::Missing, language));
        return;
    }
    // Whether or not the card answers, what those slots hold is no longer known.
    store->clearSentBlocks(program->cardId, SlotRangeOf(*program).first, SlotRangeOf(*program).last);
    DeleteFromCard(link, SlotRangeOf(*program), limitMs, dialog, [dialog, language, done](bool deleted) {
        TellDeletion(dialog, deleted, language);
        done(deleted);
    });
}

} // namespace

// ---------------------------------------------------------------- ProgramNumberDialog

// The rows of the language table this window shows, tied to its controls by object name.
constexpr TextEntry kNumberingEntries[] = {
    texts::title(136),
    texts::control(137, "RzLabel2"),
    texts::control(138, "RzLabel1"),
    texts::control(139, "RzBitBtn3"),
    texts::control(140, "RzBitBtn1"),
    texts::control(141, "RzBitBtn2"),
    texts::control(142, "RzLabel4"),
};
const WindowTexts kNumberingTexts{"Tsetidf", kNumberingEntries};

ProgramNumberDialog::ProgramNumberDialog(ProjectStore* store, Link* link, int language, QWidget* parent)
    : QDialog(parent), m_store(store), m_link(link), m_language(language)
{
    setObjectName(QStringLiteral("Tsetidf"));
    setWindowTitle(QStringLiteral("重新设置ID"));

    oldNumberCaption = label(this, "RzLabel2", QStringLiteral("原编号："));
    oldNumberLabel = label(this, "RzLabel3", QStringLiteral("0"));
    newNumberCaption = label(this, "RzLabel1", QStringLiteral("新编号："));
    newNumberSpin = named<QSpinBox>(this, "RzNumericEdit1");
    newNumberSpin->setRange(0, kHighestProgramNumber);
    programNameLabel = label(this, "pname", QString());
    deleteFirstTip = label(this, "RzLabel4",
                     QStringLiteral("提示：编号修改以后，如果原来节目已经发送到控制卡里了，\n"
                                    "原来节目不会被删除，控制卡里原来的编号也不会改变，\n"
                                    "因此您如果不想再在原来编号显示原来的消息，请先点击左边的\n"
                                    "按钮删除原消息，然后更改过编号后再发送一次。"));
    okButton = button(this, "RzBitBtn1", QStringLiteral("确定"));
    okButton->setDefault(true);
    cancelButton = button(this, "RzBitBtn2", QStringLiteral("取消"));
    deleteFromCardButton = button(this, "RzBitBtn3", QStringLiteral("从控制卡中删除原节目"));

    auto* numbers = new QGridLayout;
    numbers->addWidget(oldNumberCaption, 0, 0);
    numbers->addWidget(oldNumberLabel, 0, 1);
    numbers->addWidget(programNameLabel, 0, 2);
    numbers->addWidget(newNumberCaption, 1, 0);
    numbers->addWidget(newNumberSpin, 1, 1);
    numbers->setColumnStretch(2, 1);

    // The tip speaks of the button on its left.
    auto* deletion = new QHBoxLayout;
    deletion->addWidget(deleteFromCardButton, 0, Qt::AlignTop);
    deletion->addWidget(deleteFirstTip, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(numbers);
    layout->addLayout(deletion);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(okButton, &QPushButton::clicked, this, &ProgramNumberDialog::okClicked);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(deleteFromCardButton, &QPushButton::clicked, this, &ProgramNumberDialog::deleteFromCardClicked);
}

bool ProgramNumberDialog::Fill(int programId)
{
    const std::optional<ProgramRow> program = m_store->program(programId);
    if (!program)
        return false;
    m_programId = programId;
    oldNumberLabel->setText(QString::number(program->item));
    newNumberSpin->setValue(program->item);
    programNameLabel->setText(program->name);
    return true;
}

void ProgramNumberDialog::okClicked()
{
    const RenumberVerdict verdict = Renumber(*m_store, m_programId, newNumberSpin->value());
    switch (verdict) {
    case RenumberVerdict::Unchanged:
        close();
        return;
    case RenumberVerdict::Accepted:
        emit renumbered(m_programId);
        close();
        return;
    case RenumberVerdict::Missing:
        // Deleted since the dialog opened: nothing is left to number.
        Messages::information(this, RenumberRefusalText(verdict, m_language));
        close();
        return;
    case RenumberVerdict::Taken:
    case RenumberVerdict::OverlapsPrevious:
    case RenumberVerdict::DoesNotFit:
    case RenumberVerdict::OutOfRange:
    case RenumberVerdict::StoreFailed:
        Messages::information(this, RenumberRefusalText(verdict, m_language));
        return;
    }
}

void ProgramNumberDialog::deleteFromCardClicked()
{
    AskAndDeleteFromCard(this, m_store, m_link, m_programId, kNumberingDeletionWaitMs, m_language,
                         [this](bool deleted) { emit deletionFinished(deleted); });
}

// ---------------------------------------------------------------- ProgramDeletionDialog

// The rows of the language table this window shows, tied to its controls by object name.
constexpr TextEntry kDeletionEntries[] = {
    texts::control(75, "RzBitBtn4"),  texts::control(129, "RzBitBtn1"),
    texts::control(130, "RzBitBtn2"), texts::control(131, "RzBitBtn3"),
    texts::control(132, "RzLabel1"),  texts::control(133, "RzLabel2"),
    texts::control(134, "RzLabel3"),  texts::title(135),
};
const WindowTexts kDeletionTexts{"Tdelmsgf", kDeletionEntries};

ProgramDeletionDialog::ProgramDeletionDialog(ProjectStore* store, Link* link, int language, QWidget* parent)
    : QDialog(parent), m_store(store), m_link(link), m_language(language)
{
    setObjectName(QStringLiteral("Tdelmsgf"));
    setWindowTitle(QStringLiteral("删除信息"));

    deleteFromCardButton = button(this, "RzBitBtn1", QStringLiteral("从屏中删除"));
    deleteFromProjectButton = button(this, "RzBitBtn2", QStringLiteral("软件中删除"));
    deleteFromBothButton = button(this, "RzBitBtn3", QStringLiteral("屏和软件中都删除"));
    closeButton = button(this, "RzBitBtn4", QStringLiteral("关闭"));
    fromCardNote = label(this, "RzLabel1", QStringLiteral("软件中继续保留本节目,\n但在屏中删除并不再显示"));
    fromProjectNote = label(this, "RzLabel2", QStringLiteral("软件上删除此节目,\n但屏上继续显示"));
    fromBothNote = label(this, "RzLabel3", QStringLiteral("软件和屏上都不再\n显示此信息"));

    auto* grid = new QGridLayout;
    int row = 0;
    for (auto [b, note] :
         {std::pair{deleteFromCardButton, fromCardNote}, std::pair{deleteFromProjectButton, fromProjectNote}, std::pair{deleteFromBothButton, fromBothNote}}) {
        grid->addWidget(b, row, 0);
        grid->addWidget(note, row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(closeRow);

    connect(deleteFromCardButton, &QPushButton::clicked, this, &ProgramDeletionDialog::deleteFromCardClicked);
    connect(deleteFromProjectButton, &QPushButton::clicked, this, &ProgramDeletionDialog::deleteFromProjectClicked);
    connect(deleteFromBothButton, &QPushButton::clicked, this, &ProgramDeletionDialog::deleteFromBothClicked);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

bool ProgramDeletionDialog::removeFromProject(int programId)
{
    if (!m_store->deleteProgram(programId)) {
        Messages::warning(this, UiText("delete.projectFailed", m_language));
        return false;
    }
    emit removedFromProject(programId);
    return true;
}

void ProgramDeletionDialog::deleteFromCardClicked()
{
    AskAndDeleteFromCard(this, m_store, m_link, m_programId, kDeletionWaitMs, m_language,
                         [this](bool deleted) { emit deletionFinished(deleted); });
}

void ProgramDeletionDialog::deleteFromProjectClicked()
{
    if (Messages::question(this, UiText("delete.questionProject", m_language)) != QMessageBox::Ok)
        return;
    if (removeFromProject(m_programId))
        close();
}

void ProgramDeletionDialog::deleteFromBothClicked()
{
    if (Messages::question(this, UiText("delete.questionBoth", m_language)) != QMessageBox::Ok)
        return;
    const int programId = m_programId;
    const std::optional<ProgramRow> program = m_store->program(programId);
    if (!program) {
        Messages::information(this, RenumberRefusalText(RenumberVerdict::Missing, m_language));
        return;
    }
    // The project follows the card only: without the card's word the program stays, so the
    // operator can try again and project and card never disagree.
    m_store->clearSentBlocks(program->cardId, SlotRangeOf(*program).first, SlotRangeOf(*program).last);
    DeleteFromCard(m_link, SlotRangeOf(*program), kDeletionWaitMs, this, [this, programId](bool deleted) {
        if (!deleted) {
            TellDeletion(this, false, m_language);
            emit deletionFinished(false);
            return;
        }
        const bool removed = removeFromProject(programId);
        TellDeletion(this, true, m_language);
        // The dialog may have been given another program while the card answered; that one stays.
        if (removed && m_programId == programId)
            close();
        emit deletionFinished(true);
    });
}

} // namespace qv
