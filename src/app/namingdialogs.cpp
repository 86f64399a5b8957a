#include "namingdialogs.h"

#include "apptexts.h"

#include "store/cardsize.h"
#include "ui/messages.h"
#include "ui/named.h"
#include "store/projectstore.h"
#include "store/uitext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qv {

namespace {

QLabel* label(QWidget* parent, const char* name, const QString& caption)
{
    auto* l = named<QLabel>(parent, name);
    l->setText(caption);
    return l;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = named<QPushButton>(parent, name);
    b->setText(caption);
    return b;
}

QSpinBox* spinner(QWidget* parent, const char* name, int min, int max, int step, int value)
{
    auto* s = named<QSpinBox>(parent, name);
    s->setRange(min, max);
    s->setSingleStep(step);
    s->setValue(value);
    return s;
}

// A side of the card: typed values snap to the rule's steps when the operator leaves the field, and
// a value typed below the range becomes its nearest end instead of the previous value.
QSpinBox* sizeSpinner(QWidget* parent, const char* name, const SizeRule& rule, int value)
{
    QSpinBox* s = spinner(parent, name, rule.low, rule.high, rule.step, value);
    s->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    QObject::connect(s, &QSpinBox::editingFinished, s,
                     [s, rule] { s->setValue(NearestAllowedSize(rule, s->value())); });
    return s;
}

QHBoxLayout* buttonRow(QPushButton* ok, QPushButton* cancel)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

} // namespace

// The rows of the language table this window shows, tied to its controls by object name.
constexpr TextEntry kNewCardEntries[] = {
    texts::control(44, "RzLabel5"),
    texts::control(45, "RzLabel1"),
    texts::control(46, "RzLabel2"),
    texts::control(47, "RzLabel10"),
    texts::control(51, "RzCheckBox3"),
    texts::title(76),
    texts::control(77, "na"),
    texts::control(78, "Edit1"),
    texts::control(79, "RzCheckBox1"),
    texts::control(80, "RzLabel10"),
    texts::control(81, "BitBtn1"),
    texts::control(82, "BitBtn2"),
    texts::clearList(144, "poe"),
    texts::item(144, "poe", "0"),
    texts::item(145, "poe", "1"),
    texts::select(145, "poe", 0),
    texts::clearList(146, "pcolor"),
    texts::item(146, "pcolor", "0"),
    texts::item(147, "pcolor", "1"),
    texts::clearList(148, "RzComboBox7"),
    texts::item(148, "RzComboBox7", "0"),
    texts::item(149, "RzComboBox7", "1"),
    texts::item(150, "RzComboBox7", "2"),
    texts::item(151, "RzComboBox7", "3"),
    texts::item(152, "RzComboBox7", "4"),
    texts::item(153, "RzComboBox7", "5"),
    texts::item(154, "RzComboBox7", "6"),
    texts::item(155, "RzComboBox7", "7"),
    texts::item(156, "RzComboBox7", "8"),
    texts::item(157, "RzComboBox7", "9"),
    texts::item(158, "RzComboBox7", "a"),
    texts::item(159, "RzComboBox7", "b"),
    texts::item(160, "RzComboBox7", "c"),
    texts::item(161, "RzComboBox7", "d"),
    texts::item(162, "RzComboBox7", "e"),
    texts::item(163, "RzComboBox7", "f"),
    texts::item(164, "RzComboBox7", "g"),
    texts::item(165, "RzComboBox7", "h"),
    texts::item(166, "RzComboBox7", "i"),
    texts::item(167, "RzComboBox7", "j"),
    texts::item(168, "RzComboBox7", "k"),
    texts::item(169, "RzComboBox7", "l"),
    texts::item(170, "RzComboBox7", "m"),
    texts::item(171, "RzComboBox7", "n"),
    texts::item(172, "RzComboBox7", "o"),
    texts::item(173, "RzComboBox7", "q"),
    texts::item(174, "RzComboBox7", "r"),
    texts::select(174, "RzComboBox7", 0),
};
const WindowTexts kNewCardTexts{"TNcardform", kNewCardEntries};

NewCardDialog::NewCardDialog(ProjectStore* store, QWidget* parent) : QDialog(parent), m_store(store)
{
    setObjectName(QStringLiteral("TNcardform"));
    setWindowTitle(QStringLiteral("新建屏(节目组)"));

    nameLabel = label(this, "na", QStringLiteral("控制卡名称"));
    nameEdit = named<QLineEdit>(this, "Edit1");
    nameEdit->setText(QStringLiteral("新卡1"));
    widthLabel = label(this, "RzLabel5", QStringLiteral("宽度"));
    widthSpin = sizeSpinner(this, "pwidth", kCardWidthRule, 128);
    heightLabel = label(this, "RzLabel1", QStringLiteral("高度"));
    heightSpin = sizeSpinner(this, "pheight", kCardHeightRule, 48);
    colorLabel = label(this, "RzLabel2", QStringLiteral("色彩"));
    colorCombo = named<QComboBox>(this, "pcolor");
    colorCombo->addItem(QStringLiteral("单红色"), QStringLiteral("0"));
    colorCombo->addItem(QStringLiteral("双色"), QStringLiteral("1"));
    oeLabel = label(this, "RzLabel3", QStringLiteral("OE"));
    oeCombo = named<QComboBox>(this, "poe");
    oeCombo->addItem(QStringLiteral("OE低有效"), QStringLiteral("0"));
    oeCombo->addItem(QStringLiteral("OE高有效"), QStringLiteral("1"));
    addressLabel = label(this, "RzLabel4", QStringLiteral("地址"));
    addressLabel->hide();
    addressSpin = spinner(this, "paddr", 0, 254, 1, 0);
    addressSpin->setEnabled(false);
    // No frame and no export carries a card address: an unlabelled, greyed number would only
    // puzzle the operator. The card row still gets its 0.
    addressSpin->hide();
    scanLabel = label(this, "RzLabel10", QStringLiteral("扫描"));
    scanCombo = named<QComboBox>(this, "RzComboBox7");
    scanCombo->addItem(QStringLiteral("1/16常规室内"), QStringLiteral("0"));
    mirrorCheck = named<QCheckBox>(this, "RzCheckBox3");
    mirrorCheck->setText(QStringLiteral("数据镜像"));
    invertCheck = named<QCheckBox>(this, "RzCheckBox1");
    invertCheck->setText(QStringLiteral("数据反向"));
    okButton = button(this, "BitBtn1", QStringLiteral("确定"));
    okButton->setDefault(true);
    cancelButton = button(this, "BitBtn2", QStringLiteral("取消"));

    auto* grid = new QGridLayout;
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(nameEdit, 0, 1, 1, 3);
    grid->addWidget(widthLabel, 1, 0);
    grid->addWidget(widthSpin, 1, 1);
    grid->addWidget(heightLabel, 1, 2);
    grid->addWidget(heightSpin, 1, 3);
    grid->addWidget(colorLabel, 2, 0);
    grid->addWidget(colorCombo, 2, 1);
    grid->addWidget(oeLabel, 2, 2);
    grid->addWidget(oeCombo, 2, 3);
    grid->addWidget(scanLabel, 3, 0);
    grid->addWidget(scanCombo, 3, 1, 1, 3);
    grid->addWidget(addressLabel, 4, 0);
    grid->addWidget(addressSpin, 4, 1);
    grid->addWidget(mirrorCheck, 5, 0, 1, 2);
    grid->addWidget(invertCheck, 5, 2, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttonRow(okButton, cancelButton));

    connect(okButton, &QPushButton::clicked, this, &NewCardDialog::okClicked);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void NewCardDialog::setLanguage(int language)
{
    m_language = language;
    addressLabel->setText(UiText("card.address", language));
}

void NewCardDialog::PrepareNewCard(int language)
{
    m_language = language;
    const QString kept = nameEdit->text();
    if (!kept.trimmed().isEmpty() && m_store->cardNameExists(kept) == std::optional<bool>(false))
        return;
    // One more candidate than there are cards is always enough to find a free one.
    const qsizetype cards = m_store->cards().size();
    for (qsizetype n = 1; n <= cards + 1; ++n) {
        const QString name = UiText("card.newName", language).arg(n);
        const std::optional<bool> taken = m_store->cardNameExists(name);
        if (!taken)
            return; // the store cannot tell: leave the field as it is, OK will check again
        if (!*taken) {
            nameEdit->setText(name);
            return;
        }
    }
}

void NewCardDialog::okClicked()
{
    // A card without a name cannot be told apart in the tree, the send dialog or the CLI's list.
    const QString name = nameEdit->text();
    if (const NameFault fault = CheckName(name); fault != NameFault::None) {
        Messages::information(this, NameFaultText(fault, m_language));
        nameEdit->setFocus();
        return;
    }
    // A size the fields were given without being edited (the preset of an older card) still has
    // to be one a card can drive.
    const QString refusal =
        CardSizeRefusal(widthSpin->value(), heightSpin->value(), m_language, widthLabel->text(), heightLabel->text());
    if (!refusal.isEmpty()) {
        Messages::information(this, refusal);
        (SizeAllowed(kCardWidthRule, widthSpin->value()) ? heightSpin : widthSpin)->setFocus();
        return;
    }
    // Otherwise the name is compared as typed: a trailing blank makes another name.
    const std::optional<bool> taken = m_store->cardNameExists(name);
    if (!taken)
        return; // the store could not say: stay open, there is nothing the operator can change
    if (*taken) {
        Messages::information(this, CardExistsText(name, m_language));
        nameEdit->setFocus();
        return;
    }
    accept();
}

NewGroupDialog::NewGroupDialog(ProjectStore* store, QWidget* parent) : QDialog(parent), m_store(store)
{
    setObjectName(QStringLiteral("Tngpform"));
    nameLabel = named<QLabel>(this, "na");
    nameEdit = named<QLineEdit>(this, "Edit1");
    okButton = named<QPushButton>(this, "OKBtn");
    okButton->setDefault(true);
    cancelButton = named<QPushButton>(this, "CancelBtn");
    setLanguage(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(nameLabel);
    layout->addWidget(nameEdit);
    layout->addLayout(buttonRow(okButton, cancelButton));

    connect(okButton, &QPushButton::clicked, this, &NewGroupDialog::okClicked);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void NewGroupDialog::setLanguage(int language)
{
    m_language = language;
    setWindowTitle(UiText("group.title", language));
    nameLabel->setText(UiText("group.nameLabel", language));
    // The field keeps what was typed last, but a default name belongs to the language it was in.
    if (nameEdit->text().isEmpty() || IsUiTextForm("group.defaultName", nameEdit->text()))
        nameEdit->setText(UiText("group.defaultName", language));
    okButton->setText(UiText("dialog.ok", language));
    cancelButton->setText(UiText("dialog.cancel", language));
}

void NewGroupDialog::okClicked()
{
    const QString name = nameEdit->text();
    // An empty group name is the dialog's own business below; a name that is not one readable
    // line is refused here.
    if (const NameFault fault = CheckName(name); fault != NameFault::None && fault != NameFault::Empty) {
        Messages::information(this, NameFaultText(fault, m_language));
        nameEdit->setFocus();
        return;
    }
    const std::optional<bool> taken = m_store->groupNameExists(m_cardId, name);
    if (!taken)
        return;
    if (*taken) {
        Messages::information(this, GroupExistsText(name, m_language));
        nameEdit->setFocus();
        return;
    }
    accept();
}

// The rows of the language table this window shows, tied to its controls by object name.
constexpr TextEntry kRenameEntries[] = {
    texts::title(121),
    texts::control(143, "RzLabel1"),
};
const WindowTexts kRenameTexts{"Thintform", kRenameEntries};

RenameDialog::RenameDialog(ProjectStore* store, QWidget* parent) : QDialog(parent), m_store(store)
{
    setObjectName(QStringLiteral("Thintform"));
    setWindowTitle(QStringLiteral("重命名"));
    nameLabel = label(this, "RzLabel1", QStringLiteral("新名称："));
    nameEdit = named<QLineEdit>(this, "RzEdit1");
    okButton = named<QPushButton>(this, "RzBitBtn1");
    okButton->setDefault(true);
    cancelButton = named<QPushButton>(this, "RzBitBtn2");
    setLanguage(1);

    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(nameLabel);
    row->addWidget(nameEdit, 1);
    layout->addLayout(row);
    layout->addLayout(buttonRow(okButton, cancelButton));

    connect(okButton, &QPushButton::clicked, this, &RenameDialog::okClicked);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void RenameDialog::setLanguage(int language)
{
    m_language = language;
    okButton->setText(UiText("dialog.ok", language));
    cancelButton->setText(UiText("dialog.cancel", language));
}

void RenameDialog::okClicked()
{
    const QString name = nameEdit->text();
    if (const NameFault fault = CheckName(name); fault != NameFault::None) {
        Messages::information(this, NameFaultText(fault, m_language));
        nameEdit->setFocus();
        return;
    }
    // Whatever gets the name, it may not be a card's: programs and groups included.
    const std::optional<bool> taken = m_store->cardNameExists(name);
    if (!taken)
        return;
    if (*taken) {
        Messages::information(this, CardExistsText(name, m_language));
        nameEdit->setFocus();
        return;
    }
    accept();
}

} // namespace qv
