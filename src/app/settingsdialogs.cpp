/*
 * Three small dialogs: access code, software settings and about. Each builds its controls through
 * named<> under fixed object names, lays them out and sets its code-made texts in setLanguage. The
 * kAccessCodeTexts and kAboutTexts tables tie language-table rows to the same object names. The
 * access-code dialog compares the typed code with a stored setting and sets Tag to 1 on success.
 * The settings dialog shows help texts and runs store compaction, reporting the outcome through
 * compacted(). The about dialog widens itself to fit its title.
 */
#include "settingsdialogs.h"

#include "apptexts.h"

#include "store/accesscode.h"
#include "store/languagetable.h"
#include "ui/messages.h"
#include "ui/named.h"
#include "store/projectstore.h"
#include "store/uitext.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcSettings, "qv.app.settings", QtWarningMsg)

namespace qv {

namespace {

// The setting that holds the access code; the code itself lives only in the store.
QString accessCodeSetting()
{
    // The settings key under which the store is asked for the code in okClicked.
    return QStringLiteral("访问码");
}

} // namespace

// The rows of the language table this window shows, tied to its controls by object name.
constexpr TextEntry kAccessCodeEntries[] = {
    texts::control(81, "RzBitBtn1"),
    texts::control(82, "RzBitBtn2"),
    texts::control(83, "RzLabel1"),
    texts::kept(84, "WrongCodeText"),
};
// The window name must match the object name set in the constructor, or the rows find no window.
const WindowTexts kAccessCodeTexts{"Tpasswdf", kAccessCodeEntries};

AccessCodeDialog::AccessCodeDialog(ProjectStore* store, QWidget* parent) : QDialog(parent), m_store(store)
{
    setObjectName(QStringLiteral("Tpasswdf"));
    // setLanguage only sets the window title, so it can run before the controls exist.
    setLanguage(1);
    codeLabel = named<QLabel>(this, "RzLabel1", QStringLiteral("密码"));
    codeEdit = named<QLineEdit>(this, "RzEdit1");
    // Password echo mode keeps the typed code from being shown.
    codeEdit->setEchoMode(QLineEdit::Password);
    okButton = named<QPushButton>(this, "RzBitBtn1", QStringLiteral("确定"));
    // As the default button, OK is pressed by Enter in the code field.
    okButton->setDefault(true);
    cancelButton = named<QPushButton>(this, "RzBitBtn2", QStringLiteral("取消"));

    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(codeLabel);
    row->addWidget(codeEdit, 1);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);

    connect(okButton, &QPushButton::clicked, this, &AccessCodeDialog::okClicked);
    // Cancel leaves Tag as it was.
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void AccessCodeDialog::setLanguage(int language)
{
    setWindowTitle(UiText("password.title", language));
}

void AccessCodeDialog::okClicked()
{
    // A store without the setting accepts no code at all rather than a built-in one.
    const std::optional<QVariant> code = m_store->setting(accessCodeSetting());
    if (code && AccessCodeMatches(code->toString(), codeEdit->text())) {
        // Tag records a successful check before the dialog closes as accepted.
        Tag = 1;
        accept();
        return;
    }
    // WrongCodeText stays empty until the language table fills it. Until then the message is row
    // 83 of the main window's texts in language 1.
    QString message = WrongCodeText;
    if (message.isEmpty()) // no language applied yet
        message = m_store->texts(MainTextWindow(), 1).value(83);
    // The dialog stays open after a wrong code, so the operator can try again.
    Messages::information(this, message);
}

SoftwareSettingsDialog::SoftwareSettingsDialog(ProjectStore* store, QWidget* parent) : QDialog(parent), m_store(store)
{
    setObjectName(QStringLiteral("Tsetform"));
    pageTabs = named<QTabWidget>(this, "RzPageControl1");
    generalPage = named<QWidget>(pageTabs, "TabSheet1");
    pageTabs->addTab(generalPage, QString());

    autoNumberCheck = named<QCheckBox>(generalPage, "RzCheckBox1");
    autoNumberHelpButton = named<QPushButton>(generalPage, "RzBitBtn1", QStringLiteral("?"));
    showHintsCheck = named<QCheckBox>(generalPage, "showht");
    // Both options start checked until something else sets them.
    showHintsCheck->setChecked(true);
    rtfScreenSizeCheck = named<QCheckBox>(generalPage, "RzCheckBox2");
    rtfScreenSizeCheck->setChecked(true);
    compactButton = named<QPushButton>(generalPage, "RzBitBtn3");
    compactButton->setStyleSheet(QStringLiteral("color: red;"));
    compactHelpButton = named<QPushButton>(generalPage, "RzBitBtn4", QStringLiteral("?"));
    okButton = named<QPushButton>(this, "RzBitBtn2");
    // Called only after every control exists, because it sets texts on all of them.
    setLanguage(1);

    // The two "?" buttons are kept narrow beside their options.
    for (QPushButton* help : {autoNumberHelpButton, compactHelpButton})
        help->setFixedWidth(28);
    auto* page = new QVBoxLayout(generalPage);
    auto* first = new QHBoxLayout;
    first->addWidget(autoNumberCheck);
    first->addWidget(autoNumberHelpButton);
    first->addStretch();
    page->addLayout(first);
    page->addWidget(showHintsCheck);
    page->addWidget(rtfScreenSizeCheck);
    auto* compact = new QHBoxLayout;
    compact->addWidget(compactButton);
    compact->addWidget(compactHelpButton);
    compact->addStretch();
    page->addLayout(compact);
    page->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pageTabs);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    layout->addLayout(buttons);

    // The hint is looked up at click time with m_language, so a later language change shows in it.
    connect(autoNumberHelpButton, &QPushButton::clicked, this,
            [this] { Messages::information(this, UiText("settings.autoNumberHint", m_language)); });
    connect(compactHelpButton, &QPushButton::clicked, this,
            [this] { Messages::information(this, UiText("settings.compactHint", m_language)); });
    connect(compactButton, &QPushButton::clicked, this, &SoftwareSettingsDialog::compactClicked);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
}

void SoftwareSettingsDialog::setLanguage(int language)
{
    m_language = language;
    setWindowTitle(UiText("settings.title", language));
    pageTabs->setTabText(pageTabs->indexOf(generalPage), UiText("settings.page", language));
    autoNumberCheck->setText(UiText("settings.autoNumber", language));
    showHintsCheck->setText(UiText("settings.showHints", language));
    rtfScreenSizeCheck->setText(UiText("settings.rtfSize", language));
    compactButton->setText(UiText("settings.compact", language));
    okButton->setText(UiText("settings.ok", language));
}

void SoftwareSettingsDialog::compactClicked()
{
    // The store is rewritten into a copy that replaces it only when complete, so a failure leaves
    // the project as it was. Like the command always did, it tells the operator nothing.
    const bool ok = m_store->compact();
    // A failure only reaches the log.
    if (!ok)
        qCWarning(lcSettings) << "compaction failed:" << m_store->lastError();
    // Emitted after every attempt, with the store's result.
    emit compacted(ok);
}

// The rows of the language table this window shows, tied to its controls by object name.
constexpr TextEntry kAboutEntries[] = {
    texts::title(30),
};
// Only the window title comes from the language table; the other texts are set in setLanguage.
const WindowTexts kAboutTexts{"TAboutBox", kAboutEntries};

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TAboutBox"));
    setWindowTitle(QStringLiteral("关于..."));
    productNameLabel = named<QLabel>(this, "ProductName", QStringLiteral("quorvex"));
    QFont big = productNameLabel->font();
    // The product name is set 6 points larger than the dialog font, and bold.
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    productNameLabel->setFont(big);
    versionLabel = named<QLabel>(this, "Version");
    okButton = named<QPushButton>(this, "OKButton");
    okButton->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(productNameLabel, 0, Qt::AlignHCenter);
    layout->addWidget(versionLabel, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    layout->addWidget(okButton, 0, Qt::AlignHCenter);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    // Runs last, once versionLabel and okButton exist.
    setLanguage(1);
}

void AboutDialog::setLanguage(int language)
{
    // The version is the QUORVEX_VERSION macro, fixed when the program is built.
    versionLabel->setText(UiText("about.version", language).arg(QStringLiteral(QUORVEX_VERSION)));
    okButton->setText(UiText("dialog.ok", language));
}

void AboutDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Only a title or font change can alter the width the title needs.
    if (event->type() != QEvent::WindowTitleChange && event->type() != QEvent::FontChange)
        return;
    // Title bars mostly draw their text bold; the icon and three buttons take about 128 px.
    QFont titleFont = font();
    titleFont.setBold(true);
    // For example, a title 100 px wide in bold gives a minimum width of 228 px.
    setMinimumWidth(QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + 128);
}

} // namespace qv
