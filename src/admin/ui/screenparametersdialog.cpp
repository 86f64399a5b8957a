/*
 * Builds and runs the screen-parameters window for one card: a parameters page with geometry,
 * colour, OE, scan type, inversion, mirror, decoder and five speed levels, and a commands page of
 * one-shot card commands. openFor fills the controls from the store's row for the card and opens
 * the window; read buttons replace the shown values with the card's reply only while the window
 * still shows that card, and send buttons build their payloads from currentParams. The three lists
 * keep their choice in a ListChoice apart from the combo box, because the language table empties
 * and refills the boxes. However the window closes, done writes what it shows back to the store.
 */
#include "screenparametersdialog.h"

#include "admin/payloads.h"
#include "admin/screenparams.h"
#include "admin/ui/tabletexts.h"
#include "link/link.h"
#include "link/screencontrol.h"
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
    auto* b = named<QToolButton>(parent, name);
    b->setText(QStringLiteral("?"));
    return b;
}

// The step only sets what the arrows add; a typed value between steps is snapped by the
// editingFinished handlers in buildParametersPage.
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
    // Plain text, so a table text holding "<" or "&" is shown as written and never taken for rich
    // text.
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
// Uses the same name the constructor gives the dialog. Rows 36 and 74 each appear twice, so both
// send buttons share one caption and both read buttons share another; each list's clearList row
// comes before its items, which is the emptying the ListChoice handler below must tolerate.
const WindowTexts kScreenParameterTexts{"Thardsetf", kScreenParameterEntries};

ScreenParametersDialog::ScreenParametersDialog(ProjectStore* store, Link* link, int language, QWidget* parent)
    : QDialog(parent), m_store(store), m_link(link)
{
    setObjectName(QStringLiteral("Thardsetf"));
    // The tab widget must exist before the two build methods, which add their pages to it.
    pageTabs = named<QTabWidget>(this, "PageControl1");
    buildParametersPage();
    buildCommandsPage();

    blueButtonNote = note(this, "RzLabel3");
    blueButtonNote->setStyleSheet(QStringLiteral("color: red;"));
    closeButton = named<QPushButton>(this, "RzBitBtn10");

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(blueButtonNote, 1);
    bottom->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pageTabs);
    layout->addLayout(bottom);

    // Return finishes a typed width or level; it must never press a button that talks to the card.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);

    // Each ListChoice holds the box, its full entry count and the chosen index (OE starts on entry
    // 1, colour and scan on 0). This needs the boxes made by buildParametersPage, and must precede
    // applyTableTexts, which reads the entry counts.
    m_oe = {oeCombo, 2, 1};
    m_colour = {colourCombo, 2, 0};
    m_scan = {scanCombo, kScanTypeCount, 0};
    for (ListChoice* list : {&m_oe, &m_colour, &m_scan})
        // The language table empties a list and adds its entries one by one: only a choice made on
        // the whole list is the operator's (or the card's).
        connect(list->box, &QComboBox::currentIndexChanged, this, [this, list](int index) {
            // Trace for OE (2 entries): clearList empties it and the index becomes -1, ignored;
            // adding the first item makes it 0 with count 1, ignored too; with both items the
            // count is 2, so from then on a change is recorded. setLanguage later puts the
            // recorded choice back.
            if (index >= 0 && list->box->count() == list->entries)
                list->chosen = index;
        });

    connect(readScreenButton, &QPushButton::clicked, this, &ScreenParametersDialog::readScreenClicked);
    connect(sendScreenButton, &QPushButton::clicked, this, &ScreenParametersDialog::sendScreenClicked);
    connect(restartButton, &QPushButton::clicked, this, &ScreenParametersDialog::restartClicked);
    connect(screenOffButton, &QPushButton::clicked, this, &ScreenParametersDialog::screenOffClicked);
    connect(screenOnButton, &QPushButton::clicked, this, &ScreenParametersDialog::screenOnClicked);
    connect(clearProgramsButton, &QPushButton::clicked, this, &ScreenParametersDialog::clearProgramsClicked);
    connect(outputsHighButton, &QPushButton::clicked, this, &ScreenParametersDialog::outputsHighClicked);
    connect(outputsLowButton, &QPushButton::clicked, this, &ScreenParametersDialog::outputsLowClicked);
    connect(readSpeedsButton, &QPushButton::clicked, this, &ScreenParametersDialog::readSpeedsClicked);
    connect(sendSpeedsButton, &QPushButton::clicked, this, &ScreenParametersDialog::sendSpeedsClicked);
    connect(writeFontLibraryButton, &QPushButton::clicked, this, &ScreenParametersDialog::writeFontLibraryClicked);
    connect(upgradeFirmwareButton, &QPushButton::clicked, this, &ScreenParametersDialog::upgradeFirmwareClicked);
    // Accept goes through done, so closing by this button also stores the shown parameters.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);

    // The key is looked up at click time with the current m_language, so a later language change
    // reaches these explanations without reconnecting.
    const auto inform = [this](QToolButton* button, const char* key) {
        connect(button, &QToolButton::clicked, this,
                [this, key] { Messages::information(this, UiText(key, m_language)); });
    };
    inform(inversionInfo, "hard.inversionInfo");
    inform(mirrorInfo, "hard.mirrorInfo");
    inform(decoderInfo, "hard.decoderInfo");
    inform(cardTypeInfo, "hard.modelNamesInfo");

    // applyTableTexts reads m_language, so it is set first; setLanguage then sets the title and
    // puts each list's recorded choice onto the refilled boxes.
    m_language = language;
    applyTableTexts();
    setLanguage(language);
}

ScreenParametersDialog::~ScreenParametersDialog() = default;

void ScreenParametersDialog::buildParametersPage()
{
    // Made without a parent; addTab reparents the page to the tab widget, which then owns it.
    parametersPage = named<QWidget>(nullptr, "TabSheet1");
    pageTabs->addTab(parametersPage, QString());

    screenGroup = named<QGroupBox>(parametersPage, "RzGroupBox2");
    // The card type: one model only, so the list, its label and its explanation stay hidden.
    cardTypeLabel = named<QLabel>(screenGroup, "RzLabel50");
    cardTypeCombo = named<QComboBox>(screenGroup, "RzComboBox13");
    // The one entry sits at index 0, so showParams can select a stored model only when it is 0.
    cardTypeCombo->addItem(QStringLiteral("A卡(32*640)"), QStringLiteral("1"));
    cardTypeInfo = infoButton(screenGroup, "cardTypeInfo");
    widthLabel = named<QLabel>(screenGroup, "RzLabel5");
    widthSpin = spinner(screenGroup, "kw", kMinScreenWidth, kMaxScreenWidth, kScreenWidthStep);
    heightLabel = named<QLabel>(screenGroup, "RzLabel1");
    heightSpin = spinner(screenGroup, "kh", kMinScreenHeight, kMaxScreenHeight, kScreenHeightStep);
    colourLabel = named<QLabel>(screenGroup, "RzLabel2");
    colourCombo = named<QComboBox>(screenGroup, "cl");
    oeCombo = named<QComboBox>(screenGroup, "RzComboBox4");
    scanLabel = named<QLabel>(screenGroup, "RzLabel10");
    scanCombo = named<QComboBox>(screenGroup, "RzComboBox7");
    inversionCheck = named<QCheckBox>(screenGroup, "RzCheckBox2");
    inversionInfo = infoButton(screenGroup, "RzBitBtn25");
    mirrorCheck = named<QCheckBox>(screenGroup, "RzCheckBox3");
    mirrorInfo = infoButton(screenGroup, "RzBitBtn24");
    decoderCheck = named<QCheckBox>(screenGroup, "RzCheckBox12");
    decoderInfo = infoButton(screenGroup, "RzBitBtn26");
    firmwareVersionLabel = named<QLabel>(screenGroup, "cardver");
    modelNote = note(screenGroup, "RzLabel62");
    readScreenButton = named<QPushButton>(screenGroup, "RzBitBtn9");
    sendScreenButton = named<QPushButton>(screenGroup, "RzBitBtn7");
    // A layout leaves hidden widgets no space, so these still get grid cells below and would
    // appear in place if shown.
    for (QWidget* hidden :
         {static_cast<QWidget*>(cardTypeLabel), static_cast<QWidget*>(cardTypeCombo), static_cast<QWidget*>(cardTypeInfo),
          static_cast<QWidget*>(decoderInfo), static_cast<QWidget*>(modelNote)})
        hidden->hide();

    // Four columns: labels in 0 and 2, fields in 1 and 3, the field columns taking the spare
    // width.
    auto* grid = new QGridLayout(screenGroup);
    grid->addWidget(cardTypeLabel, 0, 0);
    grid->addWidget(cardTypeCombo, 0, 1, 1, 2);
    grid->addWidget(cardTypeInfo, 0, 3);
    grid->addWidget(widthLabel, 1, 0);
    grid->addWidget(widthSpin, 1, 1);
    grid->addWidget(heightLabel, 1, 2);
    grid->addWidget(heightSpin, 1, 3);
    grid->addWidget(colourLabel, 2, 0);
    grid->addWidget(colourCombo, 2, 1);
    // The OE entries name themselves ("OE低有效"); the table has no label for them.
    grid->addWidget(oeCombo, 2, 2, 1, 2);
    grid->addWidget(scanLabel, 3, 0);
    grid->addWidget(scanCombo, 3, 1, 1, 3);
    // A check box and its "?" share one row across all four columns; the stretch keeps the pair at
    // the left edge.
    const auto checkRow = [grid](int row, QCheckBox* box, QToolButton* info) {
        auto* line = new QHBoxLayout;
        line->addWidget(box);
        line->addWidget(info);
        line->addStretch();
        grid->addLayout(line, row, 0, 1, 4);
    };
    checkRow(4, inversionCheck, inversionInfo);
    checkRow(5, mirrorCheck, mirrorInfo);
    checkRow(6, decoderCheck, decoderInfo);
    grid->addWidget(firmwareVersionLabel, 7, 0, 1, 4);
    grid->addWidget(modelNote, 8, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(readScreenButton);
    buttons->addWidget(sendScreenButton);
    grid->addLayout(buttons, 9, 0, 1, 4);
    // The empty last row takes the spare height, so the rows stay at the top of the group.
    grid->setRowStretch(10, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    speedGroup = named<QGroupBox>(parametersPage, "RzGroupBox9");
    auto* speeds = new QGridLayout(speedGroup);
    // The label and spin are taken by reference to the member pointers, so each call assigns the
    // dialog's own fields.
    const auto level = [this, speeds](int row, QLabel*& label, const char* labelName, QSpinBox*& spin,
                                      const char* spinName) {
        label = named<QLabel>(speedGroup, labelName);
        spin = spinner(speedGroup, spinName, kMinSpeedLevel, kMaxSpeedLevel, 1);
        speeds->addWidget(label, row, 0);
        speeds->addWidget(spin, row, 1);
    };
    level(0, displaySpeedLabel, "RzLabel52", displaySpeedSpin, "RzSpinEdit1");
    level(1, holdTimeLabel, "RzLabel53", holdTimeSpin, "RzSpinEdit2");
    level(2, exitSpeedLabel, "RzLabel54", exitSpeedSpin, "RzSpinEdit3");
    level(3, borderSpeedLabel, "RzLabel56", borderSpeedSpin, "RzSpinEdit4");
    level(4, lineSpeedLabel, "RzLabel55", lineSpeedSpin, "RzSpinEdit5");
    speedNote = note(speedGroup, "RzLabel61");
    speeds->addWidget(speedNote, 5, 0, 1, 2);
    readSpeedsButton = named<QPushButton>(speedGroup, "RzBitBtn19");
    sendSpeedsButton = named<QPushButton>(speedGroup, "RzBitBtn20");
    auto* speedButtons = new QHBoxLayout;
    speedButtons->addStretch();
    speedButtons->addWidget(readSpeedsButton);
    speedButtons->addWidget(sendSpeedsButton);
    speeds->addLayout(speedButtons, 6, 0, 1, 2);
    speeds->setRowStretch(7, 1);

    auto* page = new QHBoxLayout(parametersPage);
    page->addWidget(screenGroup, 3);
    // The screen group takes three fifths of the page width, the speed group two fifths.
    page->addWidget(speedGroup, 2);

    // A width or height typed between steps becomes the step below when the field is left.
    connect(widthSpin, &QSpinBox::editingFinished, this, [this] { widthSpin->setValue(TruncateWidth(widthSpin->value())); });
    connect(heightSpin, &QSpinBox::editingFinished, this, [this] { heightSpin->setValue(TruncateHeight(heightSpin->value())); });
}

void ScreenParametersDialog::buildCommandsPage()
{
    commandsPage = named<QWidget>(nullptr, "TabSheet3");
    pageTabs->addTab(commandsPage, QString());

    restartButton = named<QPushButton>(commandsPage, "重启");
    screenOffButton = named<QPushButton>(commandsPage, "RzBitBtn5");
    screenOnButton = named<QPushButton>(commandsPage, "RzBitBtn4");
    clearProgramsButton = named<QPushButton>(commandsPage, "RzBitBtn28");
    writeFontLibraryButton = named<QPushButton>(commandsPage, "RzBitBtn1");
    upgradeFirmwareButton = named<QPushButton>(commandsPage, "RzBitBtn15");
    fileSizeLabel = named<QLabel>(commandsPage, "RzLabel51");
    fileSizeLabel->setStyleSheet(QStringLiteral("color: blue;"));
    // Called before the grid below, which places downloadProgress, elapsedLabel and
    // downloadOutcomeLabel.
    buildDownloadControls();

    outputTestGroup = named<QGroupBox>(commandsPage, "RzGroupBox4");
    outputsHighButton = named<QPushButton>(outputTestGroup, "RzBitBtn17");
    outputsLowButton = named<QPushButton>(outputTestGroup, "RzBitBtn18");
    outputTestNote = note(outputTestGroup, "RzLabel6");
    auto* output = new QGridLayout(outputTestGroup);
    output->addWidget(outputsHighButton, 0, 0);
    output->addWidget(outputsLowButton, 0, 1);
    output->setColumnStretch(2, 1);
    output->addWidget(outputTestNote, 1, 0, 1, 3);
    selfTestNote = note(commandsPage, "RzLabel57");

    // Made without a parent and added to the page layout further down; column 4 takes the spare
    // width so the buttons stay left.
    auto* commands = new QGridLayout;
    commands->addWidget(restartButton, 0, 0);
    commands->addWidget(screenOffButton, 0, 1);
    commands->addWidget(screenOnButton, 0, 2);
    commands->addWidget(clearProgramsButton, 0, 3);
    commands->addWidget(writeFontLibraryButton, 1, 0);
    commands->addWidget(upgradeFirmwareButton, 1, 1);
    commands->addWidget(fileSizeLabel, 1, 2, 1, 2);
    commands->addWidget(downloadProgress, 2, 0, 1, 2);
    commands->addWidget(elapsedLabel, 2, 2, 1, 2);
    commands->addWidget(downloadOutcomeLabel, 3, 0, 1, 4);
    commands->setColumnStretch(4, 1);

    auto* page = new QVBoxLayout(commandsPage);
    page->addLayout(commands);
    page->addWidget(outputTestGroup);
    page->addWidget(selfTestNote);
    page->addStretch();
}

void ScreenParametersDialog::applyTableTexts()
{
    // Shown until the main window applies a language (and wherever its table falls short): the
    // language table's texts in the dialog's language, placed as the main window places them.
    ApplyTableTexts(this, kScreenParameterTexts, m_store, m_language);
    // A list the table does not fill whole names its missing entries by their codes, so that every
    // stored index still has its entry.
    const auto complete = [](ListChoice& list, int firstRow) {
        // Starts at the entries the table already gave. Example: if only OE entry 0 came from the
        // table, count is 1 and row kFirstOeRow+1 adds entry 1. A row with no value adds nothing
        // and leaves the list short.
        for (int i = list.box->count(); i < list.entries; ++i)
            if (const QString value = ItemValue(kScreenParameterTexts, firstRow + i); !value.isNull())
                list.box->addItem(value, value);
    };
    complete(m_oe, kFirstOeRow);
    complete(m_colour, kFirstColourRow);
    complete(m_scan, kFirstScanRow);
}

void ScreenParametersDialog::setLanguage(int language)
{
    m_language = language;
    // Before openFor gives a card name, the name is null and the plain title is used.
    setWindowTitle(m_cardName.isNull() ? UiText("hard.title", language)
                                       : UiText("hard.caption", language).arg(m_cardName));
    modelNote->setText(UiText("hard.modelNote", language));
    showDownloadTexts();
    // The table may just have refilled these boxes, so each recorded choice is set on them again.
    for (ListChoice* list : {&m_oe, &m_colour, &m_scan})
        choose(*list, list->chosen);
    showVersion();
}

void ScreenParametersDialog::choose(ListChoice& list, int index)
{
    // Clamped to the list's range, e.g. OE (2 entries): 5 becomes 1 and -1 becomes 0. std::clamp
    // needs entries to be at least 1.
    list.chosen = std::clamp(index, 0, list.entries - 1);
    // A list left short by the table keeps the index without showing it; currentParams still
    // reports the kept index.
    if (list.chosen < list.box->count())
        list.box->setCurrentIndex(list.chosen);
}

int ScreenParametersDialog::chosen(const ListChoice& list) const
{
    // The recorded index, not the box's current one, so a choice survives a list that is being
    // refilled or is incomplete.
    return list.chosen;
}

void ScreenParametersDialog::showVersion()
{
    // The label of the language table's row, then the version of the last read-back (nothing
    // before one).
    QString version;
    // Each part is padded to two digits with zeros, e.g. 1, 2, 3 shows as "01.02.03"; values of
    // 100 or more are shown wider.
    if (m_version)
        version = QStringLiteral("%1.%2.%3")
                      .arg(m_version->major, 2, 10, QLatin1Char('0'))
                      .arg(m_version->minor, 2, 10, QLatin1Char('0'))
                      .arg(m_version->build, 2, 10, QLatin1Char('0'));
    firmwareVersionLabel->setText(UiText("hard.firmwareVersion", m_language).arg(version));
}

void ScreenParametersDialog::openFor(int cardId, const QString& cardName)
{
    currentCardId = cardId;
    m_cardName = cardName;
    // A version read from another card would be misread as this one's.
    m_version.reset();
    setLanguage(m_language);
    // Each opening starts on the parameters page, whichever page was open when it last closed.
    pageTabs->setCurrentWidget(parametersPage);
    load();
    // open() shows the window modal to its parent and returns at once; the answers arrive through
    // the command callbacks.
    open();
}

bool ScreenParametersDialog::load()
{
    // A card the store no longer has changes no control and gives false.
    const std::optional<CardRow> row = m_store->cardById(currentCardId);
    if (!row)
        return false;
    showParams(ScreenParamsOf(*row));
    return true;
}

void ScreenParametersDialog::showParams(const ScreenParams& p)
{
    // A card type the hidden list does not have is kept as it was stored.
    m_loadedCtype = p.controllerModel;
    if (p.controllerModel >= 0 && p.controllerModel < cardTypeCombo->count())
        cardTypeCombo->setCurrentIndex(p.controllerModel);
    // Snapped, so a stored width off the step is shown on the step below.
    widthSpin->setValue(TruncateWidth(p.width));
    heightSpin->setValue(TruncateHeight(p.height));
    choose(m_oe, p.oe);
    choose(m_colour, p.color);
    choose(m_scan, p.scanmode);
    mirrorCheck->setChecked(p.mirror);
    inversionCheck->setChecked(p.turnover);
    decoderCheck->setChecked(p.use138);
    // Five levels in the order display, hold, exit, border, line, matching the spins below and
    // SetSpeedLevels in currentParams.
    const std::array<int, 5> levels = SpeedLevelsOf(p);
    const std::array<QSpinBox*, 5> spins{displaySpeedSpin, holdTimeSpin, exitSpeedSpin, borderSpeedSpin, lineSpeedSpin};
    for (size_t i = 0; i < spins.size(); ++i)
        spins[i]->setValue(levels[i]);
}

ScreenParams ScreenParametersDialog::currentParams() const
{
    ScreenParams p;
    p.controllerModel =
        m_loadedCtype >= 0 && m_loadedCtype < cardTypeCombo->count() ? cardTypeCombo->currentIndex() : m_loadedCtype;
    // Snapped again, so the result is on a step even when editingFinished has not yet run for a
    // typed value.
    p.width = TruncateWidth(widthSpin->value());
    p.height = TruncateHeight(heightSpin->value());
    p.oe = chosen(m_oe);
    p.color = chosen(m_colour);
    p.scanmode = chosen(m_scan);
    p.mirror = mirrorCheck->isChecked();
    p.turnover = inversionCheck->isChecked();
    p.use138 = decoderCheck->isChecked();
    SetSpeedLevels(p, {displaySpeedSpin->value(), holdTimeSpin->value(), exitSpeedSpin->value(), borderSpeedSpin->value(),
                       lineSpeedSpin->value()});
    return p;
}

// Accept, reject and a close from the title bar all end here.
void ScreenParametersDialog::done(int result)
{
    // Whatever way the dialog closes, what it shows is the card's now, read-backs included. The
    // store's answer changes nothing here: the dialog is closing either way.
    if (currentCardId >= 0 && m_store)
        (void)m_store->updateScreenParams(currentCardId, currentParams());
    QDialog::done(result);
}

bool ScreenParametersDialog::stillShowing(int cardId) const
{
    // A read-back that comes after the dialog was closed, or opened for another card, is not
    // this card's to show.
    return isVisible() && currentCardId == cardId;
}

bool ScreenParametersDialog::confirm(const char* questionKey)
{
    // Only the Ok button counts as yes; any other answer or closing the box declines.
    return Messages::question(this, UiText(questionKey, m_language)) == QMessageBox::Ok;
}

void ScreenParametersDialog::readScreenClicked()
{
    // Only the reply to this read fills the dialog: a probe's read-back belongs to the probe.
    m_commands.send<ScreenParamsRead>(readScreenButton, new ScreenParamsRead(m_link, m_commands.replyLimitMs(), this),
                                      [this, card = currentCardId](ScreenParamsRead& read) {
                                          if (!stillShowing(card))
                                              return;
                                          // No result means the card refused or gave no usable
                                          // read-back; the controls keep their values.
                                          if (read.result())
                                              applyScreenReadBack(*read.result());
                                          else
                                              Messages::information(this, UiText("admin.readBackRefused", m_language));
                                      });
}

void ScreenParametersDialog::applyScreenReadBack(const ScreenParamsReply& reply)
{
    // The reply is merged into what is shown now; a reply that cannot be applied changes nothing
    // and gives the refusal message.
    const std::optional<ScreenParams> shown = ApplyScreenReadBack(currentParams(), reply);
    if (!shown) {
        Messages::information(this, UiText("admin.readBackRefused", m_language));
        return;
    }
    showParams(*shown);
    // The version is kept only after a successful merge, and showVersion then shows it beside the
    // firmware label.
    m_version = reply;
    showVersion();
}

void ScreenParametersDialog::sendScreenClicked()
{
    emit replyPaneCleared();
    // Blocks drawn for the old geometry are not what the card shows any more.
    if (currentCardId >= 0 && m_store)
        m_store->clearSentBlocks(currentCardId);
    // The payload comes from the shown controls, not the store; the store receives them only in
    // done.
    m_commands.start(m_commands.run(sendScreenButton, cmd::WriteScreenParams(ScreenPayloadOf(currentParams())), 'G'));
}

void ScreenParametersDialog::restartClicked()
{
    // The sign goes dark until the card is back: asked first, as the main window's command asks.
    if (!confirm("main.restartQuestion"))
        return;
    // The callback-free form: the job is handed to m_commands with the reply time limit and owned
    // under this dialog.
    m_commands.send(restartButton, new ScreenControlJob(m_link, cmd::Screen::Restart, m_commands.replyLimitMs(), this));
}

void ScreenParametersDialog::screenOffClicked()
{
    emit replyPaneCleared();
    m_commands.send(screenOffButton, new ScreenControlJob(m_link, cmd::Screen::Off, m_commands.replyLimitMs(), this));
}

void ScreenParametersDialog::screenOnClicked()
{
    emit replyPaneCleared();
    m_commands.send(screenOnButton, new ScreenControlJob(m_link, cmd::Screen::On, m_commands.replyLimitMs(), this));
}

void ScreenParametersDialog::clearProgramsClicked()
{
    // Every program on the card is gone for good: asked first, as the main window's command asks.
    if (!confirm("main.clearQuestion"))
        return;
    if (currentCardId >= 0 && m_store)
        m_store->clearSentBlocks(currentCardId);
    // No button is passed, unlike the other commands here.
    m_commands.start(m_commands.run(nullptr, cmd::ClearAllSlots(), 'D'));
}

void ScreenParametersDialog::outputsHighClicked()
{
    // true asks for high outputs, false in outputsLowClicked for low ones.
    m_commands.send(outputsHighButton, new OutputTestRun(m_link, true, m_commands.replyLimitMs(), this));
}

void ScreenParametersDialog::outputsLowClicked()
{
    m_commands.send(outputsLowButton, new OutputTestRun(m_link, false, m_commands.replyLimitMs(), this));
}

void ScreenParametersDialog::readSpeedsClicked()
{
    // Same guard as readScreenClicked: the card at click time must still be shown when the answer
    // comes.
    m_commands.send<SpeedsRead>(readSpeedsButton, new SpeedsRead(m_link, m_commands.replyLimitMs(), this),
                                [this, card = currentCardId](SpeedsRead& read) {
                                    if (!stillShowing(card))
                                        return;
                                    if (read.result())
                                        applySpeedReadBack(*read.result());
                                    else
                                        Messages::information(this, UiText("admin.readBackRefused", m_language));
                                });
}

void ScreenParametersDialog::applySpeedReadBack(const std::array<int, 5>& levels)
{
    // Only the speed levels come from the card; every other field keeps what the window shows.
    const std::optional<ScreenParams> shown = ApplySpeedReadBack(currentParams(), levels);
    if (!shown) {
        Messages::information(this, UiText("admin.readBackRefused", m_language));
        return;
    }
    showParams(*shown);
}

void ScreenParametersDialog::sendSpeedsClicked()
{
    emit replyPaneCleared();
    // The levels pass through currentParams and SpeedLevelsOf, the same conversion showParams and
    // the store use.
    m_commands.start(m_commands.run(sendSpeedsButton, cmd::WriteSpeeds(SpeedLevelsOf(currentParams())), 'M'));
}

} // namespace qv
