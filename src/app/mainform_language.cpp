// Applying the language table to the main window and every window it owns.
#include "mainform.h"
#include "actionnames.h"

#include "admin/ui/tabletexts.h"
#include "apptexts.h"
#include "link/ui/linktexts.h"
#include "namingdialogs.h"
#include "settingsdialogs.h"
#include "store/languagetable.h"
#include "store/projectstore.h"
#include "store/uitext.h"
#include "ui/messages.h"
#include "ui/qttranslation.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QLoggingCategory>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTimer>

Q_LOGGING_CATEGORY(lcLanguage, "qv.app.language", QtWarningMsg)

namespace qv {

// The rows of the language table the main window shows, tied to its commands by object name; the
// kept texts are the words other windows and the tree take from it.
constexpr TextEntry kMainWindowEntries[] = {
    texts::control(1, "BtnFinish"),
    texts::control(2, "BtnNew"),
    texts::control(3, "BtnViewIcons"),
    texts::control(4, "BtnUtilities"),
    texts::control(5, "Warning"),
    texts::control(6, "DateView"),
    texts::control(7, "Reminder"),
    texts::control(8, "Error"),
    texts::control(9, "BtnExit"),
    texts::control(10, "File1"),
    texts::control(11, "FileExitItem"),
    texts::control(12, "N2"),
    texts::control(13, "N3"),
    texts::control(14, "串口通讯设置"),
    texts::control(15, "N1"),
    texts::control(16, "N10"),
    texts::control(17, "N11"),
    texts::control(18, "N12"),
    texts::control(19, "N13"),
    texts::control(20, "Window1"),
    texts::control(21, "WindowCascadeItem"),
    texts::control(22, "WindowTileItem"),
    texts::control(23, "WindowTileItem2"),
    texts::control(24, "WindowMinimizeItem"),
    texts::control(25, "N16"),
    texts::control(26, "N29"),
    texts::control(27, "N31"),
    texts::control(28, "English1"),
    texts::control(29, "Help1"),
    texts::control(30, "HelpAboutItem"),
    texts::control(36, "N26"),
    texts::kept(114, "TextProgramWord"),
    texts::kept(115, "TransferOkText"),
    texts::kept(116, "TransferFailText"),
    texts::kept(117, "FramesWord"),
    texts::kept(118, "PageWord"),
    texts::kept(119, "PageOrdinalWord"),
    texts::control(120, "N15"),
    texts::control(121, "N17"),
    texts::control(121, "N27"),
    texts::control(122, "N14"),
    texts::control(123, "N18"),
    texts::control(124, "删除消息"),
    texts::control(125, "N28"),
    texts::control(126, "N6"),
    texts::control(127, "N7"),
    texts::control(128, "N8"),
    texts::kept(175, "ClockLabel"),
    texts::kept(176, "ReplyText"),
    texts::kept(177, "WeekdayLabel"),
};
const WindowTexts kMainWindowTexts{"TMainForm", kMainWindowEntries};

std::span<const WindowTexts* const> LanguageWindows()
{
    static const WindowTexts* const windows[] = {
        &kMainWindowTexts, &kAboutTexts,  &kCommunicationTexts, &kScreenParameterTexts, &kClockTexts,
        &kBrightnessTexts, &kAlarmTexts,  &kPowerTexts,         &kNewCardTexts,         &kDeletionTexts,
        &kAccessCodeTexts, &kRenameTexts, &kNumberingTexts,
    };
    return windows;
}

namespace {

int numberOfColumn(const QString& column)
{
    for (int n = 1; n <= 3; ++n)
        if (LanguageColumn(n) == column)
            return n;
    return 0;
}

} // namespace

QObject* MainWindow::findTarget(const QString& formName, const QString& control) const
{
    QWidget* f = formName == objectName() ? const_cast<MainWindow*>(this) : form(formName);
    if (!f || control.isEmpty())
        return f;
    return FindWindowControl(f, control);
}

void MainWindow::ApplyLanguage(const QString& column)
{
    applyLanguage(column, QString());
}

void MainWindow::applyLanguage(const QString& column, const QString& onlyForm)
{
    const int number = numberOfColumn(column);
    if (number == 0)
        return;
    const QStringList texts = m_store->texts(MainTextWindow(), number);
    // A short table leaves the targets of the missing rows as they are.
    if (texts.size() < kMainTextRows)
        qCWarning(lcLanguage) << "the language table has" << texts.size() << "of" << kMainTextRows << "rows";

    for (const WindowTexts* table : LanguageWindows()) {
        const QString name = QString::fromUtf8(table->window);
        if (!onlyForm.isEmpty() && name != onlyForm)
            continue;
        if (table == &kMainWindowTexts) {
            ApplyWindowTexts(this, *table, texts,
                             [this](const QString& kept, const QString& text) { m_kept.insert(kept, text); });
        } else if (auto* f = qobject_cast<QWidget*>(findTarget(name, {}))) {
            ApplyWindowTexts(f, *table, texts);
        } // a window not built (yet) takes no text
    }
}

void MainWindow::applyCodeTexts()
{
    // Commands the language table has no row for.
    static const struct
    {
        const QString& action;
        const char* key;
    } commands[] = {
        {action::AddGroup, "main.groupButton"}, {action::NewPictureProgram, "main.imageButton"},
        {action::NewGifProgram, "main.gifButton"},    {action::InstantMessage, "main.messageButton"},
        {action::FindCard, "main.findCard"},   {action::Terminal, "main.terminal"},
        {action::SaveToUsb, "main.saveToUsb"},         {action::SendToUsb, "main.sendToUsb"},
        {action::RenameGroup, "main.renameGroup"},      {action::VirtualDisplay, "main.virtualDisplay"},
    };
    for (const auto& c : commands)
        command(c.action)->setText(UiText(c.key, m_language));
    portPane->setToolTip(UiText("main.portPaneTip", m_language));
    // The dialogs' own texts, beside the rows of the table.
    newCardDialog->setLanguage(m_language);
    newGroupDialog->setLanguage(m_language);
    renameDialog->setLanguage(m_language);
    settingsDialog->setLanguage(m_language);
    accessCodeDialog->setLanguage(m_language);
    aboutDialog->setLanguage(m_language);
    // Qt's own buttons and menus (OK, Cancel, Yes, No, the editors' window menus).
    UseQtTranslation(m_language);
    for (QMdiSubWindow* frame : m_mdi->subWindowList())
        TranslateWindowMenu(frame);
}

void MainWindow::setLanguageTicks()
{
    for (QAction* a : m_languageGroup->actions())
        a->setChecked(a->data().toInt() == m_language);
}

void MainWindow::ChangeLanguage(int number)
{
    const QString column = LanguageColumn(number);
    if (column.isEmpty())
        return;
    m_language = number;
    setLanguageTicks();
    ApplyLanguage(column);
    applyCodeTexts();
    // A hint still showing speaks the old language; it goes rather than stay wrong.
    hintBubbleTimer->stop();
    hintBubble->hide();
    const QString message = UiText("language.changed", number);
    receivedPane->setText(message);
    Messages::information(this, message);
    // A failed update only means the next start uses the old language.
    if (!m_store->setLanguage(number))
        qCWarning(lcLanguage) << "language not stored:" << m_store->lastError();
    refreshSentMarks();
    emit languageChanged(number);
}

} // namespace qv
