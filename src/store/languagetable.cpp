#include "languagetable.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace qv {

namespace {

using Targets = QList<LanguageTarget>;

LanguageTarget text(const QString& form, const QString& control)
{
    return {LanguageTarget::Text, form, control, {}};
}
// A control of the main window.
LanguageTarget onMain(const QString& control)
{
    return text(MainFormName(), control);
}
LanguageTarget caption(const QString& form)
{
    return {LanguageTarget::Caption, form, {}, {}};
}
LanguageTarget kept(const QString& form, const QString& name)
{
    return {LanguageTarget::Kept, form, name, {}};
}
LanguageTarget kept(const QString& name)
{
    return kept(MainFormName(), name);
}
LanguageTarget item(const QString& form, const QString& control, const QString& value)
{
    return {LanguageTarget::Item, form, control, value};
}

// Consecutive rows whose single target is a control of the same window.
void controls(QList<Targets>& rows, int first, const QString& form, const QStringList& names)
{
    for (qsizetype i = 0; i < names.size(); ++i)
        rows[first + i] = {text(form, names[i])};
}

QList<Targets> buildTable()
{
    const QString hard = QStringLiteral("Thardsetf");
    const QString comm = QStringLiteral("Tcommuf");
    const QString card = QStringLiteral("TNcardform");
    const QString pass = QStringLiteral("Tpasswdf");
    const QString time = QStringLiteral("TTimeF");
    const QString light = QStringLiteral("Tlightsetf");
    const QString power = QStringLiteral("Tautodownf");
    const QString del = QStringLiteral("Tdelmsgf");
    const QString setid = QStringLiteral("Tsetidf");
    const QString alarm = QStringLiteral("TAlarmf");
    const QString hint = QStringLiteral("Thintform");
    const auto L = [](const char* s) { return QString::fromUtf8(s); };

    QList<Targets> rows(kMainTextRows + 1);

    // Toolbar and main menu.
    controls(rows, 1, MainFormName(),
             {L("BtnFinish"),
              L("BtnNew"),
              L("BtnViewIcons"),
              L("BtnUtilities"),
              L("Warning"),
              L("DateView"),
              L("Reminder"),
              L("Error"),
              L("BtnExit"),
              L("File1"),
              L("FileExitItem"),
              L("N2"),
              L("N3"),
              L("串口通讯设置"),
              L("N1"),
              L("N10"),
              L("N11"),
              L("N12"),
              L("N13"),
              L("Window1"),
              L("WindowCascadeItem"),
              L("WindowTileItem"),
              L("WindowTileItem2"),
              L("WindowMinimizeItem"),
              L("N16"),
              L("N29"),
              L("N31"),
              L("English1"),
              L("Help1")});
    rows[30] = {onMain(L("HelpAboutItem")), caption(L("TAboutBox"))};

    // Communication dialog, and the send button every card dialog shares.
    rows[31] = {caption(comm)};
    controls(rows, 32, comm, {L("RzLabel1"), L("RzGroupBox1"), L("RzLabel4")});
    rows[35] = {text(comm, L("RzLabel6")), text(comm, L("RzGroupBox2"))};
    rows[36] = {text(comm, L("RzBitBtn3")),   text(hard, L("RzBitBtn7")),
                text(hard, L("RzBitBtn20")),  text(time, L("RzBitBtn6")),
                text(light, L("RzBitBtn22")), text(alarm, L("RzBitBtn1")),
                text(power, L("RzBitBtn13")), onMain(L("N26"))};
    controls(rows, 37, comm, {L("RzLabel2"), L("RzBitBtn1"), L("RzBitBtn2")});
    rows[40] = {kept(comm, L("PortErrorText"))};

    // Screen parameters; the geometry labels are shared with the new-card dialog.
    controls(rows, 41, hard, {L("TabSheet1"), L("RzGroupBox2"), L("RzLabel50")});
    rows[44] = {text(hard, L("RzLabel5")), text(card, L("RzLabel5"))};
    rows[45] = {text(hard, L("RzLabel1")), text(card, L("RzLabel1"))};
    rows[46] = {text(hard, L("RzLabel2")), text(card, L("RzLabel2"))};
    rows[47] = {text(hard, L("RzLabel10")), text(card, L("RzLabel10"))};
    // Rows 48 and 49 are read and not used.
    rows[50] = {text(hard, L("RzCheckBox2"))};
    rows[51] = {text(hard, L("RzCheckBox3")), text(card, L("RzCheckBox3"))};
    controls(rows, 52, hard,
             {L("RzCheckBox12"), L("cardver"),    L("TabSheet3"),  L("重启"),        L("RzBitBtn5"),  L("RzBitBtn4"),
              L("RzBitBtn1"),    L("RzBitBtn15"), L("RzBitBtn28"), L("RzGroupBox4"), L("RzBitBtn17"), L("RzBitBtn18"),
              L("RzLabel6"),     L("RzLabel57"),  L("RzLabel51"),  L("RzGroupBox9"), L("RzLabel52"),  L("RzLabel53"),
              L("RzLabel54"),    L("RzLabel56"),  L("RzLabel55"),  L("RzLabel61")});
    rows[74] = {text(hard, L("RzBitBtn19")), text(time, L("RzBitBtn8")), text(light, L("RzBitBtn23")),
                text(hard, L("RzBitBtn9"))};
    rows[75] = {text(hard, L("RzBitBtn10")), text(del, L("RzBitBtn4"))};

    // New-card dialog and access-code dialog.
    rows[76] = {caption(card)};
    controls(rows, 77, card, {L("na"), L("Edit1"), L("RzCheckBox1"), L("RzLabel10")});
    rows[81] = {text(card, L("BitBtn1")), text(pass, L("RzBitBtn1"))};
    rows[82] = {text(card, L("BitBtn2")), text(pass, L("RzBitBtn2"))};
    rows[83] = {text(pass, L("RzLabel1"))};
    rows[84] = {kept(pass, L("WrongCodeText"))};

    // Clock dialog; row 89 is read and not used.
    rows[85] = {caption(time)};
    controls(rows, 86, time, {L("RzGroupBox6"), L("RzBitBtn3"), L("RzBitBtn2")});
    controls(rows, 90, time,
             {L("RzLabel13"), L("RzLabel36"), L("RzLabel18"), L("RzLabel16"), L("RzLabel25"), L("RzLabel31"),
              L("RzLabel17"), L("RzLabel9"), L("RzLabel4")});

    // Brightness and power schedule.
    rows[99] = {caption(light)};
    controls(rows, 100, light,
             {L("RzRadioButton4"), L("RzRadioButton5"), L("RzRadioButton6"), L("RzLabel59"), L("RzLabel75"),
              L("RzLabel41")});
    rows[106] = {caption(power)};
    controls(rows, 107, power, {L("RzRadioButton1"), L("RzRadioButton2"), L("RzCheckBox6"), L("RzCheckBox5")});
    rows[111] = {text(power, L("RzLabel35")), text(power, L("RzLabel37"))};
    rows[112] = {text(power, L("RzLabel38")), text(power, L("RzLabel39"))};
    rows[113] = {text(power, L("RzLabel40"))};

    // Texts the main window keeps for other windows.
    const QStringList keptWords = {L("TextProgramWord"), L("TransferOkText"), L("TransferFailText"),
                                   L("FramesWord"),      L("PageWord"),       L("PageOrdinalWord")};
    for (qsizetype i = 0; i < keptWords.size(); ++i)
        rows[114 + i] = {kept(keptWords[i])};

    // Context menus of the tree.
    rows[120] = {onMain(L("N15"))};
    rows[121] = {onMain(L("N17")), caption(hint), onMain(L("N27"))};
    controls(rows, 122, MainFormName(), {L("N14"), L("N18"), L("删除消息"), L("N28"), L("N6"), L("N7"), L("N8")});

    // Program deletion, numbering and rename dialogs.
    controls(rows, 129, del,
             {L("RzBitBtn1"), L("RzBitBtn2"), L("RzBitBtn3"), L("RzLabel1"), L("RzLabel2"), L("RzLabel3")});
    rows[135] = {caption(del)};
    rows[136] = {caption(setid)};
    controls(rows, 137, setid,
             {L("RzLabel2"), L("RzLabel1"), L("RzBitBtn3"), L("RzBitBtn1"), L("RzBitBtn2"), L("RzLabel4")});
    rows[143] = {text(hint, L("RzLabel1"))};

    // OE, colour and scan-type lists: the value is what the card and the store get.
    rows[144] = {item(card, L("poe"), L("0")), item(hard, L("RzComboBox4"), L("0"))};
    rows[145] = {item(card, L("poe"), L("1")), item(hard, L("RzComboBox4"), L("1"))};
    rows[146] = {item(card, L("pcolor"), L("0")), item(hard, L("cl"), L("0"))};
    rows[147] = {item(card, L("pcolor"), L("1")), item(hard, L("cl"), L("1"))};
    const QString scanCodes = L("0123456789abcdefghijklmnoqr");
    for (qsizetype i = 0; i < scanCodes.size(); ++i) {
        const QString v(scanCodes[i]);
        rows[148 + i] = {item(card, L("RzComboBox7"), v), item(hard, L("RzComboBox7"), v)};
    }

    rows[175] = {kept(L("ClockLabel"))};
    rows[176] = {kept(L("ReplyText"))};
    rows[177] = {kept(L("WeekdayLabel"))};

    rows[178] = {item(time, L("RzComboBox1"), L("1"))};
    rows[179] = {item(time, L("RzComboBox1"), L("2"))};
    rows[180] = {item(time, L("RzComboBox2"), L("1"))};
    rows[181] = {item(time, L("RzComboBox2"), L("2"))};

    rows[182] = {text(hard, L("RzLabel3"))};
    rows[183] = {text(alarm, L("RzLabel1"))};
    rows[184] = {caption(alarm)};
    controls(rows, 185, alarm, {L("RzLabel12"), L("RzLabel10"), L("RzLabel2"), L("RzEdit1")});
    return rows;
}

const QList<Targets>& table()
{
    static const QList<Targets> rows = buildTable();
    return rows;
}

struct ListStep
{
    int row;
    bool before;
    LanguageStep::Kind kind;
    const char* form;
    const char* control;
    int index;
};

// Lists are emptied before their first item row and given a selection after their last one.
constexpr std::array kListSteps = {
    ListStep{144, true, LanguageStep::ClearList, "TNcardform", "poe", 0},
    ListStep{144, true, LanguageStep::ClearList, "Thardsetf", "RzComboBox4", 0},
    ListStep{145, false, LanguageStep::SelectItem, "TNcardform", "poe", 0},
    ListStep{146, true, LanguageStep::ClearList, "TNcardform", "pcolor", 0},
    ListStep{146, true, LanguageStep::ClearList, "Thardsetf", "cl", 0},
    ListStep{148, true, LanguageStep::ClearList, "TNcardform", "RzComboBox7", 0},
    ListStep{148, true, LanguageStep::ClearList, "Thardsetf", "RzComboBox7", 0},
    ListStep{174, false, LanguageStep::SelectItem, "TNcardform", "RzComboBox7", 0},
    ListStep{178, true, LanguageStep::ClearList, "TTimeF", "RzComboBox1", 0},
    ListStep{179, false, LanguageStep::SelectItem, "TTimeF", "RzComboBox1", 1},
    ListStep{180, true, LanguageStep::ClearList, "TTimeF", "RzComboBox2", 0},
    ListStep{181, false, LanguageStep::SelectItem, "TTimeF", "RzComboBox2", 0},
};

void addListSteps(QList<LanguageStep>& out, int row, bool before)
{
    for (const ListStep& s : kListSteps) {
        if (s.row != row || s.before != before)
            continue;
        LanguageStep step;
        step.kind = s.kind;
        step.row = row;
        step.form = QString::fromLatin1(s.form);
        step.control = QString::fromLatin1(s.control);
        step.index = s.index;
        out.append(step);
    }
}

} // namespace

QString MainTextWindow()
{
    return QStringLiteral("主窗口");
}

QString MainFormName()
{
    return QStringLiteral("TMainForm");
}

const QList<LanguageTarget>& LanguageTargets(int row)
{
    static const QList<LanguageTarget> none;
    if (row < 1 || row > kMainTextRows)
        return none;
    return table()[row];
}

QList<LanguageStep> PlanLanguage(const QStringList& texts)
{
    QList<LanguageStep> out;
    const int available = int(std::min<qsizetype>(texts.size(), kMainTextRows));
    for (int row = 1; row <= available; ++row) {
        addListSteps(out, row, true);
        for (const LanguageTarget& t : LanguageTargets(row)) {
            LanguageStep step;
            step.row = row;
            step.form = t.form;
            step.control = t.control;
            step.text = texts[row - 1];
            step.value = t.value;
            switch (t.kind) {
            case LanguageTarget::Text:
                step.kind = LanguageStep::SetText;
                break;
            case LanguageTarget::Caption:
                step.kind = LanguageStep::SetCaption;
                break;
            case LanguageTarget::Kept:
                step.kind = LanguageStep::SetKept;
                break;
            case LanguageTarget::Item:
                step.kind = LanguageStep::AddItem;
                break;
            }
            out.append(step);
        }
        addListSteps(out, row, false);
    }
    return out;
}

QStringList LanguageForms()
{
    QStringList forms{MainFormName()};
    for (int row = 1; row <= kMainTextRows; ++row)
        for (const LanguageTarget& t : LanguageTargets(row))
            if (!forms.contains(t.form))
                forms.append(t.form);
    return forms;
}

namespace {

// Columns a character takes on screen: two for the wide characters of Chinese, Japanese and Korean
// (ideographs, kana, hangul, full-width forms and punctuation), one for the rest.
int columnsOf(char32_t c)
{
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
                      (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
    return wide ? 2 : 1;
}

int columnsOfText(const QString& text)
{
    int columns = 0;
    for (const char32_t c : text.toUcs4())
        columns += columnsOf(c);
    return columns;
}

// The start of one line of text that fits in `columns`, never half a character; inside a word of a
// spaced script it ends before the word when that keeps most of the room. `*rest` gets what is left
// (it may be the very string passed in).
QString fitting(QString line, int columns, QString* rest)
{
    int used = 0;
    for (qsizetype at = 0; at < line.size();) {
        const char32_t c = line.at(at).isHighSurrogate() && at + 1 < line.size()
                               ? QChar::surrogateToUcs4(line.at(at), line.at(at + 1))
                               : line.at(at).unicode();
        used += columnsOf(c);
        if (used > columns) {
            qsizetype end = at;
            const qsizetype space = at > 0 ? line.lastIndexOf(u' ', at - 1) : -1;
            if (columnsOf(c) == 1 && !line.at(at).isSpace() && space > 0 && space * 2 >= at)
                end = space;
            *rest = line.mid(end).trimmed();
            return line.left(end).trimmed();
        }
        at += c > 0xFFFF ? 2 : 1;
    }
    rest->clear();
    return line;
}

QString programCaption(const QString& name, int item, int frame, const QString& framesWord, const QString& text,
                       int columns)
{
    QString caption = name + u'[' + QString::number(item) + u']' + QString::number(frame) + framesWord;
    const QString excerpt = CaptionExcerpt(text, columns);
    if (!excerpt.isEmpty())
        caption += QStringLiteral(" — ") + excerpt;
    return caption;
}

} // namespace

QString CaptionExcerpt(const QString& text, int columns)
{
    // One line: a caption has no room for the text's own line breaks. (Full-width spaces count as
    // blanks too.)
    QString rest;
    const QString start = fitting(text.simplified(), columns, &rest);
    return rest.isEmpty() ? start : start + QChar(0x2026);
}

QString ProgramNodeCaption(const QString& name, int item, int frame, const QString& framesWord, const QString& text)
{
    return programCaption(name, item, frame, framesWord, text, kCaptionTextColumns);
}

QString ProgramNodeToolTip(const QString& name, int item, int frame, const QString& framesWord, const QString& text)
{
    QStringList lines{ProgramNodeCaption(name, item, frame, framesWord)};
    // The text keeps its own lines; a long one is wrapped, and the whole is cut at the budget.
    int budget = kToolTipTextColumns;
    static const QRegularExpression lineEnd(QStringLiteral("\\r\\n|\\r|\\n"));
    for (const QString& raw : text.split(lineEnd)) {
        QString rest = raw.simplified();
        while (!rest.isEmpty() && budget > 0) {
            const QString line = fitting(rest, std::min(kToolTipLineColumns, budget), &rest);
            if (line.isEmpty())
                budget = 0; // not even one more character fits
            else
                lines << line;
            budget -= columnsOfText(line);
        }
        if (!rest.isEmpty() && budget <= 0) {
            lines.last() += QChar(0x2026);
            break;
        }
    }
    // Preformatted: the lines stay as they are, neither joined nor wrapped again.
    return QStringLiteral("<p style=\"white-space:pre\">") +
           lines.join(u'\n').toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")) + QStringLiteral("</p>");
}

QString PageNodeCaption(int k, int item, const QString& ordinalWord, const QString& pageWord)
{
    return ordinalWord + QString::number(k + 1) + pageWord + u'(' + QString::number(item + k) + u')';
}

} // namespace qv
