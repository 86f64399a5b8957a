/*
 * Builds and runs the rich-text program editor, with a format bar, the document box, and the
 * program's settings and buttons stacked on one page inside a scroll area. The constructor builds
 * the controls, gives the document its starting style, fills and captions the lists, and only then
 * connects the signals, with m_loading held true so none of it counts as a change. Edits to the
 * document and to the settings go through MarkModified, which adds the mark to the caption. Save
 * counts the pages, stores the document and settings through SaveRichProgram and clears the mark,
 * and Send and Preview both save first and stop if that fails. Two guard flags, m_updatingChar and
 * m_updatingBlock, keep the format controls from writing back into the document while
 * refreshCharControls and refreshBlockControls show the caret's formatting in them.
 */
#include "richeditor.h"

#include "editors/tablecommands.h"
#include "editors/ui/tabledialog.h"

#include "editors/documentformat.h"
#include "editors/pagelayout.h"
#include "editors/richprogram.h"
#include "editors/ui/editorhost.h"
#include "editors/ui/editortexts.h"
#include "editors/ui/settingcontrols.h"
#include "editors/userfiles.h"
#include "encode/programstream.h"
#include "store/projectstore.h"
#include "store/uitext.h"
#include "ui/messages.h"
#include "ui/pairgrid.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextTable>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QUuid>
#include <QVBoxLayout>

#include <optional>

namespace qv {

namespace {

// Appended to the caption while there are unsaved changes. clearModified chops a single character,
// which works because this mark is one UTF-16 unit.
const char* const kMark = "※";
// The name a new program gets. The name box is hidden, so this is the name saved unless
// LoadProgram has set another.
const char* const kDefaultName = "RTF";
// Kept as a constant because setCodeTexts writes the same keys into the save button's tip.
const QKeySequence kSaveKeys(Qt::CTRL | Qt::Key_S);

// Proportional line heights in percent. refreshBlockControls looks the caret's spacing up among
// these by value, so a spacing not listed leaves the list with nothing chosen.
const int kLineSpacings[] = {50, 60, 70, 75, 80, 85, 90, 95, 100, 105, 110, 115, 120, 125, 150, 200, 300};

// The document's text box. It asks for no more than its minimum height: the scroll area sizes the
// page to its preferred height for the width, and with a text box's usual preferred height counted
// the settings below it would be pushed out of view. The stretch gives it the room that is left.
class DocumentEdit : public QTextEdit
{
public:
    using QTextEdit::QTextEdit;
    QSize sizeHint() const override
    {
        // The base class keeps the width. The height is the larger of the minimum hint and the
        // minimum height set in buildControls, so a set minimum of 74 over a hint of 60 reports
        // 74.
        return QSize(QTextEdit::sizeHint().width(), minimumSizeHint().expandedTo(minimumSize()).height());
    }

protected:
    // In a table, Tab and Shift+Tab step to the next and the previous cell, as in a word processor:
    // a tab character typed into a narrow cell would only push its text onto another line.
    void keyPressEvent(QKeyEvent* e) override
    {
        // Only a Tab or Shift+Tab inside a table, with neither Ctrl nor Alt held, is handled here;
        // every other key, Ctrl+Tab included, goes to QTextEdit unchanged.
        const bool tab = e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab;
        QTextTable* table = textCursor().currentTable();
        if (!tab || !table || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            QTextEdit::keyPressEvent(e);
            return;
        }
        // Shift+Tab can arrive either as Backtab or as Tab with Shift held, and both step
        // backwards.
        const bool back = e->key() == Qt::Key_Backtab || (e->modifiers() & Qt::ShiftModifier);
        const QTextTableCell here = table->cellAt(textCursor());
        const int columns = table->columns();
        const int step = back ? -1 : 1;
        // Cells are counted row by row. In a 3-column table the caret in row 1, column 2 is
        // position 5, so Tab tries 6 (row 2, column 0) and Shift+Tab tries 4. Past the first or
        // the last cell the loop ends and the caret stays where it is.
        for (int i = here.row() * columns + here.column() + step; i >= 0 && i < table->rows() * columns; i += step) {
            // A merged cell covers several positions: step past the one the caret is in.
            const QTextTableCell cell = table->cellAt(i / columns, i % columns);
            if (cell.isValid() && (cell.row() != here.row() || cell.column() != here.column())) {
                // The caret goes to the end of the cell's text, ready to type on.
                setTextCursor(cell.lastCursorPosition());
                break;
            }
        }
        // The key is accepted even when no other cell was found, so no tab character ever goes
        // into a cell.
        e->accept();
    }
};

// A 16×12 block of one colour, used as the icon for each entry of the colour list.
QIcon swatch(const QColor& colour)
{
    QPixmap pm(16, 12);
    pm.fill(colour);
    return QIcon(pm);
}

} // namespace

// The "RTF" rows of the language table that caption the editor's fixed controls, by object name;
// the rows past these name the table menu's entries (buildTableMenu).
constexpr TextEntry kRichEditorEntries[] = {
    texts::control(1, "RzLabel1"),    texts::control(2, "RzLabel2"),    texts::control(3, "RzLabel3"),
    texts::control(4, "RzLabel4"),    texts::control(5, "RzLabel5"),    texts::control(6, "RzLabel6"),
    texts::control(7, "RzLabel7"),    texts::control(8, "RzLabel8"),    texts::control(9, "RzLabel9"),
    texts::control(10, "RzLabel10"),  texts::control(11, "RzLabel11"),  texts::control(12, "RzLabel12"),
    texts::control(13, "RzLabel13"),  texts::control(14, "RzLabel14"),  texts::control(15, "RzLabel15"),
    texts::control(16, "RzLabel16"),  texts::control(17, "singleline"), texts::control(18, "RzBitBtn3"),
    texts::control(19, "RzBitBtn5"),  texts::control(20, "RzBitBtn10"), texts::control(21, "RzButton1"),
    texts::control(22, "RzBitBtn14"), texts::control(23, "RzBitBtn11"), texts::control(24, "RzBitBtn12"),
    texts::control(25, "N8"),         texts::control(26, "N9"),         texts::control(27, "N11"),
    texts::control(28, "N1"),         texts::control(29, "N2"),         texts::control(30, "N3"),
    texts::control(31, "N5"),         texts::control(32, "N6"),
};
// Keyed by the same object name the constructor gives the window.
const WindowTexts kRichEditorTexts{"Trtfform", kRichEditorEntries};

// Every step runs with m_loading true, so neither the document's setup nor the lists' first
// choices mark the program. The flag goes false only after the signals are connected and the
// controls show the caret's format.
RichProgramWindow::RichProgramWindow(EditorHost* host, int language, QWidget* parent)
    : QWidget(parent), m_host(host), m_language(language)
{
    setObjectName(QStringLiteral("Trtfform"));
    // Once closeEvent accepts, closing deletes the window, and its controls and actions go with
    // it.
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
    m_loading = true;
    ApplyEditorDefaults(documentEdit->document());
    {
        // The style sheet's first entries are where a new document starts.
        QTextCursor start(documentEdit->document());
        start.setBlockFormat(LeftParagraphStyle());
        start.setBlockCharFormat(NormalTextStyle());
        documentEdit->setCurrentCharFormat(NormalTextStyle());
        // The starting style goes in with no undo step, so the first undo cannot take it away.
        documentEdit->document()->clearUndoRedoStacks();
    }
    fillLists();
    applyCaptions(m_host->store()->language());
    setCodeTexts(); // after the captions: the save button's tip names its caption
    // Set before connectControls, so this is not a change.
    nameEdit->setText(QString::fromLatin1(kDefaultName));
    connectControls();
    refreshCharControls();
    refreshBlockControls();
    m_loading = false;
}

void RichProgramWindow::buildControls()
{
    // Sets a widget's object name and returns the widget, so each control is created, named and
    // stored in a single expression.
    auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The format bar on top, the document below it taking the room that is left, then the settings
    // and buttons in as many columns as the window's width allows: at the main window's first size
    // everything shows without scrolling; a window too small for it scrolls rather than cutting
    // controls off.
    auto* scroll = m_scroll = named(new QScrollArea(this), "settingsScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* page = new QWidget(scroll);
    auto* column = new QVBoxLayout(page);

    buildFormatBar(page, column);

    documentEdit = named(new DocumentEdit(page), "rve");
    // Four lines at the least.
    const int fourLines =
        4 * documentEdit->fontMetrics().lineSpacing() + 2 * qRound(documentEdit->document()->documentMargin()) + 2 * documentEdit->frameWidth();
    // The larger of four lines and the box's own minimum hint becomes the minimum, which
    // DocumentEdit::sizeHint then reports as its height. With a line spacing of 16, a document
    // margin of 4 and a frame of 1, that comes to 64 + 8 + 2 = 74 pixels.
    documentEdit->setMinimumHeight(std::max(fourLines, documentEdit->minimumSizeHint().height()));
    QPalette pal = documentEdit->palette();
    // The box is black and its text takes colour 0, the same index the colour list starts on.
    pal.setColor(QPalette::Base, Qt::black);
    pal.setColor(QPalette::Text, RichTextColour(0));
    documentEdit->setPalette(pal);
    // The custom menu is documentMenu, which connectControls shows at the click point.
    documentEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    // Stretch 1 goes to the document only, so it takes all the height left over.
    column->addWidget(documentEdit, 1);

    auto* settings = m_settings = new PairGridLayout;
    column->addLayout(settings);
    auto label = [&](const char* name, const char* text) { return SettingLabel(page, name, text); };
    auto spin = [&](const char* name, int low, int high, int value) {
        return SettingSpin(page, name, low, high, value);
    };
    // Narrow enough for three pairs side by side in the window's first size.
    auto combo = [&](const char* name) { return SettingList(page, name, 8); };

    entryEffectList = combo("mode2");
    settings->addPair(label("RzLabel5", "显示方式"), entryEffectList);
    exitEffectList = combo("lmode2");
    settings->addPair(label("RzLabel6", "清屏方式"), exitEffectList);
    borderList = combo("sborder");
    settings->addPair(label("RzLabel7", "边框效果"), borderList);
    verticalAlignList = combo("hval");
    settings->addPair(label("RzLabel9", "上下"), verticalAlignList);
    speedSpin = spin("sp2", 1, 255, 5);
    settings->addPair(label("RzLabel2", "速度"), speedSpin);
    lastPageStaySpin = spin("cpb1", 0, 255, 5);
    settings->addPair(label("RzLabel3", "停留"), lastPageStaySpin);
    repeatSpin = spin("rpt", 1, 255, 1);
    settings->addPair(label("RzLabel4", "重复"), repeatSpin);
    // The threshold runs from 10 to 250 and starts at 30. Preview passes it to the host's preview
    // along with the pages.
    thresholdSpin = spin("valarea", 10, 250, 30);
    settings->addPair(label("RzLabel10", "域值"), thresholdSpin);
    // A margin may go down to kMinMargin. applyMargins and InsertPictureFile count a negative
    // margin as 0, while values() stores it as set.
    leftMarginSpin = spin("lmarg", kMinMargin, 1000, 0);
    settings->addPair(label("RzLabel11", "左边距"), leftMarginSpin);
    rightMarginSpin = spin("rmarg", kMinMargin, 1000, 0);
    settings->addPair(label("RzLabel12", "右边距"), rightMarginSpin);
    topMarginSpin = spin("pmarg", kMinMargin, 1000, 0);
    settings->addPair(label("RzLabel13", "上边距"), topMarginSpin);
    bottomMarginSpin = spin("bmarg", kMinMargin, 1000, 0);
    settings->addPair(label("RzLabel14", "下边距"), bottomMarginSpin);
    // The program's slot number: 0 for a new program until Save, LoadProgram or showNumber sets
    // it.
    numberLabel = named(new QLabel(QStringLiteral("0"), page), "itno");
    settings->addPair(label("RzLabel1", "编号"), numberLabel);

    // Kept for the stored row, not offered: the card plays every page the same way, and single-line
    // processing follows the entry effect.
    stayModeList = combo("stmode2");
    stayModeList->hide();
    pageStaySpin = spin("pstop", 1, 255, 1);
    pageStaySpin->hide();
    // Hidden, yet connectControls still checks it from the entry effect, and values() stores its
    // state.
    singleLineCheck = named(new QCheckBox(QStringLiteral("单行处理"), page), "singleline");
    singleLineCheck->hide();
    // Hidden: the name is set only by the constructor and LoadProgram.
    nameEdit = named(new QLineEdit(page), "RzEdit1");
    nameEdit->hide();
    cardNameLabel = named(new QLabel(page), "ncard");
    cardNameLabel->hide();

    auto* buttons = m_buttons = new PairGridLayout;
    // Four buttons to a row, the same count sizeHint gives widthFor for this grid.
    buttons->setPreferredColumns(4);
    column->addLayout(buttons);
    auto button = [&](const char* name, const char* text) {
        auto* b = named(new QPushButton(QString::fromUtf8(text), page), name);
        buttons->addPair(b);
        return b;
    };
    pictureButton = button("RzBitBtn11", "图片");
    tableButton = button("RzBitBtn12", "表格");
    loadButton = button("RzBitBtn3", "加载");
    saveFileButton = button("RzBitBtn5", "保存RTF");
    saveButton = button("RzBitBtn10", "保存");
    previewButton = button("RzButton1", "预览");
    sendButton = button("RzBitBtn14", "发送");
    // Hidden and without a caption here. setCodeTexts gives it its text, and clicking it shows the
    // rich.borderNote text.
    informationButton = named(new QPushButton(QString(), page), "RzBitBtn7");
    informationButton->hide();

    // Actions belong to the window. The keys default to none, so only the edit actions carry
    // shortcuts.
    auto action = [this](const char* name, const char* text, const QKeySequence& keys = {}) {
        auto* a = new QAction(QString::fromUtf8(text), this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(keys);
        return a;
    };
    copyAction = action("N1", "复制", QKeySequence::Copy);
    pasteAction = action("N2", "粘贴", QKeySequence::Paste);
    cutAction = action("N3", "剪切", QKeySequence::Cut);
    // Undo and redo are fixed to Ctrl+Z and Ctrl+Y, while copy, paste and cut use the platform's
    // standard keys.
    undoAction = action("N5", "撤消", QKeySequence(Qt::CTRL | Qt::Key_Z));
    redoAction = action("N6", "重做", QKeySequence(Qt::CTRL | Qt::Key_Y));
    insertPictureAction = action("N8", "插入图片...");
    addSeparatorAction = action("N9", "添加分隔线");
    insertTableAction = action("N11", "插入表格...");
    // The dialog is created on first use and reused for every insertion after that.
    connect(insertTableAction, &QAction::triggered, this, [this] {
        if (!tableDialog)
            tableDialog = new InsertTableDialog(this);
        RunInsertTable(this, documentEdit, tableDialog, m_language);
    });

    auto* pictureMenu = new QMenu(this);
    // The document's context menu holds the same actions, so either place triggers the same
    // command.
    pictureMenu->addActions({insertPictureAction, addSeparatorAction});
    pictureButton->setMenu(pictureMenu);
    auto* tableMenu = new QMenu(this);
    tableMenu->addAction(insertTableAction);
    buildTableMenu(tableMenu);
    tableButton->setMenu(tableMenu);
    // After a command from these menus (and the dialog it may open) the operator types on: the
    // keyboard goes back to the document, not to the button that showed the menu.
    for (QMenu* menu : {pictureMenu, tableMenu})
        connect(menu, &QMenu::triggered, this, [this] { QTimer::singleShot(0, documentEdit, [this] { documentEdit->setFocus(); }); });
    // The document's right-click menu: edit actions, then undo and redo, then the insert actions
    // it shares with the buttons' menus.
    documentMenu = new QMenu(this);
    documentMenu->setObjectName(QStringLiteral("PopupMenu1"));
    documentMenu->addActions({copyAction, pasteAction, cutAction});
    documentMenu->addSeparator();
    documentMenu->addActions({undoAction, redoAction});
    documentMenu->addSeparator();
    documentMenu->addActions({insertPictureAction, addSeparatorAction, insertTableAction});

    // With widget-resizable set, the area resizes the page to its viewport, and scroll bars show
    // only when the page cannot shrink that far.
    scroll->setWidget(page);
    outer->addWidget(scroll);
}

void RichProgramWindow::buildFormatBar(QWidget* page, QVBoxLayout* column)
{
    auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    // Three pairs to a row, the same count sizeHint gives widthFor for this grid.
    auto* format = m_format = new PairGridLayout;
    format->setPreferredColumns(3);
    column->addLayout(format);

    fontFamilyList = named(new QComboBox(page), "cmbFont");
    // Sized to about ten characters, so a long family name does not widen the whole bar.
    fontFamilyList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    fontFamilyList->setMinimumContentsLength(10);
    // Font family names, as the documents store them: the same in every language, "宋体" included.
    fontFamilyList->setProperty("fontNames", true);
    QStringList families = QFontDatabase::families();
    const QString defaultFamily = QStringLiteral("宋体");
    // 宋体 is moved to the front whether or not it is installed, so index 0 is the default family
    // and the list holds it only once.
    families.removeAll(defaultFamily);
    families.prepend(defaultFamily);
    for (const QString& f : families)
        fontFamilyList->addItem(f, f);
    fontFamilyList->setCurrentIndex(0);
    fontSizeSpin = named(new QSpinBox(page), "RzSpinner8");
    // The point size runs from 1 to 500 and starts at 12. refreshCharControls moves it only when
    // the caret's format sets a size.
    fontSizeSpin->setRange(1, 500);
    fontSizeSpin->setValue(12);
    format->addPair(fontFamilyList, fontSizeSpin);

    // Checkable, auto-raised buttons. The style buttons toggle on their own, and the alignment
    // buttons through the exclusive group below.
    auto tool = [&](const char* name, const QString& text, QWidget* parent) {
        auto* b = named(new QToolButton(parent), name);
        b->setText(text);
        b->setCheckable(true);
        b->setAutoRaise(true);
        return b;
    };
    auto* styles = new QWidget(page);
    auto* styleRow = new QHBoxLayout(styles);
    styleRow->setContentsMargins(0, 0, 0, 0);
    boldButton = tool("btnBold", QStringLiteral("B"), styles);
    QFont f = boldButton->font();
    f.setBold(true);
    boldButton->setFont(f);
    italicButton = tool("btnItalic", QStringLiteral("I"), styles);
    f = italicButton->font();
    f.setItalic(true);
    italicButton->setFont(f);
    underlineButton = tool("btnUnderline", QStringLiteral("U"), styles);
    f = underlineButton->font();
    f.setUnderline(true);
    underlineButton->setFont(f);
    for (QToolButton* b : {boldButton, italicButton, underlineButton})
        styleRow->addWidget(b);

    // Exclusive, so checking one alignment unchecks the rest, and refreshBlockControls only ever
    // checks the one that applies.
    auto* align = new QButtonGroup(this);
    align->setExclusive(true);
    // Our own drawings, never the theme's or the style's arrows: the buttons look the same everywhere.
    const struct
    {
        QToolButton** button;
        const char* name;
        const char* icon;
    } aligns[] = {{&alignLeftButton, "RzToolButton6", "align-left"},
                  {&alignCentreButton, "RzToolButton7", "align-centre"},
                  {&alignRightButton, "RzToolButton8", "align-right"},
                  {&justifyButton, "RzToolButton9", "align-justify"}};
    for (const auto& a : aligns) {
        *a.button = tool(a.name, QString(), styles);
        (*a.button)->setIcon(
            QIcon(QStringLiteral(":/icons/editor/") + QString::fromLatin1(a.icon) + QStringLiteral(".svg")));
        align->addButton(*a.button);
        styleRow->addWidget(*a.button);
    }
    // Justify shows at first, until the constructor's refreshBlockControls checks the caret
    // block's real alignment.
    justifyButton->setChecked(true);
    styleRow->addStretch(1);

    colourList = named(new QComboBox(page), "colorsel");
    format->addPair(named(new QLabel(QStringLiteral("颜色"), page), "RzLabel8"), colourList);
    format->addPair(styles);
    letterSpacingSpin = named(new QSpinBox(page), "CHAR_SPACING");
    // Absolute letter spacing from -100 to 100. A spacing the document gives as a percentage shows
    // as 0.
    letterSpacingSpin->setRange(-100, 100);
    format->addPair(named(new QLabel(QStringLiteral("字间距"), page), "RzLabel15"), letterSpacingSpin);
    lineSpacingList = named(new QComboBox(page), "RzComboBox5");
    for (int spacing : kLineSpacings)
        lineSpacingList->addItem(QStringLiteral("%1%").arg(spacing), spacing);
    // 100% shows at first, the same value refreshBlockControls shows for a block with no
    // proportional height.
    lineSpacingList->setCurrentIndex(lineSpacingList->findData(100));
    format->addPair(named(new QLabel(QStringLiteral("行间距"), page), "RzLabel16"), lineSpacingList);
}

void RichProgramWindow::connectControls()
{
    // Save's result is dropped here. Send and Preview use it to decide whether to go on.
    connect(saveButton, &QPushButton::clicked, this, [this] { Save(); });
    connect(sendButton, &QPushButton::clicked, this, &RichProgramWindow::Send);
    connect(previewButton, &QPushButton::clicked, this, &RichProgramWindow::Preview);
    connect(loadButton, &QPushButton::clicked, this, [this] {
        const QString path =
            Messages::openFileName(this, UiText("rich.fileTitle", m_language), UiText("rich.openFilter", m_language));
        // An empty path means the dialog was cancelled.
        if (!path.isEmpty())
            LoadDocumentFile(path);
    });
    connect(saveFileButton, &QPushButton::clicked, this, [this] {
        QString path = Messages::saveFileName(this, QString(), UiText("rich.saveFilter", m_language));
        if (path.isEmpty())
            return;
        // A name with no suffix gets .rtf, so "report" is written as report.rtf. A name with any
        // suffix is kept as typed.
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".rtf");
        SaveDocumentFile(path);
    });
    connect(informationButton, &QPushButton::clicked, this,
            [this] { Messages::information(this, UiText("rich.borderNote", m_language)); });
    connect(insertPictureAction, &QAction::triggered, this, [this] {
        // Every format the picture reader knows, as this machine's Qt has it.
        QStringList patterns;
        for (const QByteArray& suffix : QImageReader::supportedImageFormats())
            patterns << QStringLiteral("*.") + QString::fromLatin1(suffix);
        // The patterns go into the text's %1 as one space-separated list, such as "*.png *.jpg".
        const QString filter = UiText("rich.pictureFilter", m_language).arg(patterns.join(u' '));
        const QString path = Messages::openFileName(this, QString(), filter);
        if (!path.isEmpty())
            InsertPictureFile(path);
    });
    connect(addSeparatorAction, &QAction::triggered, this, &RichProgramWindow::InsertSeparator);
    connect(copyAction, &QAction::triggered, documentEdit, &QTextEdit::copy);
    connect(pasteAction, &QAction::triggered, documentEdit, &QTextEdit::paste);
    connect(cutAction, &QAction::triggered, documentEdit, &QTextEdit::cut);
    connect(undoAction, &QAction::triggered, documentEdit, &QTextEdit::undo);
    connect(redoAction, &QAction::triggered, documentEdit, &QTextEdit::redo);
    // The click point comes in viewport coordinates, so it is mapped through the viewport and not
    // through the editor.
    connect(documentEdit, &QTextEdit::customContextMenuRequested, this,
            [this](const QPoint& at) { documentMenu->popup(documentEdit->viewport()->mapToGlobal(at)); });

    // Ctrl+S and Ctrl+Shift+S both save. Each shortcut fires only while focus is in this window or
    // one of its children, so with several editors open only the focused one answers.
    for (const QKeySequence& keys : {kSaveKeys, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { Save(); });
    }
    const std::pair<QKeySequence, QToolButton*> toggles[] = {{QKeySequence(Qt::CTRL | Qt::Key_B), boldButton},
                                                             {QKeySequence(Qt::CTRL | Qt::Key_I), italicButton},
                                                             {QKeySequence(Qt::CTRL | Qt::Key_U), underlineButton}};
    for (const auto& [keys, button] : toggles) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // The key clicks the button, which toggles it and runs the same handler a mouse click
        // would.
        connect(shortcut, &QShortcut::activated, button, &QToolButton::click);
    }

    // The caret's style shows in the controls.
    connect(documentEdit, &QTextEdit::currentCharFormatChanged, this, [this] { refreshCharControls(); });
    connect(documentEdit, &QTextEdit::cursorPositionChanged, this, [this] { refreshBlockControls(); });
    // Every change to the document's contents marks the program, but MarkModified ignores it while
    // m_loading is set.
    connect(documentEdit->document(), &QTextDocument::contentsChanged, this, [this] { MarkModified(); });

    // The controls change the selection.
    connect(boldButton, &QToolButton::clicked, this, [this](bool on) {
        QTextCharFormat c;
        c.setFontWeight(on ? QFont::Bold : QFont::Normal);
        applyChar(c);
    });
    connect(italicButton, &QToolButton::clicked, this, [this](bool on) {
        QTextCharFormat c;
        c.setFontItalic(on);
        applyChar(c);
    });
    connect(underlineButton, &QToolButton::clicked, this, [this](bool on) {
        QTextCharFormat c;
        c.setFontUnderline(on);
        applyChar(c);
    });
    // The guard keeps the family from being written back while refreshCharControls moves the list
    // to the caret's family.
    connect(fontFamilyList, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0 || m_updatingChar)
            return;
        QTextCharFormat c;
        c.setFontFamilies({fontFamilyList->itemData(index).toString()});
        applyChar(c);
    });
    connect(fontSizeSpin, &QSpinBox::valueChanged, this, [this](int size) {
        if (m_updatingChar)
            return;
        QTextCharFormat c;
        c.setFontPointSize(size);
        applyChar(c);
    });
    // Also skipped while loading, so the stored colour index that LoadProgram sets does not
    // recolour the text.
    connect(colourList, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0 || m_updatingChar || m_loading)
            return;
        QTextCharFormat c;
        c.setForeground(RichTextColour(index));
        applyChar(c);
    });
    // Set as absolute spacing, the type refreshCharControls reads back. Unlike the other character
    // controls, this one also marks the program itself.
    connect(letterSpacingSpin, &QSpinBox::valueChanged, this, [this](int spacing) {
        if (m_updatingChar)
            return;
        QTextCharFormat c;
        c.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        c.setFontLetterSpacing(spacing);
        applyChar(c);
        MarkModified();
    });
    const std::pair<QToolButton*, Qt::Alignment> alignments[] = {{alignLeftButton, Qt::AlignLeft},
                                                                 {alignCentreButton, Qt::AlignHCenter},
                                                                 {alignRightButton, Qt::AlignRight},
                                                                 {justifyButton, Qt::AlignJustify}};
    // Copied into the capture by name: older clang front ends (clang-rename among them) cannot
    // capture a structured binding.
    for (const auto& [button, alignment] : alignments)
        connect(button, &QToolButton::clicked, this, [this, align = alignment] {
            QTextBlockFormat b;
            b.setAlignment(align);
            applyBlock(b);
        });
    // activated fires only on the operator's choice, not when refreshBlockControls sets the index,
    // so moving the caret never reapplies a spacing.
    connect(lineSpacingList, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || m_updatingBlock)
            return;
        QTextBlockFormat b;
        // Proportional: 150 makes each line one and a half times its normal height.
        b.setLineHeight(lineSpacingList->itemData(index).toInt(), QTextBlockFormat::ProportionalHeight);
        applyBlock(b);
        MarkModified();
    });

    // Program settings.
    auto mark = [this] { MarkModified(); };
    // The remaining program settings only mark the change. They are read from the controls by
    // values() when Save runs.
    for (QComboBox* c : {exitEffectList, borderList, verticalAlignList, stayModeList})
        connect(c, &QComboBox::currentIndexChanged, this, mark);
    for (QSpinBox* s : {lastPageStaySpin, repeatSpin, pageStaySpin, thresholdSpin})
        connect(s, &QSpinBox::valueChanged, this, mark);
    // The speed changes the program without the mark in the caption; it is still saved on close.
    connect(speedSpin, &QSpinBox::valueChanged, this, [this] {
        // Set directly so no mark goes on the caption, yet closeEvent still asks about saving.
        if (!m_loading)
            m_modified = true;
    });
    // Each margin change shows in the view at once through applyMargins, even while loading, and
    // then marks the program.
    for (QSpinBox* s : {leftMarginSpin, rightMarginSpin, topMarginSpin, bottomMarginSpin})
        connect(s, &QSpinBox::valueChanged, this, [this] {
            applyMargins();
            MarkModified();
        });
    connect(entryEffectList, &QComboBox::currentIndexChanged, this, [this] {
        // Skipped while loading: LoadProgram sets the stored single-line state itself, after the
        // entry effect.
        if (m_loading)
            return;
        // Continuous left scrolling shows the document as one line.
        singleLineCheck->setChecked(codeOf(entryEffectList) == 'f');
        // When the check changes state, its toggled handler below has already restyled the
        // paragraphs before this marks the program.
        MarkModified();
    });
    connect(singleLineCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        applySingleLine(on);
        MarkModified();
    });
}

QSize RichProgramWindow::sizeHint() const
{
    QWidget* page = m_scroll->widget();
    const QMargins m = page->layout()->contentsMargins();
    const int width =
        std::max({m_format->widthFor(3), m_settings->widthFor(3), m_buttons->widthFor(4)}) + m.left() + m.right();
    // A scroll bar's width to spare: the area decides on its bars at the width it has while they
    // still show, and would otherwise keep them.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // The document as tall as a text box would like to be, as far as the area allows.
    const int roomy = std::max(0, documentEdit->QTextEdit::sizeHint().height() - documentEdit->sizeHint().height());
    // Width plus a scroll bar. The height is what the page needs at that width plus the document's
    // extra: a page needing 400, in a box that would like 190 but hints 74, gives 400 + 116 = 516.
    return QSize(width + bar, page->heightForWidth(width) + roomy);
}

void RichProgramWindow::setCodeTexts()
{
    // The question closeEvent asks, in the window's current language.
    m_savePrompt = UiText("editor.savePrompt", m_language);
    informationButton->setText(UiText("editor.informationButton", m_language));
    // The tip is the caption and the native key text, for example "保存 (Ctrl+S)".
    saveButton->setToolTip(saveButton->text() + QStringLiteral(" (") + kSaveKeys.toString(QKeySequence::NativeText) +
                           u')');
}

void RichProgramWindow::fillLists()
{
    // Filled again in another language, the lists keep their choices; nothing of it is a change.
    QComboBox* all[] = {entryEffectList, exitEffectList, borderList, colourList, verticalAlignList, stayModeList};
    int chosen[std::size(all)];
    QVariant codes[std::size(all)];
    // The blockers live until the function returns, so neither clearing nor refilling nor
    // restoring a choice fires a change handler.
    std::optional<QSignalBlocker> quiet[std::size(all)];
    for (size_t i = 0; i < std::size(all); ++i) {
        chosen[i] = all[i]->currentIndex();
        codes[i] = all[i]->currentData();
        quiet[i].emplace(all[i]);
        all[i]->clear();
    }
    ProjectStore* store = m_host->store();
    for (const EffectRow& e : store->effects(QStringLiteral("显示方式"), m_language)) {
        // Effects the page stream cannot show for a rich-text program.
        if (e.code == u"r" || e.code == u"s" || e.code == u"z" || e.code == u"\\")
            continue;
        // Each entry's data is its effect code. codeOf and selectCode compare only its first
        // character.
        entryEffectList->addItem(e.name, e.code);
    }
    for (const EffectRow& e : store->effects(QStringLiteral("退出方式"), m_language))
        exitEffectList->addItem(e.name, e.code);
    for (const EffectRow& e : store->effects(QStringLiteral("边框"), m_language))
        borderList->addItem(e.name, e.code);
    const char* colours[] = {"editor.red", "editor.green", "editor.yellow"};
    // Three colours, indexed 0 to 2 as RichTextColour takes them. LoadProgram falls back to 0 for
    // a stored colour outside that range.
    for (int i = 0; i < 3; ++i)
        colourList->addItem(swatch(RichTextColour(i)), UiText(colours[i], m_language));
    const char* aligns[] = {"rich.top", "rich.center", "rich.bottom"};
    for (int i = 0; i < 3; ++i)
        verticalAlignList->addItem(UiText(aligns[i], m_language), QString::number(i));
    const char* modes[] = {"rich.fixed", "rich.blink", "rich.inverse"};
    for (int i = 0; i < 3; ++i)
        stayModeList->addItem(UiText(modes[i], m_language), i);

    // The first fill picks the first entry effect, the second exit effect when there are at least
    // two, the first border, the first colour, the middle alignment and the first stay mode.
    if (!m_listsFilled) {
        m_listsFilled = true;
        entryEffectList->setCurrentIndex(entryEffectList->count() > 0 ? 0 : -1);
        exitEffectList->setCurrentIndex(exitEffectList->count() > 1 ? 1 : -1);
        borderList->setCurrentIndex(borderList->count() > 0 ? 0 : -1);
        colourList->setCurrentIndex(0);
        verticalAlignList->setCurrentIndex(1);
        stayModeList->setCurrentIndex(0);
    } else {
        for (size_t i = 0; i < std::size(all); ++i) {
            // The store's effect rows in another language may come in another order, so the effect
            // lists find their choice again by code, and the fixed lists by position. A code
            // missing from the new rows gives -1 and an empty choice.
            const bool byCode = all[i] == entryEffectList || all[i] == exitEffectList || all[i] == borderList;
            all[i]->setCurrentIndex(byCode ? (codes[i].isValid() ? all[i]->findData(codes[i]) : -1) : chosen[i]);
        }
    }
    // The tips name the chosen entries, which the quiet lists did not announce: in the new language.
    for (QComboBox* box : all)
        box->setToolTip(box->currentText());
}

void RichProgramWindow::applyCaptions(int language)
{
    // The store's "RTF" rows in that language. Row n sits at index n - 1, both for the fixed
    // controls and for the menu rows below.
    const QStringList texts = m_host->store()->texts(QStringLiteral("RTF"), language, false);
    ApplyWindowTexts(this, kRichEditorTexts, texts);
    // Table-menu captions are keyed by row in m_tableCaptions. A row the store lacks gives an
    // empty caption, because value() returns an empty string out of range.
    for (auto it = m_tableCaptions.cbegin(); it != m_tableCaptions.cend(); ++it) {
        const QString text = texts.value(it.key() - 1);
        if (auto* menu = qobject_cast<QMenu*>(it.value()))
            menu->setTitle(text);
        else if (auto* a = qobject_cast<QAction*>(it.value()))
            a->setText(text);
    }
}

void RichProgramWindow::buildTableMenu(QMenu* menu)
{
    // The table menu as rows of the "RTF" texts: a submenu's row, then its entries' rows with
    // their command tags (0: an entry that does nothing, as the hidden horizontal alignment's).
    struct Entry
    {
        int row;
        int tag;
    };
    struct Group
    {
        int row; // 0: the entries go straight into the menu
        QList<Entry> entries;
        bool hidden = false;
    };
    // Rows 33 to 62. Row 33 captions the first submenu, and rows 34 to 37 its four commands tagged
    // 1 to 4. Row 53's submenu is hidden, and its three entries run nothing.
    const QList<Group> groups = {
        {33, {{34, 1}, {35, 2}, {36, 3}, {37, 4}}},
        {38, {{39, 5}, {40, 6}}},
        {0, {{41, 7}}},
        {42, {{43, 8}, {44, 9}, {45, 10}}},
        {46, {{47, 11}, {48, 12}}},
        {49, {{50, 13}, {51, 14}, {52, 15}}},
        {53, {{54, 0}, {55, 0}, {56, 0}}, true},
        {57, {{58, 16}, {59, 17}, {60, 18}, {61, 19}}},
        {0, {{62, 20}}},
    };
    // One slot per command. Tag t goes into slot t - 1, so the tags 1 to 20 used here fill slots 0
    // to 19.
    tableCommands.resize(kTableCommandCount);
    menu->addSeparator();
    for (const Group& g : groups) {
        QMenu* into = menu;
        if (g.row) {
            into = menu->addMenu(QString());
            into->setObjectName(QStringLiteral("TableMenu%1").arg(g.row));
            // A hidden submenu still gets its captions from applyCaptions.
            into->menuAction()->setVisible(!g.hidden);
            m_tableCaptions.insert(g.row, into);
        }
        for (const Entry& e : g.entries) {
            QAction* a = into->addAction(QString());
            m_tableCaptions.insert(e.row, a);
            // An entry tagged 0 gets a caption but no name, no command and no slot.
            if (!e.tag)
                continue;
            a->setObjectName(QStringLiteral("N16_%1").arg(e.tag));
            const auto command = static_cast<TableCommand>(e.tag);
            // The language is read when the entry runs, so a later setLanguage is honoured.
            connect(a, &QAction::triggered, this, [this, command] { RunTableCommand(this, documentEdit, command, m_language); });
            tableCommands[e.tag - 1] = a;
        }
    }
}

void RichProgramWindow::setLanguage(int language)
{
    m_language = language;
    // Loading is held over the refill so list changes do not count as edits. The previous value
    // comes back afterwards, so a call made during loading leaves it set.
    const bool wasLoading = std::exchange(m_loading, true);
    setCodeTexts();
    fillLists();
    applyCaptions(language);
    setCodeTexts(); // the save button's tip names its new caption
    m_loading = wasLoading;
}

void RichProgramWindow::applyChar(const QTextCharFormat& change)
{
    // Does nothing while a refresh or a load is moving the controls. Otherwise it merges the
    // change into the selection or into the format at the caret, and gives focus back to the
    // document so typing goes on.
    if (m_updatingChar || m_loading)
        return;
    documentEdit->mergeCurrentCharFormat(change);
    documentEdit->setFocus();
}

void RichProgramWindow::applyBlock(const QTextBlockFormat& change)
{
    // Merges into every paragraph the selection touches, or into the caret's paragraph when
    // nothing is selected.
    if (m_updatingBlock || m_loading)
        return;
    documentEdit->textCursor().mergeBlockFormat(change);
    documentEdit->setFocus();
}

void RichProgramWindow::refreshCharControls()
{
    // The old value is restored rather than cleared, so a refresh nested inside another leaves the
    // outer one guarded.
    const bool was = std::exchange(m_updatingChar, true);
    const QTextCharFormat c = documentEdit->currentCharFormat();
    // A spacing given as a percentage shows as 0, because the spin box holds only absolute
    // spacing.
    letterSpacingSpin->setValue(int(c.fontLetterSpacingType() == QFont::AbsoluteSpacing ? c.fontLetterSpacing() : 0));
    const QStringList families = c.fontFamilies().toStringList();
    // A format that names no family falls back to its font's family. A family that is not in the
    // list gives index -1 and an empty list.
    const QString family = families.isEmpty() ? c.font().family() : families.first();
    fontFamilyList->setCurrentIndex(fontFamilyList->findData(family));
    // A point size of 0 means the format sets none, and the spin box keeps its last value.
    if (c.fontPointSize() > 0)
        fontSizeSpin->setValue(qRound(c.fontPointSize()));
    {
        // The colour list shows the caret's colour; it is not a change of the program.
        const QSignalBlocker quiet(colourList);
        colourList->setCurrentIndex(RichTextColourIndex(c.foreground().color()));
        colourList->setToolTip(colourList->currentText());
    }
    // Any weight from Bold upwards checks the button.
    boldButton->setChecked(c.fontWeight() >= QFont::Bold);
    italicButton->setChecked(c.fontItalic());
    underlineButton->setChecked(c.fontUnderline());
    m_updatingChar = was;
}

void RichProgramWindow::refreshBlockControls()
{
    const bool was = std::exchange(m_updatingBlock, true);
    const QTextBlockFormat b = documentEdit->textCursor().blockFormat();
    // A block with no proportional height shows as 100%. A proportional 133 is not in the list and
    // leaves it empty.
    const int spacing = b.lineHeightType() == QTextBlockFormat::ProportionalHeight ? qRound(b.lineHeight()) : 100;
    lineSpacingList->setCurrentIndex(lineSpacingList->findData(spacing));
    // Only the horizontal bits count. Centre, right and justify are tested in turn, so a block
    // with no alignment set shows the left button.
    const Qt::Alignment a = b.alignment() & Qt::AlignHorizontal_Mask;
    QToolButton* down = a & Qt::AlignHCenter   ? alignCentreButton
                        : a & Qt::AlignRight   ? alignRightButton
                        : a & Qt::AlignJustify ? justifyButton
                                               : alignLeftButton;
    // The exclusive group unchecks whichever button was down before.
    down->setChecked(true);
    m_updatingBlock = was;
}

void RichProgramWindow::applyMargins()
{
    // The view shows the margins the pages will have; negative ones (text pushed over the card's
    // edge) show as none.
    QTextFrame* root = documentEdit->document()->rootFrame();
    QTextFrameFormat f = root->frameFormat();
    // A margin of -3 shows as 0 here, while values() still stores -3.
    f.setLeftMargin(std::max(0, leftMarginSpin->value()));
    f.setRightMargin(std::max(0, rightMarginSpin->value()));
    f.setTopMargin(std::max(0, topMarginSpin->value()));
    f.setBottomMargin(std::max(0, bottomMarginSpin->value()));
    // While m_loading is set, MarkModified ignores any change signal from the frame. The margin
    // handler and LoadDocumentFile mark the program themselves.
    const bool wasLoading = std::exchange(m_loading, true);
    root->setFrameFormat(f);
    m_loading = wasLoading;
}

void RichProgramWindow::applySingleLine(bool on)
{
    // The paragraph style at the caret changes for every paragraph that shares it.
    QTextBlockFormat style = documentEdit->textCursor().blockFormat();
    // The single-line property is cleared on both sides before comparing, so paragraphs already
    // single-line still count as sharing the caret's style.
    style.clearProperty(QTextFormat::BlockNonBreakableLines);
    for (QTextBlock b = documentEdit->document()->begin(); b.isValid(); b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        f.clearProperty(QTextFormat::BlockNonBreakableLines);
        // With two plain paragraphs and one centred, and the caret in a plain one, only the two
        // plain ones change.
        if (f != style)
            continue;
        f.setNonBreakableLines(on);
        QTextCursor(b).setBlockFormat(f);
    }
}

void RichProgramWindow::OpenNew(int cardId, const QString& cardName)
{
    m_loading = true;
    m_programId = -1;
    m_cardId = cardId;
    m_cardName = cardName;
    cardNameLabel->setText(cardName);
    numberLabel->setText(QStringLiteral("0"));
    // The card's size is taken only if the store knows the card; otherwise the size already held
    // stays.
    if (const auto geometry = m_host->store()->cardGeometry(cardId)) {
        CardWidth = geometry->width;
        CardHeight = geometry->height;
    }
    // The caption reads "card->RTF", with no space after the arrow, where Save and LoadProgram put
    // "-> ".
    setCaption(cardName + QStringLiteral("->") + QString::fromLatin1(kDefaultName));
    m_loading = false;
}

void RichProgramWindow::LoadProgram(int programId)
{
    ProjectStore* store = m_host->store();
    const auto row = store->program(programId);
    // An id the store does not know leaves the window as it was.
    if (!row)
        return;
    m_loading = true;
    m_programId = programId;
    m_cardId = row->cardId;
    QString error;
    // Empty stored content keeps the document as it is. Content that fails to load is reported,
    // and the rest of the row still loads.
    if (!row->content.isEmpty() && !LoadDocument(row->content, documentEdit->document(), &error))
        Messages::warning(this, UiText("stream.badDocument", m_language) + error);
    if (const auto card = store->cardById(row->cardId)) {
        m_cardName = card->name;
        cardNameLabel->setText(card->name);
    }
    nameEdit->setText(row->name);
    selectCode(entryEffectList, row->entryEffect);
    selectCode(exitEffectList, row->exitEffect);
    selectCode(borderList, row->border);
    speedSpin->setValue(row->speed);
    // A stored colour or stay mode out of range falls back to index 0. The vertical alignment
    // falls back to 1, the middle.
    colourList->setCurrentIndex(row->color >= 0 && row->color < 3 ? row->color : 0);
    stayModeList->setCurrentIndex(row->stayMode >= 0 && row->stayMode < 3 ? row->stayMode : 0);
    // The page count from the last save, passed on in pageSettings' row until Save counts again.
    m_pages = row->frame;
    m_slot = row->item;
    numberLabel->setText(QString::number(row->item));
    pageStaySpin->setValue(row->pageStay);
    lastPageStaySpin->setValue(row->lastPageStay);
    leftMarginSpin->setValue(row->marginLeft);
    rightMarginSpin->setValue(row->marginRight);
    topMarginSpin->setValue(row->marginTop);
    bottomMarginSpin->setValue(row->marginBottom);
    verticalAlignList->setCurrentIndex(row->valign >= 0 && row->valign < 3 ? row->valign : 1);
    singleLineCheck->setChecked(row->singleLine);
    thresholdSpin->setValue(row->threshold);
    repeatSpin->setValue(row->repeat);
    // Runs again for the document just loaded: a spin box already at the stored value sends no
    // change, so its handler would not have run.
    applyMargins();
    if (const auto geometry = store->cardGeometry(row->cardId)) {
        CardWidth = geometry->width;
        CardHeight = geometry->height;
    }
    // The first undo cannot take back the loaded content.
    documentEdit->document()->clearUndoRedoStacks();
    refreshCharControls();
    refreshBlockControls();
    m_loading = false;
    // Cleared after loading, so the window starts unmodified whatever the steps above did.
    m_modified = false;
    setCaption(m_cardName + QStringLiteral("-> ") + row->name);
}

int RichProgramWindow::codeOf(const QComboBox* box)
{
    // The first character of the entry's code as a number, so "f" gives 102. No entry, or an empty
    // code, gives 0.
    const QString code = box->currentData().toString();
    return code.isEmpty() ? 0 : code.at(0).unicode();
}

void RichProgramWindow::selectCode(QComboBox* box, int code)
{
    // The first entry whose code starts with that character. When none matches, the list shows
    // nothing and codeOf then gives 0 for it.
    int found = -1;
    for (int i = 0; i < box->count(); ++i) {
        const QString c = box->itemData(i).toString();
        if (!c.isEmpty() && c.at(0).unicode() == code) {
            found = i;
            break;
        }
    }
    box->setCurrentIndex(found);
}

RichProgramValues RichProgramWindow::values() const
{
    RichProgramValues v;
    v.name = nameEdit->text();
    // qMax turns a list with nothing chosen into 0 rather than -1.
    v.color = qMax(0, colourList->currentIndex());
    v.entryEffect = codeOf(entryEffectList);
    v.exitEffect = codeOf(exitEffectList);
    v.border = codeOf(borderList);
    v.stayMode = qMax(0, stayModeList->currentIndex());
    v.pageStay = pageStaySpin->value();
    v.speed = speedSpin->value();
    v.lastPageStay = lastPageStaySpin->value();
    v.repeat = repeatSpin->value();
    v.marginLeft = leftMarginSpin->value();
    v.marginRight = rightMarginSpin->value();
    v.marginTop = topMarginSpin->value();
    v.marginBottom = bottomMarginSpin->value();
    v.valign = qMax(0, verticalAlignList->currentIndex());
    v.threshold = thresholdSpin->value();
    v.singleLine = singleLineCheck->isChecked();
    return v;
}

PageSettings RichProgramWindow::pageSettings() const
{
    CardGeometryCode card;
    card.width = CardWidth;
    card.height = CardHeight;
    // Built from the controls as they are now, not from the stored row, so Save counts pages for
    // the unsaved settings. The page count is the one from the last save.
    return PageSettingsFor(RichProgramRow(m_cardId, m_slot, m_pages, values()), card);
}

bool RichProgramWindow::Save()
{
    QString error;
    // A negative count means the document cannot be laid out as pages. The error is shown, and the
    // store is left untouched.
    const int pages = CountPages(*documentEdit->document(), pageSettings(), &error);
    if (pages < 0) {
        Messages::information(this, error);
        return false;
    }
    ProjectStore* store = m_host->store();
    // The card's name is read again, so a card renamed since the window opened shows its new name
    // in the caption.
    if (const auto card = store->cardById(m_cardId))
        m_cardName = card->name;
    RichProgramValues v = values();
    v.content = SaveDocument(*documentEdit->document());
    const RichSaveResult result = SaveRichProgram(*store, m_programId, m_cardId, m_slot, pages, v);
    // Full, BeyondLastSlot and Failed keep the id, the slot and the mark as they were, and return
    // false so Send and Preview stop.
    switch (result.status) {
    case RichSaveResult::Full:
        Messages::information(this, UiText("program.full", m_language));
        return false;
    case RichSaveResult::BeyondLastSlot:
        Messages::information(this, UiText("stream.slotOverLimit", m_language));
        return false;
    case RichSaveResult::Failed:
        Messages::warning(this, result.error);
        return false;
    case RichSaveResult::Saved:
        break;
    }
    m_programId = result.programId;
    m_slot = result.slot;
    m_pages = pages;
    numberLabel->setText(QString::number(m_slot));
    setCaption(m_cardName + QStringLiteral("-> ") + v.name);
    // The host hears of the save only after the id and the slot hold the stored values.
    m_host->programSaved(m_cardId, m_programId);
    clearModified();
    return true;
}

void RichProgramWindow::Send()
{
    if (!Save())
        return;
    m_host->sendProgram(m_programId);
}

void RichProgramWindow::Preview()
{
    if (!Save())
        return;
    // The stored program's pages as the card will show them, so a centred or bottom-aligned
    // program looks in the preview as it will on the sign.
    ProjectStore* store = m_host->store();
    // The row is read back from the store, so the preview shows what was saved.
    const auto row = store->program(m_programId);
    const auto card = ReadCardGeometry(*store, m_cardId);
    if (!row || !card)
        return;
    QTextDocument doc;
    QString error;
    if (!LoadDocument(row->content, &doc, &error)) {
        Messages::warning(this, UiText("stream.badDocument", m_language) + error);
        return;
    }
    const QList<QImage> pages = ProgramPages(doc, *row, *card, &error);
    if (!error.isEmpty()) {
        Messages::information(this, error);
        return;
    }
    const QString entry = entryEffectList->currentData().toString();
    // With no entry effect, '0' is passed. The last page's stay goes one above the spin box, so 5
    // becomes 6.
    m_host->showPreview(pages, entry.isEmpty() ? QChar(u'0') : entry.at(0), speedSpin->value(), lastPageStaySpin->value() + 1, m_cardId,
                        thresholdSpin->value());
}

void RichProgramWindow::MarkModified()
{
    // Does nothing while loading or once already marked, so a burst of edits adds the mark only
    // once.
    if (m_loading || m_modified)
        return;
    m_modified = true;
    // Looked for anywhere in the caption, yet clearModified removes it only from the end.
    if (!windowTitle().contains(QString::fromUtf8(kMark)))
        setCaption(windowTitle() + QString::fromUtf8(kMark));
}

void RichProgramWindow::showNumber(int item)
{
    // Only the slot and its label change; the program is not marked.
    m_slot = item;
    numberLabel->setText(QString::number(item));
}

void RichProgramWindow::programDeleted()
{
    // Cleared first, so closeEvent asks no question and does not save the deleted program.
    m_modified = false;
    // In the main window the frame around the editor is what closes (and deletes it).
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

void RichProgramWindow::clearModified()
{
    m_modified = false;
    QString caption = windowTitle();
    // Only a mark at the very end is removed; the caption is then set again, which emits
    // captionChanged.
    if (caption.endsWith(QString::fromUtf8(kMark)))
        caption.chop(1);
    setCaption(caption);
}

void RichProgramWindow::setCaption(const QString& caption)
{
    setWindowTitle(caption);
    // Every title change emits captionChanged, so anything listening to it follows the title, mark
    // included.
    emit captionChanged(caption);
}

bool RichProgramWindow::LoadDocumentFile(const QString& path)
{
    QByteArray bytes;
    FileProblem problem;
    // A file larger than kMaxTextFileBytes or one that cannot be read is reported, and the
    // document stays as it is.
    if (!ReadUserFile(path, kMaxTextFileBytes, &bytes, &problem)) {
        Messages::warning(this, DescribeFileProblem(problem, m_language));
        return false;
    }
    // Read into a document of its own first: a file that is not ours leaves the open one as it is.
    QTextDocument read;
    QString error;
    if (!LoadDocument(bytes, &read, &error)) {
        Messages::warning(this, UiText("rich.badFile", m_language).arg(QDir::toNativeSeparators(path), error));
        return false;
    }
    // Loaded again into the open document. The first pass showed that these bytes load, so the
    // result is not checked.
    LoadDocument(bytes, documentEdit->document(), &error);
    // The margins view and the controls follow the new content, and the program is then marked.
    applyMargins();
    refreshCharControls();
    refreshBlockControls();
    MarkModified();
    return true;
}

bool RichProgramWindow::SaveDocumentFile(const QString& path)
{
    // Writes the bytes SaveDocument gives, the same encoding Save stores as content. The program
    // itself is neither saved nor unmarked.
    FileProblem problem;
    if (WriteUserFile(path, SaveDocument(*documentEdit->document()), &problem))
        return true;
    Messages::warning(this, DescribeFileProblem(problem, m_language));
    return false;
}

bool RichProgramWindow::InsertPictureFile(const QString& path)
{
    QImage picture;
    FileProblem problem;
    if (!ReadPictureFile(path, &picture, &problem)) {
        Messages::warning(this, DescribeFileProblem(problem, m_language));
        return false;
    }
    // Wider than the page, a picture would be cut at the card's edge: it is shown whole instead.
    const int room = CardWidth - std::max(0, leftMarginSpin->value()) - std::max(0, rightMarginSpin->value());
    // On a 128-pixel card with margins of 4 and -2, the room is 128 - 4 - 0 = 124. A picture 200
    // pixels wide is scaled to 124 and keeps its proportions.
    if (room > 0 && picture.width() > room)
        picture = picture.scaledToWidth(room, Qt::SmoothTransformation);
    // RGB32 has no alpha, so any transparency is dropped.
    picture = picture.convertToFormat(QImage::Format_RGB32);
    // A fresh name for each insertion, so two pictures never share a resource.
    const QString name = QStringLiteral("picture-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    documentEdit->document()->addResource(QTextDocument::ImageResource, QUrl(name), picture);
    QTextImageFormat image;
    image.setName(name);
    // The size is given explicitly, so the picture is laid out at the size it was stored.
    image.setWidth(picture.width());
    image.setHeight(picture.height());
    image.setVerticalAlignment(QTextCharFormat::AlignBaseline);
    documentEdit->textCursor().insertImage(image);
    documentEdit->setFocus();
    return true;
}

void RichProgramWindow::InsertSeparator()
{
    QTextCursor cursor = documentEdit->textCursor();
    // One edit block, so a single undo removes the whole separator.
    cursor.beginEditBlock();
    InsertSeparatorLine(cursor);
    cursor.endEditBlock();
    documentEdit->setTextCursor(cursor);
    documentEdit->setFocus();
}

void RichProgramWindow::closeEvent(QCloseEvent* event)
{
    if (!m_modified) {
        event->accept();
        return;
    }
    // Yes saves and closes, No closes without saving, and anything else, Cancel included, keeps
    // the window open.
    switch (Messages::question(this, m_savePrompt, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                               QMessageBox::Information)) {
    case QMessageBox::Yes:
        Save();
        event->accept();
        break;
    case QMessageBox::No:
        event->accept();
        break;
    default:
        event->ignore();
        break;
    }
}

void RichProgramWindow::showEvent(QShowEvent* event)
{
    // The document takes the keyboard each time the window is shown.
    QWidget::showEvent(event);
    documentEdit->setFocus();
}

} // namespace qv
