/*
 * One window for editing a single text program of a card: a plain-text editor above effect,
 * colour, font and timing controls and a row of buttons, all kept in a scroll area. The
 * constructor builds the controls, fills the lists from the project store and applies the store's
 * captions with m_loading set, so the change signals fired by that setup do not mark the window
 * modified. OpenNew or LoadProgram then ties the window to a card or a stored program. values()
 * gathers the controls into TextProgramValues for Save, and Send and Preview both save first.
 * m_loading and m_modified together decide when the caption gets the modified mark, and closeEvent
 * asks about saving only while m_modified is set.
 */
#include "texteditor.h"

#include "app/messages.h"
#include "app/messagetexts.h"
#include "app/pairgrid.h"
#include "app/projectstore.h"
#include "app/texts.h"
#include "editors/documentformat.h"
#include "editors/editorhost.h"
#include "editors/textprogram.h"
#include "encode/programstream.h"
#include "encode/textscreens.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QStringDecoder>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextStream>
#include <QVBoxLayout>

namespace qv {

namespace {

// Appended to the caption by MarkModified and removed by clearModified; clearModified chops
// exactly one character, which matches because the mark is a single UTF-16 unit.
const char* const kMark = "※";

// Text colours in the order of the colour list: colorsel index 0..2 picks one here, and index 0 is
// also the editor's starting text colour.
const QColor kColours[] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(255, 255, 0)};

// Shared by the save shortcut and the save button's tooltip, so both name the same keys.
const QKeySequence kSaveKeys(Qt::CTRL | Qt::Key_S);

// Order of the "文本" texts: one row per control.
const char* const kCaptionTargets[] = {"RzLabel14", "RzLabel12",  "RzLabel10",  "RzLabel36", "RzLabel11",
                                       "RzLabel2",  "RzLabel25",  "RzLabel1",   "RzLabel13", "RzBitBtn8",
                                       "RzBitBtn9", "RzBitBtn10", "RzBitBtn14", "RzBitBtn1"};

// A solid 16 by 12 pixel icon shown beside each entry of the colour list.
QIcon swatch(const QColor& colour)
{
    QPixmap pm(16, 12);
    pm.fill(colour);
    return QIcon(pm);
}

// Lines of at most `width` characters, as the text-file save writes them.
QStringList wrapped(const QString& paragraph, int width)
{
    QStringList lines;
    // An empty paragraph still gives one empty line, so blank lines survive the save; a
    // 170-character paragraph at width 80 gives lines of 80, 80 and 10 characters.
    if (paragraph.isEmpty())
        lines.append(QString());
    for (qsizetype at = 0; at < paragraph.size(); at += width)
        lines.append(paragraph.mid(at, width));
    return lines;
}

} // namespace

// m_loading is set only after buildControls has connected the change signals, so that filling the
// lists, applying captions and setting the name (which fire those signals) do not mark a fresh
// window modified.
TMDIChild::TMDIChild(EditorHost* host, int language, QWidget* parent)
    : QWidget(parent), m_host(host), m_language(language)
{
    setObjectName(QStringLiteral("TMDIChild"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The save prompt is fixed in the window's language when the window is built.
    m_savePrompt = Tr3(language, "是否保存节目?", "是否保存節目?", "Save File?");
    buildControls();
    m_loading = true;
    fillLists();
    applyCaptions();
    // The save button names the key that saves from anywhere in the window.
    RzBitBtn10->setToolTip(RzBitBtn10->text() + QStringLiteral(" (") + kSaveKeys.toString(QKeySequence::NativeText) +
                           u')');
    // RzEdit1 is hidden but carries the program name; values() stores it and LoadProgram replaces
    // it.
    RzEdit1->setText(m_host->textProgramWord());
    m_loading = false;
}

void TMDIChild::buildControls()
{
    // Returns the widget so that each control can be created, named and assigned in one
    // expression; the names matter because applyCaptions finds controls by them.
    auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    // The text on top, the settings and buttons below it in as many columns as the window's width
    // allows; a window too small for all of it scrolls rather than cutting controls off.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = m_scroll = named(new QScrollArea(this), "settingsScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* page = new QWidget(scroll);
    auto* column = new QVBoxLayout(page);

    rve = named(new QTextEdit(page), "rve");
    rve->setAcceptRichText(false);
    rve->setMinimumHeight(4 * rve->fontMetrics().height());
    QPalette pal = rve->palette();
    // Black base with the first colour of kColours, which matches the colour list's default entry.
    pal.setColor(QPalette::Base, Qt::black);
    pal.setColor(QPalette::Text, kColours[0]);
    rve->setPalette(pal);
    column->addWidget(rve, 1);

    // Kept as a member because sizeHint asks it for its width at two columns.
    auto* settings = m_settings = new PairGridLayout;
    column->addLayout(settings);
    auto label = [&](const char* name, const char* text) {
        return named(new QLabel(QString::fromUtf8(text), page), name);
    };
    auto spin = [&](const char* name, int low, int high, int value) {
        auto* s = named(new QSpinBox(page), name);
        s->setRange(low, high);
        s->setValue(value);
        return s;
    };
    auto combo = [&](const char* name) {
        auto* c = named(new QComboBox(page), name);
        // The longest effect names would make every column too wide for two side by side; the
        // list shows them whole, and so does the tooltip of the chosen one.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // At least 14 characters of the current entry stay visible whatever the longest entry is.
        c->setMinimumContentsLength(14);
        connect(c, &QComboBox::currentIndexChanged, c, [c] { c->setToolTip(c->currentText()); });
        return c;
    };

    // The effects first, then how the text looks, then its timing; the slot last.
    mode2 = combo("mode2");
    settings->addPair(label("RzLabel36", "显示方式"), mode2);
    lmode2 = combo("lmode2");
    settings->addPair(label("RzLabel11", "退出方式"), lmode2);
    around = combo("around");
    settings->addPair(label("RzLabel2", "边框装饰"), around);
    colorsel = combo("colorsel");
    settings->addPair(label("RzLabel25", "颜色"), colorsel);
    ftsel = combo("ftsel");
    settings->addPair(label("RzLabel1", "字体"), ftsel);
    sp2 = spin("sp2", 1, 255, 5);
    settings->addPair(label("RzLabel12", "速度"), sp2);
    cpb1 = spin("cpb1", 0, 255, 5);
    settings->addPair(label("RzLabel10", "停留"), cpb1);
    rpt = spin("rpt", 1, 255, 1);
    settings->addPair(label("RzLabel13", "重复"), rpt);
    itno = named(new QLabel(QStringLiteral("0"), page), "itno");
    settings->addPair(label("RzLabel14", "编号"), itno);

    // These controls stay hidden but still hold values: values() reads them and LoadProgram sets
    // them, so they cannot simply be removed.
    s2side = combo("s2side");
    s2side->hide();
    pstop = spin("pstop", 1, 255, 1);
    pstop->hide();
    RzEdit1 = named(new QLineEdit(page), "RzEdit1");
    RzEdit1->hide();
    ncard = named(new QLabel(page), "ncard");
    ncard->hide();

    auto* buttons = m_buttons = new PairGridLayout;
    // sizeHint asks for the width at five columns, so all five buttons fit in one row.
    buttons->setPreferredColumns(5);
    column->addLayout(buttons);
    auto button = [&](const char* name, const char* text) {
        auto* b = named(new QPushButton(QString::fromUtf8(text), page), name);
        buttons->addPair(b);
        return b;
    };
    RzBitBtn8 = button("RzBitBtn8", "加载");
    RzBitBtn9 = button("RzBitBtn9", "另存为");
    RzBitBtn10 = button("RzBitBtn10", "保存");
    RzBitBtn14 = button("RzBitBtn14", "发送");
    RzBitBtn1 = button("RzBitBtn1", "预览");
    RzBitBtn3 = named(new QPushButton(QStringLiteral("Information"), page), "RzBitBtn3");
    RzBitBtn3->hide();

    scroll->setWidget(page);
    outer->addWidget(scroll);

    connect(RzBitBtn10, &QPushButton::clicked, this, [this] { Save(); });
    connect(RzBitBtn14, &QPushButton::clicked, this, &TMDIChild::Send);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TMDIChild::Preview);
    connect(RzBitBtn8, &QPushButton::clicked, this, [this] {
        // An empty path means the dialog was cancelled, and the editor is left as it was.
        const QString path = Messages::openFileName(this, QString(), QStringLiteral("txt文件(*.txt)"));
        if (!path.isEmpty())
            LoadTextFile(path);
    });
    connect(RzBitBtn9, &QPushButton::clicked, this, [this] {
        QString path = Messages::saveFileName(this, QString(), QStringLiteral("TXT文件(*.txt)"));
        if (path.isEmpty())
            return;
        // The suffix is added only when none was typed: "notes" becomes "notes.txt", while
        // "notes.log" is kept as typed.
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".txt");
        if (!SaveTextFile(path))
            Messages::warning(this, Tr3(m_language, "无法写入文件", "無法寫入檔案", "The file could not be written") +
                                        QStringLiteral(": ") + path);
    });
    connect(RzBitBtn3, &QPushButton::clicked, this, [this] {
        Messages::information(
            this, QStringLiteral("上连移时如果设置停留时间为0,\n则最后一幕会很快闪过,此时请在文本最后面多加\n"
                                 "几个空格,生成一幕黑色的屏,可将前幕推走"));
    });

    // Ctrl+S saves; with Shift too (only Ctrl and S count).
    for (const QKeySequence& keys : {kSaveKeys, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}) {
        auto* shortcut = new QShortcut(keys, this);
        // Active only while focus is in this window or its children, so several editor windows do
        // not fight over the same keys.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { Save(); });
    }

    auto mark = [this] { MarkModified(); };
    // This also fires while reformat and the load paths change the text; m_loading keeps those
    // changes from marking the window modified.
    connect(rve->document(), &QTextDocument::contentsChanged, this, mark);
    for (QComboBox* c : {mode2, lmode2, around, s2side})
        connect(c, &QComboBox::currentIndexChanged, this, mark);
    // The speed marks the program modified like every other setting: a changed speed is otherwise
    // lost when the window is closed.
    for (QSpinBox* s : {sp2, cpb1, rpt, pstop})
        connect(s, &QSpinBox::valueChanged, this, mark);
    // The colour and font lists both mark and reformat; reformat sets m_loading itself, so its own
    // text changes never add a second mark.
    connect(colorsel, &QComboBox::currentIndexChanged, this, [this] {
        MarkModified();
        reformat();
    });
    connect(ftsel, &QComboBox::currentIndexChanged, this, [this] {
        reformat();
        MarkModified();
    });
}

// Wide enough for the settings in two columns and the buttons in five, plus the page margins; the
// height is what the page needs at that width.
QSize TMDIChild::sizeHint() const
{
    QWidget* page = m_scroll->widget();
    const QMargins m = page->layout()->contentsMargins();
    const int width = std::max(m_settings->widthFor(2), m_buttons->widthFor(5)) + m.left() + m.right();
    // A scroll bar's width to spare: the area decides on its bars at the width it has while they
    // still show, and would otherwise keep them.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return QSize(width + bar, page->heightForWidth(width));
}

void TMDIChild::fillLists()
{
    ProjectStore* store = m_host->store();
    const QString categories[] = {QStringLiteral("显示方式"), QStringLiteral("退出方式"), QStringLiteral("边框")};
    QComboBox* lists[] = {mode2, lmode2, around};
    for (int i = 0; i < 3; ++i) {
        lists[i]->clear();
        for (const EffectRow& e : store->effects(categories[i], m_language)) {
            // The exit list leaves out the entry whose code is a single backslash.
            if (i == 1 && e.code == u"\\")
                continue;
            lists[i]->addItem(e.name, e.code);
        }
    }
    mode2->setCurrentIndex(mode2->count() > 0 ? 0 : -1);
    // The exit list starts on its second entry, or on none when it has fewer than two.
    lmode2->setCurrentIndex(lmode2->count() > 1 ? 1 : -1);
    around->setCurrentIndex(around->count() > 0 ? 0 : -1);

    const char* sides[][3] = {{"无", "無", "None"},
                              {"旋转星星", "旋轉星星", "Rotating stars"},
                              {"烟花", "煙花", "Fireworks"},
                              {"下雪", "下雪", "Snow"},
                              {"下雨", "下雨", "Rain"}};
    // Item data is "0".."4"; codeOf keeps only the first character's code, so choosing "Fireworks"
    // stores the code of '2', which is 50.
    for (int i = 0; i < 5; ++i)
        s2side->addItem(Tr3(m_language, sides[i][0], sides[i][1], sides[i][2]), QString::number(i));
    s2side->setCurrentIndex(0);

    const char* colours[][3] = {{"红", "紅", "Red"}, {"绿", "綠", "Green"}, {"黄", "黃", "Yellow"}};
    for (int i = 0; i < 3; ++i)
        colorsel->addItem(swatch(kColours[i]), Tr3(m_language, colours[i][0], colours[i][1], colours[i][2]));
    colorsel->setCurrentIndex(0);
    // reformat checks this data: '1' selects the larger point size and anything else the smaller
    // one.
    ftsel->addItem(Tr3(m_language, "宋体16点", "簡體16點", "Font16"), QStringLiteral("0"));
    ftsel->addItem(Tr3(m_language, "宋体32点", "簡體32點", "Font32"), QStringLiteral("1"));
    ftsel->setCurrentIndex(0);
}

void TMDIChild::applyCaptions()
{
    // Texts come from the store's own language setting rather than m_language. They are applied in
    // the order of kCaptionTargets: extra texts are ignored, and targets without a text keep their
    // built-in captions.
    const QStringList texts = m_host->store()->texts(QStringLiteral("文本"), m_host->store()->language(), false);
    for (qsizetype i = 0; i < texts.size() && i < qsizetype(std::size(kCaptionTargets)); ++i) {
        QWidget* w = findChild<QWidget*>(QString::fromLatin1(kCaptionTargets[i]));
        if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(texts[i]);
        else if (auto* b = qobject_cast<QPushButton*>(w))
            b->setText(texts[i]);
    }
}

void TMDIChild::reformat()
{
    // No selection (-1) is clamped to 0, so the text is drawn red.
    const int index = qBound(0, colorsel->currentIndex(), 2);
    const int code = codeOf(ftsel) == '1' ? 1 : 0;
    QTextCharFormat format;
    format.setFontFamilies({QStringLiteral("Arial")});
    // Point size 10 for font code '0' and 20 for '1'.
    format.setFontPointSize(code * 10 + 10);
    format.setForeground(kColours[index]);
    // Keeps m_loading true while the whole document is reformatted, then restores the earlier
    // value, so a call made during a load leaves the window still loading.
    const bool wasLoading = std::exchange(m_loading, true);
    QTextCursor all(rve->document());
    all.select(QTextCursor::Document);
    all.mergeCharFormat(format);
    // Text typed afterwards takes the same format as the existing text.
    rve->mergeCurrentCharFormat(format);
    m_loading = wasLoading;
}

// Program id -1 marks a program that is not stored yet: Save passes it to SaveTextProgram, and
// Preview refuses to run until it has been saved. Without stored geometry, CardWidth and
// CardHeight keep their earlier values.
void TMDIChild::OpenNew(int cardId, const QString& cardName)
{
    m_loading = true;
    m_programId = -1;
    m_cardId = cardId;
    m_cardName = cardName;
    ncard->setText(cardName);
    itno->setText(QStringLiteral("0"));
    if (const auto geometry = m_host->store()->cardGeometry(cardId)) {
        CardWidth = geometry->width;
        CardHeight = geometry->height;
    }
    reformat();
    m_loading = false;
}

void TMDIChild::LoadProgram(int programId)
{
    ProjectStore* store = m_host->store();
    const auto row = store->program(programId);
    // An unknown id leaves the window as it was.
    if (!row)
        return;
    m_loading = true;
    m_programId = programId;
    m_cardId = row->card;
    m_slot = row->item;
    itno->setText(QString::number(row->item));
    if (const auto card = store->cardById(row->card)) {
        m_cardName = card->card;
        ncard->setText(card->card);
    }
    // A stored colour outside 0..2 leaves no selection; reformat then draws red and values()
    // stores 0.
    colorsel->setCurrentIndex(row->color >= 0 && row->color < 3 ? row->color : -1);
    selectCode(mode2, row->dmode);
    selectCode(lmode2, row->fmode);
    selectCode(around, row->border);
    selectCode(s2side, row->sides);
    selectCode(ftsel, row->font);
    sp2->setValue(row->speed);
    pstop->setValue(row->pagestop);
    cpb1->setValue(row->laststop);
    rpt->setValue(row->repeat);
    RzEdit1->setText(row->name);
    QString error;
    // Empty stored content is not loaded at all; when loading fails, the error is shown and the
    // rest of the program is still applied.
    if (!row->content.isEmpty() && !LoadDocument(row->content, rve->document(), &error))
        Messages::warning(this, error);
    reformat();
    if (const auto geometry = store->cardGeometry(row->card)) {
        CardWidth = geometry->width;
        CardHeight = geometry->height;
    }
    m_loading = false;
    // The flag is cleared after m_loading drops, and the caption below is written without the
    // mark.
    m_modified = false;
    setCaption(m_cardName + QStringLiteral("-> ") + row->name);
}

// The first UTF-16 unit of the current item's data: no selection or empty data gives 0, and data
// "12" gives 49, the code of '1'.
int TMDIChild::codeOf(const QComboBox* box)
{
    const QString code = box->currentData().toString();
    return code.isEmpty() ? 0 : code.at(0).unicode();
}

// Selects the first item whose data begins with `code`; when nothing matches, the index becomes -1
// and the box shows no choice.
void TMDIChild::selectCode(QComboBox* box, int code)
{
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

TextProgramValues TMDIChild::values() const
{
    TextProgramValues v;
    v.name = RzEdit1->text();
    // No colour chosen is stored as 0.
    v.color = qMax(0, colorsel->currentIndex());
    v.dmode = codeOf(mode2);
    v.fmode = codeOf(lmode2);
    v.border = codeOf(around);
    v.sides = codeOf(s2side);
    v.font = codeOf(ftsel);
    v.speed = sp2->value();
    v.laststop = cpb1->value();
    v.repeat = rpt->value();
    v.pagestop = pstop->value();
    v.content = SaveDocument(*rve->document());
    return v;
}

bool TMDIChild::Save()
{
    // An empty program reaches the card as a blank page; nothing is stored and the window keeps
    // everything as it is, so the operator can type the text and save again.
    if (IsBlankCardText(PlainTextForCard(*rve->document()))) {
        Messages::information(this, Tr3(m_language, "节目没有文字，未保存。\n只有空格或空行的节目在屏上是一页空白。",
                                        "節目沒有文字，未儲存。\n只有空格或空行的節目在屏上是一頁空白。",
                                        "The program has no text and was not saved.\n"
                                        "A program of only spaces or empty lines shows as a blank page."));
        rve->setFocus();
        return false;
    }
    ProjectStore* store = m_host->store();
    // Refreshes the card name used in the caption from the store before saving.
    if (const auto card = store->cardById(m_cardId))
        m_cardName = card->card;
    const TextProgramValues v = values();
    const TextSaveResult result = SaveTextProgram(*store, m_programId, m_cardId, m_slot, v);
    // On a full card or a failed save, the id, the slot and the modified mark all stay as they
    // were.
    if (result.status == TextSaveResult::Full) {
        Messages::information(this, ProgramFullText(m_language));
        return false;
    }
    if (result.status == TextSaveResult::Failed) {
        Messages::warning(this, result.error);
        return false;
    }
    // A new program (id -1) becomes the stored one here, so later saves update it rather than
    // adding another.
    m_programId = result.programId;
    m_slot = result.slot;
    itno->setText(QString::number(m_slot));
    setCaption(m_cardName + QStringLiteral("-> ") + v.name);
    // The host hears about the save before the modified mark is cleared.
    m_host->programSaved(m_cardId, m_programId);
    clearModified();
    return true;
}

void TMDIChild::Send()
{
    // A refused save sends nothing.
    if (!Save())
        return;
    // The card draws text in its own code page; say which characters it will show as '?'.
    QString missing;
    // Only the list of characters the card lacks is used; the encoded bytes are discarded.
    EncodeCardText(PlainTextForCard(*rve->document()), &missing);
    if (!missing.isEmpty()) {
        const QString text = Tr3(m_language, "控制卡字库中没有以下字符，将显示为“?”：\n%1\n仍然发送吗？",
                                 "控制卡字庫中沒有以下字元，將顯示為“?”：\n%1\n仍然傳送嗎？",
                                 "The card has no glyphs for these characters; they will show as “?”:\n%1\n"
                                 "Send anyway?")
                                 .arg(missing);
        // Any answer other than Ok cancels the send.
        if (Messages::question(this, text) != QMessageBox::Ok)
            return;
    }
    m_host->sendProgram(m_programId);
}

void TMDIChild::Preview()
{
    // A program that was never stored cannot be previewed; a stored one is saved again so the
    // preview matches the current edits.
    if (m_programId == -1) {
        Messages::information(this, QStringLiteral("请先保存数据!"));
        return;
    }
    if (!Save())
        return;
    // The stored program, drawn from the bytes its block carries in the card's own character cells:
    // the preview shows the screens the sign will show, and each stays the program's stay time.
    ProjectStore* store = m_host->store();
    const auto row = store->program(m_programId);
    const auto card = ReadCardGeometry(*store, m_cardId);
    if (!row || !card)
        return;
    QString error;
    const QList<QImage> pages = RenderTextProgram(*row, *card, &error);
    // No pages and no error means nothing to show; an error is wrapped as a BadDocument stream
    // error so it reads like other stream messages.
    if (pages.isEmpty()) {
        if (error.isEmpty())
            return; // a card without a size shows nothing
        StreamResult unreadable;
        unreadable.error = StreamResult::BadDocument;
        unreadable.detail = error;
        Messages::warning(this, DescribeStreamError(unreadable, m_language));
        return;
    }
    const QString entry = mode2->currentData().toString();
    // The entry effect is the first character of mode2's code, or '0' when there is none; speed
    // and stay time come from their spin boxes.
    m_host->showPreview(pages, entry.isEmpty() ? QChar(u'0') : entry.at(0), sp2->value(), cpb1->value(), m_cardId, 0);
}

void TMDIChild::MarkModified()
{
    // Adds the mark only once: a second change finds m_modified already set.
    if (m_loading || m_modified)
        return;
    m_modified = true;
    setCaption(windowTitle() + QString::fromUtf8(kMark));
}

// Removes the mark only when the caption ends with it.
void TMDIChild::clearModified()
{
    m_modified = false;
    QString caption = windowTitle();
    if (caption.endsWith(QString::fromUtf8(kMark)))
        caption.chop(1);
    setCaption(caption);
}

// Every caption change goes through here, so listeners to captionChanged always see the window
// title.
void TMDIChild::setCaption(const QString& caption)
{
    setWindowTitle(caption);
    emit captionChanged(caption);
}

bool TMDIChild::LoadTextFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Messages::warning(this, f.errorString() + QStringLiteral(": ") + path);
        return false;
    }
    const QByteArray bytes = f.readAll();
    // Text files come from Chinese Windows machines as often as from anywhere else.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError()) {
        QStringDecoder gbk("GBK");
        text = gbk.isValid() ? gbk(bytes) : QString::fromLocal8Bit(bytes);
    }
    rve->clear();
    rve->setPlainText(text);
    reformat();
    // m_loading is false here, so a loaded file always marks the program modified.
    MarkModified();
    return true;
}

bool TMDIChild::SaveTextFile(const QString& path)
{
    // QSaveFile writes to a temporary file and replaces `path` only when commit succeeds, so a
    // failed write leaves any existing file untouched.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&f);
    // Each paragraph is split into lines of at most 80 characters; Text mode writes the platform's
    // line endings.
    for (QTextBlock b = rve->document()->begin(); b.isValid(); b = b.next())
        for (const QString& line : wrapped(b.text(), 80))
            out << line << '\n';
    out.flush();
    return f.commit();
}

void TMDIChild::closeEvent(QCloseEvent* event)
{
    // An unmodified window closes without asking.
    if (!m_modified) {
        event->accept();
        return;
    }
    switch (Messages::question(this, m_savePrompt, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                               QMessageBox::Information)) {
    case QMessageBox::Yes:
        Save(); // a full card or an empty text refuses the save, and the window still closes
        event->accept();
        break;
    case QMessageBox::No:
        event->accept();
        break;
    // Cancel, or closing the dialog, keeps the window open.
    default:
        event->ignore();
        break;
    }
}

void TMDIChild::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The text gets the focus each time the window is shown.
    rve->setFocus();
}

} // namespace qv
