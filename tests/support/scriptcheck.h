#pragma once

// Whether a text shown to the operator is written in the script of the interface language:
// language 1 without Traditional-only characters, language 2 without Simplified-only characters,
// language 3 without any CJK character; in languages 1 and 2, Latin words only where that
// language's own column of the tables uses them (OE, RTF, GBK, "OK" where the system says so).
//
// Which characters belong to one Chinese script only is taken from two sources:
// - the three-language tables themselves: where a Simplified and a Traditional text of the same
//   row have the same length, the characters that differ at the same place are a Simplified and a
//   Traditional form; a character that any text of the other column uses is dropped again (it was
//   a different word, not a different form);
// - a fixed list of common pairs written below, so that characters the tables do not happen to
//   contain are caught too.

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextDocumentFragment>

namespace qvtest {

// Rows of one three-language table: the Simplified, Traditional and English forms.
struct ThreeForms
{
    QString table;
    int row = 0;
    QString forms[3];
};

// Every three-language row the application carries: the seeds of `语言` and `方式` and the texts of
// the code.
inline QList<ThreeForms> AllThreeLanguageRows()
{
    struct Source
    {
        const char* resource;
        int firstForm; // column of the Simplified form
        int columns;
    };
    const Source sources[] = {{":/data/texts_main.tsv", 1, 4},
                              {":/data/texts_editors.tsv", 2, 5},
                              {":/data/effects.tsv", 3, 6},
                              {":/data/texts_code.tsv", 1, 4}};
    QList<ThreeForms> rows;
    for (const Source& s : sources) {
        QFile f(QString::fromLatin1(s.resource));
        if (!f.open(QIODevice::ReadOnly))
            qFatal("missing resource %s", s.resource);
        const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QStringList cells = lines[i].split(u'\t');
            if (cells.size() != s.columns)
                continue;
            ThreeForms r;
            r.table = QString::fromLatin1(s.resource).mid(7);
            r.row = int(i);
            for (int l = 0; l < 3; ++l)
                r.forms[l] = QString(cells[s.firstForm + l]).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
            rows.append(r);
        }
    }
    return rows;
}

// The names of the three languages, each shown in its own script in every language (the "语言" menu).
inline bool IsLanguageName(const QString& text)
{
    return text == u"简体中文" || text == u"繁體中文" || text == u"English";
}

class ScriptCheck
{
public:
    // Pairs of a Simplified character and its Traditional form that differ.
    static QString fixedPairs()
    {
        return QStringLiteral("这這个個们們来來时時为為说說国國会會对對发發过過还還动動开開关關门門问問间間题題见見"
                              "长長现現点點应應实實样樣经經东東车車头頭学學认認设設语語读讀写寫电電脑腦网網页頁"
                              "码碼数數据據错錯误誤节節帧幀钟鐘键鍵线線显顯体體简簡转轉换換载載输輸选選择擇项項"
                              "图圖画畫览覽预預删刪复復态態类類级級则則压壓缩縮档檔华華历歷灯燈闪閃烁爍红紅绿綠"
                              "黄黃蓝藍边邊宽寬双雙单單调調启啟闭閉确確备備连連络絡务務异異纸紙针針钮鈕视視帮幫"
                              "软軟报報较較机機万萬与與专專业業态態号號组組称稱择擇检檢测測结結无無卡卡虚虛拟擬"
                              "终終端端盘盤选選请請输輸码碼径徑动動库庫诉訴标標递遞让讓读讀滤濾渐漸隐隱叶葉");
    }

    static ScriptCheck FromTables()
    {
        ScriptCheck c;
        const QString pairs = fixedPairs();
        for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
            if (pairs[i] == pairs[i + 1])
                continue;
            c.m_simplifiedOnly.insert(pairs[i]);
            c.m_traditionalOnly.insert(pairs[i + 1]);
        }
        QSet<QChar> derivedSimplified, derivedTraditional, usedSimplified, usedTraditional;
        static const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{2,}"));
        for (const ThreeForms& r : AllThreeLanguageRows()) {
            const QString& s = r.forms[0];
            const QString& t = r.forms[1];
            for (QChar ch : s)
                usedSimplified.insert(ch);
            for (QChar ch : t)
                usedTraditional.insert(ch);
            if (s.size() == t.size())
                for (qsizetype i = 0; i < s.size(); ++i)
                    if (s[i] != t[i] && s[i].script() == QChar::Script_Han && t[i].script() == QChar::Script_Han) {
                        derivedSimplified.insert(s[i]);
                        derivedTraditional.insert(t[i]);
                    }
            for (int l = 0; l < 2; ++l)
                for (auto m = latinWord.globalMatch(r.forms[l]); m.hasNext();)
                    c.m_latinWords[l].insert(m.next().captured());
        }
        for (QChar ch : derivedSimplified)
            if (!usedTraditional.contains(ch))
                c.m_simplifiedOnly.insert(ch);
        for (QChar ch : derivedTraditional)
            if (!usedSimplified.contains(ch))
                c.m_traditionalOnly.insert(ch);
        return c;
    }

    // Texts the check passes over: what the operator typed (names of cards and programs, the
    // sample data of a test), removed from a text before it is looked at.
    void allow(const QString& operatorText) { m_operatorTexts.append(operatorText); }
    // Latin words a Chinese interface may show beyond those of its tables' column.
    void allowLatin(const QString& word)
    {
        m_latinWords[0].insert(word);
        m_latinWords[1].insert(word);
    }

    const QSet<QChar>& simplifiedOnly() const { return m_simplifiedOnly; }
    const QSet<QChar>& traditionalOnly() const { return m_traditionalOnly; }

    // What in `text` does not belong to `language` (a character or a word), empty when nothing.
    QString fault(QString text, int language) const
    {
        // A rich-text tooltip is read as the text it shows, not its markup.
        if (Qt::mightBeRichText(text))
            text = QTextDocumentFragment::fromHtml(text).toPlainText();
        // Mnemonics ("&File", "文件(&F)") and the keys a command names ("(Ctrl+N)") are not words
        // of any language.
        static const QRegularExpression chineseMnemonic(QStringLiteral("\\(&?[A-Za-z0-9]\\)"));
        text.remove(chineseMnemonic);
        static const QRegularExpression keys(
            QStringLiteral("\\s*\\((?:(?:Ctrl|Shift|Alt|Meta)\\+)+[^)]+\\)"));
        text.remove(keys);
        static const QRegularExpression mnemonic(QStringLiteral("&(?!&)"));
        text.remove(mnemonic);
        if (IsLanguageName(text.trimmed()))
            return {};
        for (const QString& typed : m_operatorTexts)
            text.remove(typed);
        // Ports are named by the system: /dev/ttyUSB0 — FT232R USB UART, COM3, tcp://host:4001.
        static const QRegularExpression port(QStringLiteral("(/dev/\\S+|\\bCOM\\d+|tcp://\\S+)( — .*)?"));
        text.remove(port);
        // The card's bytes as they arrived: "51.56.00.0E.".
        static const QRegularExpression bytes(QStringLiteral("\\b(?:[0-9A-F]{2}\\.)+"));
        text.remove(bytes);
        for (QChar ch : text) {
            const bool cjk = ch.script() == QChar::Script_Han || (ch.unicode() >= 0x3000 && ch.unicode() <= 0x303F) ||
                             (ch.unicode() >= 0xFF00 && ch.unicode() <= 0xFFEF);
            if (language == 3 && cjk)
                return ch;
            if (language == 2 && m_simplifiedOnly.contains(ch))
                return ch;
            if (language == 1 && m_traditionalOnly.contains(ch))
                return ch;
        }
        if (language == 1 || language == 2) {
            static const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{2,}"));
            for (auto m = latinWord.globalMatch(text); m.hasNext();) {
                const QString word = m.next().captured();
                if (!m_latinWords[language - 1].contains(word))
                    return word;
            }
        }
        return {};
    }

private:
    QSet<QChar> m_simplifiedOnly;
    QSet<QChar> m_traditionalOnly;
    QSet<QString> m_latinWords[2];
    QStringList m_operatorTexts;
};

} // namespace qvtest
