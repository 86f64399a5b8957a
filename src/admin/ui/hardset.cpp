/*
 * Shows one card's screen settings for editing and sends its screen commands: width, height,
 * colour, OE, scan type, three flags, five speed levels, plus restart, screen off/on, clear and
 * output tests. openFor records the card id in Tag, forgets the last version read, rewords the
 * window for the card and fills the fields from the store through load and showParams. Each button
 * hands a job to m_commands; a read-back goes through stillShowing and is merged into
 * currentParams before it is shown again. Three lists keep their choice in a ListChoice, so
 * refills by the language table lose nothing. Every close ends in done, which writes the shown
 * values back to the store.
 */
#include "hardset.h"

#include "admin/payloads.h"
#include "admin/screenparams.h"
#include "admin/ui/tabletexts.h"
#include "link/link.h"
#include "link/ui/sendbutton.h"
#include "store/projectstore.h"
#include "store/uitext.h"
#include "ui/messages.h"
#include "ui/named.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace qv {

namespace {

// The small "?" beside a setting that explains it.
QToolButton* infoButton(QWidget* parent, const char* name)
{
    // Only the "?" text is set here; what a click shows is connected in the constructor through
    // inform, which reads the language at click time.
    auto* b = named<QToolButton>(parent, name);
    b->setText(QStringLiteral("?"));
    return b;
}

// A spin box's step only governs the arrows and keys; a typed value can land between steps, so
// width and height are also truncated when the field is left and again in currentParams.
QSpinBox* spinner(QWidget* parent, const char* name, int low, int high, int step)
{
    auto* s = named<QSpinBox>(parent, name);
    s->setRange(low, high);
    s->setSingleStep(step);
    return s;
}

QLabel* note(QWidget* parent, const char* name)
{
    auto* l = named<QLabel>(parent, name);
    // Plain text, so a table text holding angle brackets is never taken for rich text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Display speed, stay time, exit speed, rotating border, single/double line.

} // namespace

// The rows of the language table this window shows, tied to its controls by object name.
constexpr TextEntry kScreenParameterEntries[] = {
    texts::control(36, "RzBitBtn7"),      texts::control(36, "RzBitBtn20"),     texts::control(41, "TabSheet1"),
    texts::control(42, "RzGroupBox2"),    texts::control(43, "RzLabel50"),      texts::control(44, "RzLabel5"),
    texts::control(45, "RzLabel1"),       texts::control(46, "RzLabel2"),       texts::control(47, "RzLabel10"),
    texts::control(50, "RzCheckBox2"),    texts::control(51, "RzCheckBox3"),    texts::control(52, "RzCheckBox12"),
    texts::control(53, "cardver"),        texts::control(54, "TabSheet3"),      texts::control(55, "重启"),
    texts::control(56, "RzBitBtn5"),      texts::control(57, "RzBitBtn4"),      texts::control(58, "RzBitBtn1"),
    texts::control(59, "RzBitBtn15"),     texts::control(60, "RzBitBtn28"),     texts::control(61, "RzGroupBox4"),
    texts::control(62, "RzBitBtn17"),     texts::control(63, "RzBitBtn18"),     texts::control(64, "RzLabel6"),
    texts::control(65, "RzLabel57"),      texts::control(66, "RzLabel51"),      texts::control(67, "RzGroupBox9"),
    texts::control(68, "RzLabel52"),      texts::control(69, "RzLabel53"),      texts::control(70, "RzLabel54"),
    texts::control(71, "RzLabel56"),      texts::control(72, "RzLabel55"),      texts::control(73, "RzLabel61"),
    texts::control(74, "RzBitBtn19"),     texts::control(74, "RzBitBtn9"),      texts::control(75, "RzBitBtn10"),
    texts::clearList(144, "RzComboBox4"), texts::item(144, "RzComboBox4", "0"), texts::item(145, "RzComboBox4", "1"),
    texts::clearList(146, "cl"),          texts::item(146, "cl", "0"),          texts::item(147, "cl", "1"),
    texts::clearList(148, "RzComboBox7"), texts::item(148, "RzComboBox7", "0"), texts::item(149, "RzComboBox7", "1"),
    texts::item(150, "RzComboBox7", "2"), texts::item(151, "RzComboBox7", "3"), texts::item(152, "RzComboBox7", "4"),
    texts::item(153, "RzComboBox7", "5"), texts::item(154, "RzComboBox7", "6"), texts::item(155, "RzComboBox7", "7"),
    texts::item(156, "RzComboBox7", "8"), texts::item(157, "RzComboBox7", "9"), texts::item(158, "RzComboBox7", "a"),
    texts::item(159, "RzComboBox7", "b"), texts::item(160, "RzComboBox7", "c"), texts::item(161, "RzComboBox7", "d"),
    texts::item(162, "RzComboBox7", "e"), texts::item(163, "RzComboBox7", "f"), texts::item(164, "RzComboBox7", "g"),
    texts::item(165, "RzComboBox7", "h"), texts::item(166, "RzComboBox7", "i"), texts::item(167, "RzComboBox7", "j"),
    texts::item(168, "RzComboBox7", "k"), texts::item(169, "RzComboBox7", "l"), texts::item(170, "RzComboBox7", "m"),
    texts::item(171, "RzComboBox7", "n"), texts::item(172, "RzComboBox7", "o"), texts::item(173, "RzComboBox7", "q"),
    texts::item(174, "RzComboBox7", "r"), texts::control(182, "RzLabel3"),
};
// One row may word several controls: row 36 labels both RzBitBtn7 and RzBitBtn20, and row 74 both
// RzBitBtn19 and RzBitBtn9. Each list is first emptied by clearList and then refilled item by
// item, which is why a ListChoice ignores index changes until its box is whole.
const WindowTexts kScreenParameterTexts{"Thardsetf", kScreenParameterEntries};

Thardsetf::Thardsetf(ProjectStore* store, Link* link, int language, QWidget* parent)
    : QDialog(parent), m_store(store), m_link(link)
{
    setObjectName(QStringLiteral("Thardsetf"));
    PageControl1 = named<QTabWidget>(this, "PageControl1");
    buildParametersPage();
    buildCommandsPage();

    // Red note beside the closing button, filled from row 182 of the table.
    RzLabel3 = note(this, "RzLabel3");
    RzLabel3->setStyleSheet(QStringLiteral("color: red;"));
    RzBitBtn10 = named<QPushButton>(this, "RzBitBtn10");

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(RzLabel3, 1);
    bottom->addWidget(RzBitBtn10);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(bottom);

    // Return finishes a typed width or level; it must never press a button that talks to the card.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);

    // The three lists are tied to their boxes and sizes only here, after buildParametersPage made
    // the boxes; the connections below need them.
    m_oe = {RzComboBox4, 2, 1};
    m_colour = {cl, 2, 0};
    m_scan = {RzComboBox7, kScanTypeCount, 0};
    for (ListChoice* list : {&m_oe, &m_colour, &m_scan})
        // The language table empties a list and adds its entries one by one: only a choice made on
        // the whole list is the operator's (or the card's).
        connect(list->box, &QComboBox::currentIndexChanged, this, [this, list](int index) {
            // Example: while the table refills RzComboBox7, clearing gives index -1 and the first
            // added item gives index 0 with a count below the list's size, so neither replaces the
            // stored choice.
            if (index >= 0 && list->box->count() == list->entries)
                list->chosen = index;
        });

    // Buttons that share a reply letter, 'K' for restart, off and on and 'P' for the two output
    // tests, each get a second character as well. RzBitBtn28 is not bound, and its job below has
    // no button, so it never turns blue.
    ReplyDispatcher* dispatcher = m_link->dispatcher();
    SendButton::bind(RzBitBtn9, dispatcher, 'g');
    SendButton::bind(RzBitBtn7, dispatcher, 'G');
    SendButton::bind(重启, dispatcher, 'K', '3');
    SendButton::bind(RzBitBtn5, dispatcher, 'K', '2');
    SendButton::bind(RzBitBtn4, dispatcher, 'K', '1');
    SendButton::bind(RzBitBtn17, dispatcher, 'P', '1');
    SendButton::bind(RzBitBtn18, dispatcher, 'P', '2');
    SendButton::bind(RzBitBtn19, dispatcher, 'm');
    SendButton::bind(RzBitBtn20, dispatcher, 'M');

    connect(RzBitBtn9, &QPushButton::clicked, this, &Thardsetf::RzBitBtn9Click);
    connect(RzBitBtn7, &QPushButton::clicked, this, &Thardsetf::RzBitBtn7Click);
    connect(重启, &QPushButton::clicked, this, &Thardsetf::RestartClick);
    connect(RzBitBtn5, &QPushButton::clicked, this, &Thardsetf::RzBitBtn5Click);
    connect(RzBitBtn4, &QPushButton::clicked, this, &Thardsetf::RzBitBtn4Click);
    connect(RzBitBtn28, &QPushButton::clicked, this, &Thardsetf::RzBitBtn28Click);
    connect(RzBitBtn17, &QPushButton::clicked, this, &Thardsetf::RzBitBtn17Click);
    connect(RzBitBtn18, &QPushButton::clicked, this, &Thardsetf::RzBitBtn18Click);
    connect(RzBitBtn19, &QPushButton::clicked, this, &Thardsetf::RzBitBtn19Click);
    connect(RzBitBtn20, &QPushButton::clicked, this, &Thardsetf::RzBitBtn20Click);
    connect(RzBitBtn1, &QPushButton::clicked, this, &Thardsetf::RzBitBtn1Click);
    connect(RzBitBtn15, &QPushButton::clicked, this, &Thardsetf::RzBitBtn15Click);
    // Accepting goes through done, which stores the shown parameters.
    connect(RzBitBtn10, &QPushButton::clicked, this, &QDialog::accept);

    // `key` points at a string literal, so the captured pointer outlives the connection;
    // m_language is read when the "?" is clicked, so a later language change is honoured.
    const auto inform = [this](QToolButton* button, const char* key) {
        connect(button, &QToolButton::clicked, this,
                [this, key] { Messages::information(this, UiText(key, m_language)); });
    };
    inform(RzBitBtn25, "hard.inversionInfo");
    inform(RzBitBtn24, "hard.mirrorInfo");
    inform(RzBitBtn26, "hard.decoderInfo");
    inform(cardTypeInfo, "hard.modelNamesInfo");

    // applyTableTexts reads m_language, so it is set first; setLanguage then words the texts
    // chosen in code and reselects each list's choice on the lists the table filled.
    m_language = language;
    applyTableTexts();
    setLanguage(language);
}

Thardsetf::~Thardsetf() = default;

void Thardsetf::buildParametersPage()
{
    // Made without a parent; addTab gives the page to the tab widget.
    TabSheet1 = named<QWidget>(nullptr, "TabSheet1");
    PageControl1->addTab(TabSheet1, QString());

    RzGroupBox2 = named<QGroupBox>(TabSheet1, "RzGroupBox2");
    // The card type: one model only, so the list, its label and its explanation stay hidden.
    RzLabel50 = named<QLabel>(RzGroupBox2, "RzLabel50");
    RzComboBox13 = named<QComboBox>(RzGroupBox2, "RzComboBox13");
    // The only entry, so any stored card type other than 0 is kept aside by showParams instead of
    // shown.
    RzComboBox13->addItem(QStringLiteral("A卡(32*640)"), QStringLiteral("1"));
    cardTypeInfo = infoButton(RzGroupBox2, "cardTypeInfo");
    RzLabel5 = named<QLabel>(RzGroupBox2, "RzLabel5");
    kw = spinner(RzGroupBox2, "kw", kMinScreenWidth, kMaxScreenWidth, kScreenWidthStep);
    RzLabel1 = named<QLabel>(RzGroupBox2, "RzLabel1");
    kh = spinner(RzGroupBox2, "kh", kMinScreenHeight, kMaxScreenHeight, kScreenHeightStep);
    RzLabel2 = named<QLabel>(RzGroupBox2, "RzLabel2");
    cl = named<QComboBox>(RzGroupBox2, "cl");
    RzComboBox4 = named<QComboBox>(RzGroupBox2, "RzComboBox4");
    RzLabel10 = named<QLabel>(RzGroupBox2, "RzLabel10");
    RzComboBox7 = named<QComboBox>(RzGroupBox2, "RzComboBox7");
    RzCheckBox2 = named<QCheckBox>(RzGroupBox2, "RzCheckBox2");
    RzBitBtn25 = infoButton(RzGroupBox2, "RzBitBtn25");
    RzCheckBox3 = named<QCheckBox>(RzGroupBox2, "RzCheckBox3");
    RzBitBtn24 = infoButton(RzGroupBox2, "RzBitBtn24");
    RzCheckBox12 = named<QCheckBox>(RzGroupBox2, "RzCheckBox12");
    RzBitBtn26 = infoButton(RzGroupBox2, "RzBitBtn26");
    cardver = named<QLabel>(RzGroupBox2, "cardver");
    RzLabel62 = note(RzGroupBox2, "RzLabel62");
    RzBitBtn9 = named<QPushButton>(RzGroupBox2, "RzBitBtn9");
    RzBitBtn7 = named<QPushButton>(RzGroupBox2, "RzBitBtn7");
    // The hidden widgets stay in the grid; a hidden widget takes no room in a Qt layout.
    for (QWidget* hidden :
         {static_cast<QWidget*>(RzLabel50), static_cast<QWidget*>(RzComboBox13), static_cast<QWidget*>(cardTypeInfo),
          static_cast<QWidget*>(RzBitBtn26), static_cast<QWidget*>(RzLabel62)})
        hidden->hide();

    auto* grid = new QGridLayout(RzGroupBox2);
    grid->addWidget(RzLabel50, 0, 0);
    grid->addWidget(RzComboBox13, 0, 1, 1, 2);
    grid->addWidget(cardTypeInfo, 0, 3);
    grid->addWidget(RzLabel5, 1, 0);
    grid->addWidget(kw, 1, 1);
    grid->addWidget(RzLabel1, 1, 2);
    grid->addWidget(kh, 1, 3);
    grid->addWidget(RzLabel2, 2, 0);
    grid->addWidget(cl, 2, 1);
    // The OE entries name themselves ("OE低有效"); the table has no label for them.
    grid->addWidget(RzComboBox4, 2, 2, 1, 2);
    grid->addWidget(RzLabel10, 3, 0);
    grid->addWidget(RzComboBox7, 3, 1, 1, 3);
    const auto checkRow = [grid](int row, QCheckBox* box, QToolButton* info) {
        auto* line = new QHBoxLayout;
        line->addWidget(box);
        line->addWidget(info);
        line->addStretch();
        grid->addLayout(line, row, 0, 1, 4);
    };
    checkRow(4, RzCheckBox2, RzBitBtn25);
    checkRow(5, RzCheckBox3, RzBitBtn24);
    checkRow(6, RzCheckBox12, RzBitBtn26);
    grid->addWidget(cardver, 7, 0, 1, 4);
    grid->addWidget(RzLabel62, 8, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn9);
    buttons->addWidget(RzBitBtn7);
    grid->addLayout(buttons, 9, 0, 1, 4);
    // The empty row below the buttons takes the spare height, keeping the rows at the top.
    grid->setRowStretch(10, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    RzGroupBox9 = named<QGroupBox>(TabSheet1, "RzGroupBox9");
    auto* speeds = new QGridLayout(RzGroupBox9);
    // The label and spin box are taken by reference so that the lambda fills the members
    // themselves.
    const auto level = [this, speeds](int row, QLabel*& label, const char* labelName, QSpinBox*& spin,
                                      const char* spinName) {
        label = named<QLabel>(RzGroupBox9, labelName);
        spin = spinner(RzGroupBox9, spinName, kMinSpeedLevel, kMaxSpeedLevel, 1);
        speeds->addWidget(label, row, 0);
        speeds->addWidget(spin, row, 1);
    };
    level(0, RzLabel52, "RzLabel52", RzSpinEdit1, "RzSpinEdit1");
    level(1, RzLabel53, "RzLabel53", RzSpinEdit2, "RzSpinEdit2");
    level(2, RzLabel54, "RzLabel54", RzSpinEdit3, "RzSpinEdit3");
    level(3, RzLabel56, "RzLabel56", RzSpinEdit4, "RzSpinEdit4");
    level(4, RzLabel55, "RzLabel55", RzSpinEdit5, "RzSpinEdit5");
    RzLabel61 = note(RzGroupBox9, "RzLabel61");
    speeds->addWidget(RzLabel61, 5, 0, 1, 2);
    RzBitBtn19 = named<QPushButton>(RzGroupBox9, "RzBitBtn19");
    RzBitBtn20 = named<QPushButton>(RzGroupBox9, "RzBitBtn20");
    auto* speedButtons = new QHBoxLayout;
    speedButtons->addStretch();
    speedButtons->addWidget(RzBitBtn19);
    speedButtons->addWidget(RzBitBtn20);
    speeds->addLayout(speedButtons, 6, 0, 1, 2);
    speeds->setRowStretch(7, 1);

    // The settings group gets three parts of the width, the speed group two.
    auto* page = new QHBoxLayout(TabSheet1);
    page->addWidget(RzGroupBox2, 3);
    page->addWidget(RzGroupBox9, 2);

    // A width or height typed between steps becomes the step below when the field is left.
    connect(kw, &QSpinBox::editingFinished, this, [this] { kw->setValue(TruncateWidth(kw->value())); });
    connect(kh, &QSpinBox::editingFinished, this, [this] { kh->setValue(TruncateHeight(kh->value())); });
}

void Thardsetf::buildCommandsPage()
{
    TabSheet3 = named<QWidget>(nullptr, "TabSheet3");
    PageControl1->addTab(TabSheet3, QString());

    重启 = named<QPushButton>(TabSheet3, "重启");
    RzBitBtn5 = named<QPushButton>(TabSheet3, "RzBitBtn5");
    RzBitBtn4 = named<QPushButton>(TabSheet3, "RzBitBtn4");
    RzBitBtn28 = named<QPushButton>(TabSheet3, "RzBitBtn28");
    RzBitBtn1 = named<QPushButton>(TabSheet3, "RzBitBtn1");
    RzBitBtn15 = named<QPushButton>(TabSheet3, "RzBitBtn15");
    RzLabel51 = named<QLabel>(TabSheet3, "RzLabel51");
    RzLabel51->setStyleSheet(QStringLiteral("color: blue;"));
    // Must run before the grid below, which places RzProgressStatus1, RzLabel8 and updatelabel
    // made there.
    buildDownloadControls();

    RzGroupBox4 = named<QGroupBox>(TabSheet3, "RzGroupBox4");
    RzBitBtn17 = named<QPushButton>(RzGroupBox4, "RzBitBtn17");
    RzBitBtn18 = named<QPushButton>(RzGroupBox4, "RzBitBtn18");
    RzLabel6 = note(RzGroupBox4, "RzLabel6");
    auto* output = new QGridLayout(RzGroupBox4);
    output->addWidget(RzBitBtn17, 0, 0);
    output->addWidget(RzBitBtn18, 0, 1);
    output->setColumnStretch(2, 1);
    output->addWidget(RzLabel6, 1, 0, 1, 3);
    RzLabel57 = note(TabSheet3, "RzLabel57");

    auto* commands = new QGridLayout;
    commands->addWidget(重启, 0, 0);
    commands->addWidget(RzBitBtn5, 0, 1);
    commands->addWidget(RzBitBtn4, 0, 2);
    commands->addWidget(RzBitBtn28, 0, 3);
    commands->addWidget(RzBitBtn1, 1, 0);
    commands->addWidget(RzBitBtn15, 1, 1);
    commands->addWidget(RzLabel51, 1, 2, 1, 2);
    commands->addWidget(RzProgressStatus1, 2, 0, 1, 2);
    commands->addWidget(RzLabel8, 2, 2, 1, 2);
    commands->addWidget(updatelabel, 3, 0, 1, 4);
    commands->setColumnStretch(4, 1);

    auto* page = new QVBoxLayout(TabSheet3);
    page->addLayout(commands);
    page->addWidget(RzGroupBox4);
    page->addWidget(RzLabel57);
    page->addStretch();
}

// Runs once in the constructor.
void Thardsetf::applyTableTexts()
{
    // Shown until the main window applies a language (and wherever its table falls short): the
    // language table's texts in the dialog's language, placed as the main window places them.
    ApplyTableTexts(this, kScreenParameterTexts, m_store, m_language);
    // A list the table does not fill whole names its missing entries by their codes, so that every
    // stored index still has its entry.
    const auto complete = [](ListChoice& list, int firstRow) {
        // Example: a table that gives the OE list only its first entry leaves count 1 of 2, so row
        // kFirstOeRow + 1 is asked for its code and that code is added as both text and data; a
        // row with no code adds nothing and the list stays short.
        for (int i = list.box->count(); i < list.entries; ++i)
            if (const QString value = ItemValue(kScreenParameterTexts, firstRow + i); !value.isNull())
                list.box->addItem(value, value);
    };
    complete(m_oe, kFirstOeRow);
    complete(m_colour, kFirstColourRow);
    complete(m_scan, kFirstScanRow);
}

void Thardsetf::setLanguage(int language)
{
    m_language = language;
    // Once openFor gave a card name, the caption carries it; before that the plain title is used.
    setWindowTitle(m_cardName.isNull() ? UiText("hard.title", language)
                                       : UiText("hard.caption", language).arg(m_cardName));
    RzLabel62->setText(UiText("hard.modelNote", language));
    showDownloadTexts();
    // Reselects each list's stored choice, since a refill by the language table may have moved the
    // box to its default.
    for (ListChoice* list : {&m_oe, &m_colour, &m_scan})
        choose(*list, list->chosen);
    showVersion();
}

void Thardsetf::choose(ListChoice& list, int index)
{
    // Example: a list of 2 entries given 5 keeps 1, given -1 keeps 0. The box is moved only when
    // it has that entry; otherwise the choice is still kept and reported by chosen.
    list.chosen = std::clamp(index, 0, list.entries - 1);
    if (list.chosen < list.box->count())
        list.box->setCurrentIndex(list.chosen);
}

int Thardsetf::chosen(const ListChoice& list) const
{
    // The stored choice, not the box's index, so a list the table left short still reports the
    // card's value.
    return list.chosen;
}

void Thardsetf::showVersion()
{
    // The label of the language table's row, then the version of the last read-back (nothing
    // before one).
    QString version;
    // Example: major 1, minor 2, build 3 reads "01.02.03"; each part is padded to two digits with
    // zeros, and a part above 99 is printed whole.
    if (m_version)
        version = QStringLiteral("%1.%2.%3")
                      .arg(m_version->major, 2, 10, QLatin1Char('0'))
                      .arg(m_version->minor, 2, 10, QLatin1Char('0'))
                      .arg(m_version->build, 2, 10, QLatin1Char('0'));
    cardver->setText(UiText("hard.firmwareVersion", m_language).arg(version));
}

void Thardsetf::openFor(int cardId, const QString& cardName)
{
    // Tag ties read-backs and the store writes in done to this card.
    Tag = cardId;
    m_cardName = cardName;
    // A version read from another card would be misread as this one's.
    m_version.reset();
    // Rewords the caption with the new card name and reshows the now empty version.
    setLanguage(m_language);
    // Every opening starts on the parameters page.
    PageControl1->setCurrentWidget(TabSheet1);
    load();
    // QDialog::open shows the dialog window-modal and returns at once; the rest happens in the
    // handlers.
    open();
}

bool Thardsetf::load()
{
    // False when the store has no row for Tag; the fields are then left as they were.
    const std::optional<CardRow> row = m_store->cardById(Tag);
    if (!row)
        return false;
    showParams(ScreenParamsOf(*row));
    return true;
}

void Thardsetf::showParams(const ScreenParams& p)
{
    // A card type the hidden list does not have is kept as it was stored.
    m_loadedCtype = p.ctype;
    if (p.ctype >= 0 && p.ctype < RzComboBox13->count())
        RzComboBox13->setCurrentIndex(p.ctype);
    kw->setValue(TruncateWidth(p.width));
    kh->setValue(TruncateHeight(p.height));
    choose(m_oe, p.oe);
    choose(m_colour, p.color);
    choose(m_scan, p.scanmode);
    // The mirror flag belongs to RzCheckBox3 and the inversion flag to RzCheckBox2, matching the
    // "?" buttons beside them (RzBitBtn24 and RzBitBtn25).
    RzCheckBox3->setChecked(p.mirror);
    RzCheckBox2->setChecked(p.turnover);
    RzCheckBox12->setChecked(p.use138);
    // Levels go into RzSpinEdit1 to RzSpinEdit5 in order; a level outside the spin range is
    // clamped by the spin box.
    const std::array<int, 5> levels = SpeedLevelsOf(p);
    const std::array<QSpinBox*, 5> spins{RzSpinEdit1, RzSpinEdit2, RzSpinEdit3, RzSpinEdit4, RzSpinEdit5};
    for (size_t i = 0; i < spins.size(); ++i)
        spins[i]->setValue(levels[i]);
}

ScreenParams Thardsetf::currentParams() const
{
    ScreenParams p;
    // Example: with the one-entry list, a stored type 0 is read from the list, while a stored type
    // 3 or -1 is returned unchanged.
    p.ctype =
        m_loadedCtype >= 0 && m_loadedCtype < RzComboBox13->count() ? RzComboBox13->currentIndex() : m_loadedCtype;
    p.width = TruncateWidth(kw->value());
    p.height = TruncateHeight(kh->value());
    p.oe = chosen(m_oe);
    p.color = chosen(m_colour);
    p.scanmode = chosen(m_scan);
    p.mirror = RzCheckBox3->isChecked();
    p.turnover = RzCheckBox2->isChecked();
    p.use138 = RzCheckBox12->isChecked();
    // The five levels go in as the spins show them, in the order showParams filled them.
    SetSpeedLevels(p, {RzSpinEdit1->value(), RzSpinEdit2->value(), RzSpinEdit3->value(), RzSpinEdit4->value(),
                       RzSpinEdit5->value()});
    return p;
}

void Thardsetf::done(int result)
{
    // Whatever way the dialog closes, what it shows is the card's now, read-backs included. The
    // store's answer changes nothing here: the dialog is closing either way.
    if (Tag >= 0 && m_store)
        (void)m_store->updateScreenParams(Tag, currentParams());
    QDialog::done(result);
}

bool Thardsetf::stillShowing(int cardId) const
{
    // A read-back that comes after the dialog was closed, or opened for another card, is not
    // this card's to show.
    return isVisible() && Tag == cardId;
}

bool Thardsetf::confirm(const char* questionKey)
{
    // Only Ok counts as yes; any other answer, closing the box included, leaves the command
    // unsent.
    return Messages::question(this, UiText(questionKey, m_language)) == QMessageBox::Ok;
}

void Thardsetf::RzBitBtn9Click()
{
    // Only the reply to this read fills the dialog: a probe's read-back belongs to the probe.
    m_commands.start(m_commands.read(RzBitBtn9, cmd::ReadScreenParams(), 'g', &AdminReplies::screenParamsRead,
                                     [this, card = Tag](const std::optional<ScreenParamsReply>& read) {
                                         if (!stillShowing(card))
                                             return;
                                         if (read)
                                             applyScreenReadBack(*read);
                                         else
                                             Messages::information(this, UiText("admin.readBackRefused", m_language));
                                     }));
}

void Thardsetf::applyScreenReadBack(const ScreenParamsReply& reply)
{
    // The reply is merged into the values shown now, so whatever it does not carry keeps what the
    // operator had.
    const std::optional<ScreenParams> shown = ApplyScreenReadBack(currentParams(), reply);
    if (!shown) {
        Messages::information(this, UiText("admin.readBackRefused", m_language));
        return;
    }
    showParams(*shown);
    // The version is kept only from an accepted reply; a rejected one leaves the shown version as
    // it was.
    m_version = reply;
    showVersion();
}

void Thardsetf::RzBitBtn7Click()
{
    // Empties the main window's reply pane before the write goes out.
    emit replyPaneCleared();
    // Blocks drawn for the old geometry are not what the card shows any more.
    if (Tag >= 0 && m_store)
        m_store->clearSentBlocks(Tag);
    // The parameters go as currentParams gives them, width and height already truncated to their
    // steps.
    m_commands.start(m_commands.run(RzBitBtn7, cmd::WriteScreenParams(ScreenPayloadOf(currentParams())), 'G'));
}

void Thardsetf::RestartClick()
{
    // The sign goes dark until the card is back: asked first, as the main window's command asks.
    if (!confirm("main.restartQuestion"))
        return;
    // Restart, off and on all await 'K'; the second characters bound in the constructor tell their
    // buttons apart.
    m_commands.start(m_commands.run(重启, cmd::ScreenControl(cmd::Screen::Restart), 'K'));
}

void Thardsetf::RzBitBtn5Click()
{
    emit replyPaneCleared();
    m_commands.start(m_commands.run(RzBitBtn5, cmd::ScreenControl(cmd::Screen::Off), 'K'));
}

void Thardsetf::RzBitBtn4Click()
{
    emit replyPaneCleared();
    m_commands.start(m_commands.run(RzBitBtn4, cmd::ScreenControl(cmd::Screen::On), 'K'));
}

void Thardsetf::RzBitBtn28Click()
{
    // Every program on the card is gone for good: asked first, as the main window's command asks.
    if (!confirm("main.clearQuestion"))
        return;
    // As with the geometry write, the sent blocks are forgotten before the command goes out.
    if (Tag >= 0 && m_store)
        m_store->clearSentBlocks(Tag);
    // No button, so nothing turns blue or white; a job that ends without a reply still warns
    // through noAnswer.
    m_commands.start(m_commands.run(nullptr, cmd::ClearAllSlots(), 'D'));
}

void Thardsetf::RzBitBtn17Click()
{
    // Both output tests await 'P'; true for RzBitBtn17, false for RzBitBtn18.
    m_commands.start(m_commands.run(RzBitBtn17, cmd::OutputTest(true), 'P'));
}

void Thardsetf::RzBitBtn18Click()
{
    m_commands.start(m_commands.run(RzBitBtn18, cmd::OutputTest(false), 'P'));
}

void Thardsetf::RzBitBtn19Click()
{
    // As with the parameter read: dropped once the dialog is closed or shows another card, and an
    // empty result is reported as refused.
    m_commands.start(m_commands.read(RzBitBtn19, cmd::ReadSpeeds(), 'm', &AdminReplies::speedsRead,
                                     [this, card = Tag](const std::optional<std::array<int, 5>>& read) {
                                         if (!stillShowing(card))
                                             return;
                                         if (read)
                                             applySpeedReadBack(*read);
                                         else
                                             Messages::information(this, UiText("admin.readBackRefused", m_language));
                                     }));
}

void Thardsetf::applySpeedReadBack(const std::array<int, 5>& levels)
{
    // Only the speed levels change; every other field is reshown from currentParams, so a width
    // typed between steps is shown truncated.
    const std::optional<ScreenParams> shown = ApplySpeedReadBack(currentParams(), levels);
    if (!shown) {
        Messages::information(this, UiText("admin.readBackRefused", m_language));
        return;
    }
    showParams(*shown);
}

void Thardsetf::RzBitBtn20Click()
{
    emit replyPaneCleared();
    // The levels go as the five spins show them now, taken through currentParams.
    m_commands.start(m_commands.run(RzBitBtn20, cmd::WriteSpeeds(SpeedLevelsOf(currentParams())), 'M'));
}

} // namespace qv
