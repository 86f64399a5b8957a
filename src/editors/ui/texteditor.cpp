#include "texteditor.h"

#include "editors/documentformat.h"
#include "editors/textprogram.h"
#include "editors/ui/editorhost.h"
#include "editors/ui/editortexts.h"
#include "editors/ui/settingcontrols.h"
#include "editors/userfiles.h"
#include "encode/programstream.h"
#include "encode/textscreens.h"
#include "store/projectstore.h"
#include "store/uitext.h"
#include "ui/messages.h"
#include "ui/pairgrid.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStringDecoder>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <optional>

namespace qv {

namespace {

const char* const kMark = "※";

const QColor kColours[] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(255, 255, 0)};

const QKeySequence kSaveKeys(Qt::CTRL | Qt::Key_S);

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
    if (paragraph.isEmpty())
        lines.append(QString());
    for (qsizetype at = 0; at < paragraph.size(); at += width)
        lines.append(paragraph.mid(at, width));
    return lines;
}

} // namespace

// The "文本" rows of the language table, tied to the editor's controls by object name.
constexpr TextEntry kTextEditorEntries[] = {
    texts::control(1, "RzLabel14"),   texts::control(2, "RzLabel12"),  texts::control(3, "RzLabel10"),
    texts::control(4, "RzLabel36"),   texts::control(5, "RzLabel11"),  texts::control(6, "RzLabel2"),
    texts::control(7, "RzLabel25"),   texts::control(8, "RzLabel1"),   texts::control(9, "RzLabel13"),
    texts::control(10, "RzBitBtn8"),  texts::control(11, "RzBitBtn9"), texts::control(12, "RzBitBtn10"),
    texts::control(13, "RzBitBtn14"), texts::control(14, "RzBitBtn1"),
};
const WindowTexts kTextEditorTexts{"TMDIChild", kTextEditorEntries};

TextProgramWindow::TextProgramWindow(EditorHost* host, int language, QWidget* parent)
    : QWidget(parent), m_host(host), m_language(language)
{
    setObjectName(QStringLiteral("TMDIChild"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
    m_loading = true;
    setCodeTexts();
    fillLists();
    // The captions follow the language the store keeps, as they always did when a window opened.
    applyCaptions(m_host->store()->language());
    m_defaultName = m_host->textProgramWord();
    nameEdit->setText(m_defaultName);
    refreshTips();
    m_loading = false;
}

void TextProgramWindow::setLanguage(int language)
{
    m_language = language;
    const bool wasLoading = std::exchange(m_loading, true);
    setCodeTexts();
    fillLists();
    applyCaptions(language);
    refreshTips();
    // A program never saved still carries the old language's default name, and its window the
    // caption made of it; what the operator named stays as it is.
    if (m_programId == -1) {
        const QString word = m_host->textProgramWord();
        if (nameEdit->text() == m_defaultName)
            nameEdit->setText(word);
        const QString separator = QStringLiteral("->");
        const QString oldCaption = m_cardName + separator + m_defaultName;
        if (!m_defaultName.isEmpty() && windowTitle().startsWith(oldCaption))
            setCaption(m_cardName + separator + word + windowTitle().mid(oldCaption.size()));
        m_defaultName = word;
    }
    m_loading = wasLoading;
}

void TextProgramWindow::refreshTips()
{
    // The save button names the key that saves from anywhere in the window; a list shows its whole
    // choice (the lists are narrower than their longest names), in the language now in use.
    saveButton->setToolTip(saveButton->text() + QStringLiteral(" (") + kSaveKeys.toString(QKeySequence::NativeText) +
                           u')');
    for (QComboBox* c : {entryEffectList, exitEffectList, borderList, colourList, fontList})
        c->setToolTip(c->currentText());
}

void TextProgramWindow::setCodeTexts()
{
    m_savePrompt = UiText("editor.savePrompt", m_language);
    informationButton->setText(UiText("editor.informationButton", m_language));
}

void TextProgramWindow::buildControls()
{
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

    textEdit = named(new QTextEdit(page), "rve");
    textEdit->setAcceptRichText(false);
    textEdit->setMinimumHeight(4 * textEdit->fontMetrics().height());
    QPalette pal = textEdit->palette();
    pal.setColor(QPalette::Base, Qt::black);
    pal.setColor(QPalette::Text, kColours[0]);
    textEdit->setPalette(pal);
    column->addWidget(textEdit, 1);

    auto* settings = m_settings = new PairGridLayout;
    column->addLayout(settings);
    auto label = [&](const char* name, const char* text) { return SettingLabel(page, name, text); };
    auto spin = [&](const char* name, int low, int high, int value) {
        return SettingSpin(page, name, low, high, value);
    };
    // Narrow enough for two pairs side by side.
    auto combo = [&](const char* name) { return SettingList(page, name, 14); };

    // The effects first, then how the text looks, then its timing; the slot last.
    entryEffectList = combo("mode2");
    settings->addPair(label("RzLabel36", "显示方式"), entryEffectList);
    exitEffectList = combo("lmode2");
    settings->addPair(label("RzLabel11", "退出方式"), exitEffectList);
    borderList = combo("around");
    settings->addPair(label("RzLabel2", "边框装饰"), borderList);
    colourList = combo("colorsel");
    settings->addPair(label("RzLabel25", "颜色"), colourList);
    fontList = combo("ftsel");
    settings->addPair(label("RzLabel1", "字体"), fontList);
    speedSpin = spin("sp2", 1, 255, 5);
    settings->addPair(label("RzLabel12", "速度"), speedSpin);
    lastPageStaySpin = spin("cpb1", 0, 255, 5);
    settings->addPair(label("RzLabel10", "停留"), lastPageStaySpin);
    repeatSpin = spin("rpt", 1, 255, 1);
    settings->addPair(label("RzLabel13", "重复"), repeatSpin);
    numberLabel = named(new QLabel(QStringLiteral("0"), page), "itno");
    settings->addPair(label("RzLabel14", "编号"), numberLabel);

    sideDecorationList = combo("s2side");
    sideDecorationList->hide();
    pageStaySpin = spin("pstop", 1, 255, 1);
    pageStaySpin->hide();
    nameEdit = named(new QLineEdit(page), "RzEdit1");
    nameEdit->hide();
    cardNameLabel = named(new QLabel(page), "ncard");
    cardNameLabel->hide();

    auto* buttons = m_buttons = new PairGridLayout;
    buttons->setPreferredColumns(5);
    column->addLayout(buttons);
    auto button = [&](const char* name, const char* text) {
        auto* b = named(new QPushButton(QString::fromUtf8(text), page), name);
        buttons->addPair(b);
        return b;
    };
    loadButton = button("RzBitBtn8", "加载");
    saveAsButton = button("RzBitBtn9", "另存为");
    saveButton = button("RzBitBtn10", "保存");
    sendButton = button("RzBitBtn14", "发送");
    previewButton = button("RzBitBtn1", "预览");
    informationButton = named(new QPushButton(QString(), page), "RzBitBtn3");
    informationButton->hide();

    scroll->setWidget(page);
    outer->addWidget(scroll);

    connect(saveButton, &QPushButton::clicked, this, [this] { Save(); });
    connect(sendButton, &QPushButton::clicked, this, &TextProgramWindow::Send);
    connect(previewButton, &QPushButton::clicked, this, &TextProgramWindow::Preview);
    connect(loadButton, &QPushButton::clicked, this, [this] {
        const QString path = Messages::openFileName(this, QString(), UiText("editor.openFilter", m_language));
        if (!path.isEmpty())
            LoadTextFile(path);
    });
    connect(saveAsButton, &QPushButton::clicked, this, [this] {
        QString path = Messages::saveFileName(this, QString(), UiText("editor.saveFilter", m_language));
        if (path.isEmpty())
            return;
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".txt");
        SaveTextFile(path);
    });
    connect(informationButton, &QPushButton::clicked, this,
            [this] { Messages::information(this, UiText("editor.scrollHint", m_language)); });

    // Ctrl+S saves; with Shift too (only Ctrl and S count).
    for (const QKeySequence& keys : {kSaveKeys, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { Save(); });
    }

    auto mark = [this] { MarkModified(); };
    connect(textEdit->document(), &QTextDocument::contentsChanged, this, mark);
    for (QComboBox* c : {entryEffectList, exitEffectList, borderList, sideDecorationList})
        connect(c, &QComboBox::currentIndexChanged, this, mark);
    // The speed marks the program modified like every other setting: a changed speed is otherwise
    // lost when the window is closed.
    for (QSpinBox* s : {speedSpin, lastPageStaySpin, repeatSpin, pageStaySpin})
        connect(s, &QSpinBox::valueChanged, this, mark);
    connect(colourList, &QComboBox::currentIndexChanged, this, [this] {
        MarkModified();
        reformat();
    });
    connect(fontList, &QComboBox::currentIndexChanged, this, [this] {
        reformat();
        MarkModified();
    });
}

QSize TextProgramWindow::sizeHint() const
{
    QWidget* page = m_scroll->widget();
    const QMargins m = page->layout()->contentsMargins();
    const int width = std::max(m_settings->widthFor(2), m_buttons->widthFor(5)) + m.left() + m.right();
    // A scroll bar's width to spare: the area decides on its bars at the width it has while they
    // still show, and would otherwise keep them.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return QSize(width + bar, page->heightForWidth(width));
}

void TextProgramWindow::fillLists()
{
    // Filled again in another language, the lists keep what is chosen (by code, the same in every
    // language); filled the first time, they take their defaults. Nothing of it is a change of the
    // program, so no handler hears it.
    QComboBox* all[] = {entryEffectList, exitEffectList, borderList, sideDecorationList, colourList, fontList};
    QVariant chosen[std::size(all)];
    for (size_t i = 0; i < std::size(all); ++i)
        chosen[i] = all[i]->currentData();
    const int colour = colourList->currentIndex();
    std::optional<QSignalBlocker> quiet[std::size(all)];
    for (size_t i = 0; i < std::size(all); ++i) {
        quiet[i].emplace(all[i]);
        all[i]->clear();
    }

    ProjectStore* store = m_host->store();
    const QString categories[] = {QStringLiteral("显示方式"), QStringLiteral("退出方式"), QStringLiteral("边框")};
    QComboBox* effects[] = {entryEffectList, exitEffectList, borderList};
    for (int i = 0; i < 3; ++i) {
        for (const EffectRow& e : store->effects(categories[i], m_language)) {
            if (i == 1 && e.code == u"\\")
                continue;
            effects[i]->addItem(e.name, e.code);
        }
    }
    const char* sides[] = {"editor.sideNone", "editor.sideStars", "editor.sideFireworks", "editor.sideSnow",
                           "editor.sideRain"};
    for (int i = 0; i < 5; ++i)
        sideDecorationList->addItem(UiText(sides[i], m_language), QString::number(i));
    const char* colours[] = {"editor.red", "editor.green", "editor.yellow"};
    for (int i = 0; i < 3; ++i)
        colourList->addItem(swatch(kColours[i]), UiText(colours[i], m_language));
    fontList->addItem(UiText("editor.font16", m_language), QStringLiteral("0"));
    fontList->addItem(UiText("editor.font32", m_language), QStringLiteral("1"));

    if (!m_listsFilled) {
        m_listsFilled = true;
        entryEffectList->setCurrentIndex(entryEffectList->count() > 0 ? 0 : -1);
        exitEffectList->setCurrentIndex(exitEffectList->count() > 1 ? 1 : -1);
        borderList->setCurrentIndex(borderList->count() > 0 ? 0 : -1);
        sideDecorationList->setCurrentIndex(0);
        colourList->setCurrentIndex(0);
        fontList->setCurrentIndex(0);
        return;
    }
    for (size_t i = 0; i < std::size(all); ++i)
        if (all[i] != colourList)
            all[i]->setCurrentIndex(chosen[i].isValid() ? all[i]->findData(chosen[i]) : -1);
    colourList->setCurrentIndex(colour);
}

void TextProgramWindow::applyCaptions(int language)
{
    const QStringList texts = m_host->store()->texts(QStringLiteral("文本"), language, false);
    ApplyWindowTexts(this, kTextEditorTexts, texts);
}

void TextProgramWindow::reformat()
{
    const int colour = colourList->currentIndex();
    const int font = codeOf(fontList);
    const bool wasLoading = std::exchange(m_loading, true);
    ApplyTextProgramStyle(textEdit->document(), colour, font);
    textEdit->mergeCurrentCharFormat(TextProgramStyle(colour, font));
    m_loading = wasLoading;
}

void TextProgramWindow::OpenNew(int cardId, const QString& cardName)
{
    m_loading = true;
    m_programId = -1;
    m_cardId = cardId;
    m_cardName = cardName;
    cardNameLabel->setText(cardName);
    numberLabel->setText(QStringLiteral("0"));
    if (const auto geometry = m_host->store()->cardGeometry(cardId)) {
        CardWidth = geometry->width;
        CardHeight = geometry->height;
    }
    reformat();
    m_loading = false;
}

void TextProgramWindow::LoadProgram(int programId)
{
    ProjectStore* store = m_host->store();
    const auto row = store->program(programId);
    if (!row)
        return;
    m_loading = true;
    m_programId = programId;
    m_cardId = row->cardId;
    m_slot = row->item;
    numberLabel->setText(QString::number(row->item));
    if (const auto card = store->cardById(row->cardId)) {
        m_cardName = card->name;
        cardNameLabel->setText(card->name);
    }
    colourList->setCurrentIndex(row->color >= 0 && row->color < 3 ? row->color : -1);
    selectCode(entryEffectList, row->entryEffect);
    selectCode(exitEffectList, row->exitEffect);
    selectCode(borderList, row->border);
    selectCode(sideDecorationList, row->sides);
    selectCode(fontList, row->font);
    speedSpin->setValue(row->speed);
    pageStaySpin->setValue(row->pageStay);
    lastPageStaySpin->setValue(row->lastPageStay);
    repeatSpin->setValue(row->repeat);
    nameEdit->setText(row->name);
    QString error;
    // The reason is the document reader's own detail; what it concerns is said in the language.
    if (!row->content.isEmpty() && !LoadDocument(row->content, textEdit->document(), &error))
        Messages::warning(this, UiText("stream.badDocument", m_language) + error);
    reformat();
    if (const auto geometry = store->cardGeometry(row->cardId)) {
        CardWidth = geometry->width;
        CardHeight = geometry->height;
    }
    m_loading = false;
    m_modified = false;
    setCaption(m_cardName + QStringLiteral("-> ") + row->name);
}

int TextProgramWindow::codeOf(const QComboBox* box)
{
    const QString code = box->currentData().toString();
    return code.isEmpty() ? 0 : code.at(0).unicode();
}

void TextProgramWindow::selectCode(QComboBox* box, int code)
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

TextProgramValues TextProgramWindow::values() const
{
    TextProgramValues v;
    v.name = nameEdit->text();
    v.color = qMax(0, colourList->currentIndex());
    v.entryEffect = codeOf(entryEffectList);
    v.exitEffect = codeOf(exitEffectList);
    v.border = codeOf(borderList);
    v.sides = codeOf(sideDecorationList);
    v.font = codeOf(fontList);
    v.speed = speedSpin->value();
    v.lastPageStay = lastPageStaySpin->value();
    v.repeat = repeatSpin->value();
    v.pageStay = pageStaySpin->value();
    v.content = TextProgramContent(*textEdit->document(), v.color, v.font);
    return v;
}

bool TextProgramWindow::Save()
{
    // An empty program reaches the card as a blank page; nothing is stored and the window keeps
    // everything as it is, so the operator can type the text and save again.
    if (IsBlankCardText(PlainTextForCard(*textEdit->document()))) {
        Messages::information(this, UiText("editor.empty", m_language));
        textEdit->setFocus();
        return false;
    }
    ProjectStore* store = m_host->store();
    if (const auto card = store->cardById(m_cardId))
        m_cardName = card->name;
    const TextProgramValues v = values();
    const TextSaveResult result = SaveTextProgram(*store, m_programId, m_cardId, m_slot, v);
    if (result.status == TextSaveResult::Full) {
        Messages::information(this, UiText("program.full", m_language));
        return false;
    }
    if (result.status == TextSaveResult::Failed) {
        Messages::warning(this, result.error);
        return false;
    }
    m_programId = result.programId;
    m_slot = result.slot;
    numberLabel->setText(QString::number(m_slot));
    setCaption(m_cardName + QStringLiteral("-> ") + v.name);
    m_host->programSaved(m_cardId, m_programId);
    clearModified();
    // The whole text is kept; the card gets what fits in one block, and the operator hears where
    // it ends.
    const TextCut cut = TextProgramBytes(PlainTextForCard(*textEdit->document())).cut;
    if (cut.cut)
        Messages::information(this, DescribeTextCut(cut, m_language));
    return true;
}

void TextProgramWindow::Send()
{
    if (!Save())
        return;
    // The card draws text in its own code page; say which characters it will show as '?'.
    QString missing;
    EncodeCardText(PlainTextForCard(*textEdit->document()), &missing);
    if (!missing.isEmpty()) {
        const QString text = UiText("editor.missingGlyphs", m_language).arg(missing);
        if (Messages::question(this, text) != QMessageBox::Ok)
            return;
    }
    m_host->sendProgram(m_programId);
}

void TextProgramWindow::Preview()
{
    if (m_programId == -1) {
        Messages::information(this, UiText("editor.saveFirst", m_language));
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
    if (pages.isEmpty()) {
        if (error.isEmpty())
            return; // a card without a size shows nothing
        StreamResult unreadable;
        unreadable.error = StreamResult::BadDocument;
        unreadable.detail = error;
        Messages::warning(this, DescribeStreamError(unreadable, m_language));
        return;
    }
    const QString entry = entryEffectList->currentData().toString();
    m_host->showPreview(pages, entry.isEmpty() ? QChar(u'0') : entry.at(0), speedSpin->value(), lastPageStaySpin->value(), m_cardId, 0);
}

void TextProgramWindow::MarkModified()
{
    if (m_loading || m_modified)
        return;
    m_modified = true;
    setCaption(windowTitle() + QString::fromUtf8(kMark));
}

void TextProgramWindow::showNumber(int item)
{
    m_slot = item;
    numberLabel->setText(QString::number(item));
}

void TextProgramWindow::programDeleted()
{
    m_modified = false;
    // In the main window the frame around the editor is what closes (and deletes it).
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

void TextProgramWindow::clearModified()
{
    m_modified = false;
    QString caption = windowTitle();
    if (caption.endsWith(QString::fromUtf8(kMark)))
        caption.chop(1);
    setCaption(caption);
}

void TextProgramWindow::setCaption(const QString& caption)
{
    setWindowTitle(caption);
    emit captionChanged(caption);
}

bool TextProgramWindow::LoadTextFile(const QString& path)
{
    // Text files come from Chinese Windows machines as often as from anywhere else: UTF-8 or GBK.
    QString text;
    FileProblem problem;
    if (!ReadTextFile(path, &text, &problem)) {
        Messages::warning(this, DescribeFileProblem(problem, m_language));
        return false;
    }
    textEdit->clear();
    textEdit->setPlainText(text);
    reformat();
    MarkModified();
    return true;
}

bool TextProgramWindow::SaveTextFile(const QString& path)
{
#ifdef Q_OS_WIN
    const QString lineEnd = QStringLiteral("\r\n");
#else
    const QString lineEnd = QStringLiteral("\n");
#endif
    QString text;
    for (QTextBlock b = textEdit->document()->begin(); b.isValid(); b = b.next())
        for (const QString& line : wrapped(b.text(), 80))
            text += line + lineEnd;
    FileProblem problem;
    if (WriteUserFile(path, text.toUtf8(), &problem))
        return true;
    Messages::warning(this, DescribeFileProblem(problem, m_language));
    return false;
}

void TextProgramWindow::closeEvent(QCloseEvent* event)
{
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
    default:
        event->ignore();
        break;
    }
}

void TextProgramWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    textEdit->setFocus();
}

} // namespace qv
