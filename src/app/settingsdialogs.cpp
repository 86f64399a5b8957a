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
const WindowTexts kAccessCodeTexts{"Tpasswdf", kAccessCodeEntries};

Tpasswdf::Tpasswdf(ProjectStore* store, QWidget* parent) : QDialog(parent), m_store(store)
{
    setObjectName(QStringLiteral("Tpasswdf"));
    setLanguage(1);
    RzLabel1 = named<QLabel>(this, "RzLabel1", QStringLiteral("密码"));
    RzEdit1 = named<QLineEdit>(this, "RzEdit1");
    RzEdit1->setEchoMode(QLineEdit::Password);
    RzBitBtn1 = named<QPushButton>(this, "RzBitBtn1", QStringLiteral("确定"));
    RzBitBtn1->setDefault(true);
    RzBitBtn2 = named<QPushButton>(this, "RzBitBtn2", QStringLiteral("取消"));

    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(RzLabel1);
    row->addWidget(RzEdit1, 1);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    layout->addLayout(buttons);

    connect(RzBitBtn1, &QPushButton::clicked, this, &Tpasswdf::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void Tpasswdf::setLanguage(int language)
{
    setWindowTitle(UiText("password.title", language));
}

void Tpasswdf::RzBitBtn1Click()
{
    // A store without the setting accepts no code at all rather than a built-in one.
    const std::optional<QVariant> code = m_store->setting(accessCodeSetting());
    if (code && AccessCodeMatches(code->toString(), RzEdit1->text())) {
        Tag = 1;
        accept();
        return;
    }
    QString message = WrongCodeText;
    if (message.isEmpty()) // no language applied yet
        message = m_store->texts(MainTextWindow(), 1).value(83);
    Messages::information(this, message);
}

Tsetform::Tsetform(ProjectStore* store, QWidget* parent) : QDialog(parent), m_store(store)
{
    setObjectName(QStringLiteral("Tsetform"));
    RzPageControl1 = named<QTabWidget>(this, "RzPageControl1");
    TabSheet1 = named<QWidget>(RzPageControl1, "TabSheet1");
    RzPageControl1->addTab(TabSheet1, QString());

    RzCheckBox1 = named<QCheckBox>(TabSheet1, "RzCheckBox1");
    RzBitBtn1 = named<QPushButton>(TabSheet1, "RzBitBtn1", QStringLiteral("?"));
    showht = named<QCheckBox>(TabSheet1, "showht");
    showht->setChecked(true);
    RzCheckBox2 = named<QCheckBox>(TabSheet1, "RzCheckBox2");
    RzCheckBox2->setChecked(true);
    RzBitBtn3 = named<QPushButton>(TabSheet1, "RzBitBtn3");
    RzBitBtn3->setStyleSheet(QStringLiteral("color: red;"));
    RzBitBtn4 = named<QPushButton>(TabSheet1, "RzBitBtn4", QStringLiteral("?"));
    RzBitBtn2 = named<QPushButton>(this, "RzBitBtn2");
    setLanguage(1);

    for (QPushButton* help : {RzBitBtn1, RzBitBtn4})
        help->setFixedWidth(28);
    auto* page = new QVBoxLayout(TabSheet1);
    auto* first = new QHBoxLayout;
    first->addWidget(RzCheckBox1);
    first->addWidget(RzBitBtn1);
    first->addStretch();
    page->addLayout(first);
    page->addWidget(showht);
    page->addWidget(RzCheckBox2);
    auto* compact = new QHBoxLayout;
    compact->addWidget(RzBitBtn3);
    compact->addWidget(RzBitBtn4);
    compact->addStretch();
    page->addLayout(compact);
    page->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RzPageControl1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn2);
    layout->addLayout(buttons);

    connect(RzBitBtn1, &QPushButton::clicked, this,
            [this] { Messages::information(this, UiText("settings.autoNumberHint", m_language)); });
    connect(RzBitBtn4, &QPushButton::clicked, this,
            [this] { Messages::information(this, UiText("settings.compactHint", m_language)); });
    connect(RzBitBtn3, &QPushButton::clicked, this, &Tsetform::RzBitBtn3Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::accept);
}

void Tsetform::setLanguage(int language)
{
    m_language = language;
    setWindowTitle(UiText("settings.title", language));
    RzPageControl1->setTabText(RzPageControl1->indexOf(TabSheet1), UiText("settings.page", language));
    RzCheckBox1->setText(UiText("settings.autoNumber", language));
    showht->setText(UiText("settings.showHints", language));
    RzCheckBox2->setText(UiText("settings.rtfSize", language));
    RzBitBtn3->setText(UiText("settings.compact", language));
    RzBitBtn2->setText(UiText("settings.ok", language));
}

void Tsetform::RzBitBtn3Click()
{
    // The store is rewritten into a copy that replaces it only when complete, so a failure leaves
    // the project as it was. Like the command always did, it tells the operator nothing.
    const bool ok = m_store->compact();
    if (!ok)
        qCWarning(lcSettings) << "compaction failed:" << m_store->lastError();
    emit compacted(ok);
}

// The rows of the language table this window shows, tied to its controls by object name.
constexpr TextEntry kAboutEntries[] = {
    texts::title(30),
};
const WindowTexts kAboutTexts{"TAboutBox", kAboutEntries};

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TAboutBox"));
    setWindowTitle(QStringLiteral("关于..."));
    ProductName = named<QLabel>(this, "ProductName", QStringLiteral("quorvex"));
    QFont big = ProductName->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    ProductName->setFont(big);
    Version = named<QLabel>(this, "Version");
    OKButton = named<QPushButton>(this, "OKButton");
    OKButton->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ProductName, 0, Qt::AlignHCenter);
    layout->addWidget(Version, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    setLanguage(1);
}

void TAboutBox::setLanguage(int language)
{
    Version->setText(UiText("about.version", language).arg(QStringLiteral(QUORVEX_VERSION)));
    OKButton->setText(UiText("dialog.ok", language));
}

void TAboutBox::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowTitleChange && event->type() != QEvent::FontChange)
        return;
    // Title bars mostly draw their text bold; the icon and three buttons take about 128 px.
    QFont titleFont = font();
    titleFont.setBold(true);
    setMinimumWidth(QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + 128);
}

} // namespace qv
