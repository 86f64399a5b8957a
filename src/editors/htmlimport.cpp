#include "htmlimport.h"

#include "store/uitext.h"
#include "editors/documentformat.h"
#include "editors/nesting.h"

#include <QFileInfo>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace qv {

namespace {

// A document that reads what the page refers to only through the checks every file the operator
// names goes through. Left to itself, QTextDocument opens any path a page names and reads it to
// the end: a pipe blocks it for ever, /dev/zero until memory runs out.
class ImportingDocument : public QTextDocument
{
public:
    explicit ImportingDocument(QList<FileProblem>* skipped) : m_skipped(skipped) {}

protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
        // data: URLs carry their own bytes; Qt decodes them without touching a file.
        if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
            return QTextDocument::loadResource(type, name);
        QVariant value;
        FileProblem problem;
        if (type == ImageResource) {
            QImage image;
            if (!name.isLocalFile())
                problem = FileProblem{FileProblem::NotLocal, false, name.toString(), {}, 0};
            else
                ReadPictureFile(name.toLocalFile(), &image, &problem);
            value = image.isNull() ? MissingPicture() : image;
        } else if (type == StyleSheetResource) {
            QString css;
            if (!name.isLocalFile())
                problem = FileProblem{FileProblem::NotLocal, false, name.toString(), {}, 0};
            else if (!ReadTextFile(name.toLocalFile(), &css, &problem) && problem.kind == FileProblem::EmptyText)
                problem = FileProblem{}; // an empty style sheet styles nothing, and that is all
            value = css;
        } else {
            value = QByteArray(); // nothing else a page names is ever read
        }
        if (problem.kind != FileProblem::None)
            m_skipped->append(problem);
        // Kept, as Qt keeps what it loads itself: every file is read once.
        addResource(type, name, value);
        return value;
    }

private:
    QList<FileProblem>* m_skipped;
};

// Web pages space paragraphs apart by default; an LED page has no rows to spare for that. Text
// without a colour of its own takes the editor's "Normal text" red, so the stored document looks
// the same in the editor as on the card.
void fitForCard(QTextDocument* doc)
{
    QTextCursor cursor(doc);
    QList<std::pair<int, int>> uncoloured;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            if (!it.fragment().charFormat().hasProperty(QTextFormat::ForegroundBrush))
                uncoloured.append({it.fragment().position(), it.fragment().length()});
        }
        QTextBlockFormat f = b.blockFormat();
        if (f.topMargin() == 0 && f.bottomMargin() == 0)
            continue;
        f.setTopMargin(0);
        f.setBottomMargin(0);
        cursor.setPosition(b.position());
        cursor.setBlockFormat(f);
    }
    QTextCharFormat red;
    red.setForeground(QColor(255, 0, 0));
    for (const auto& [position, length] : uncoloured) {
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(red);
    }
}

} // namespace

HtmlImport ImportHtmlFile(const QString& path, QTextDocument* document)
{
    HtmlImport result;
    QString html;
    if (!ReadTextFile(path, &html, &result.page)) {
        result.status = HtmlImport::Unreadable;
        return result;
    }
    if (HtmlNesting(html) > kMaxHtmlNesting) {
        result.status = HtmlImport::ElementsTooDeep;
        return result;
    }
    ImportingDocument page(&result.skipped);
    ApplyEditorDefaults(&page);
    page.setBaseUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath() + u'/'));
    page.setHtml(html);
    // Checked before anything lays the page out: that is what deep tables stall.
    if (TableNesting(page) > kMaxTableNesting) {
        result.status = HtmlImport::TablesTooDeep;
        return result;
    }
    fitForCard(&page);
    // Into the caller's document through the stored format: the pictures travel inside it, and
    // the page meets the same checks as every stored document.
    if (!LoadDocument(SaveDocument(page), document, &result.detail))
        result.status = HtmlImport::Refused;
    return result;
}

QString DescribeHtmlImport(const HtmlImport& result, int language)
{
    switch (result.status) {
    case HtmlImport::Imported:
        return {};
    case HtmlImport::Unreadable:
        return DescribeFileProblem(result.page, language);
    case HtmlImport::ElementsTooDeep:
        return UiText("import.tooDeep", language)
            .arg(kMaxHtmlNesting);
    case HtmlImport::TablesTooDeep:
        return TablesTooDeepText(language);
    case HtmlImport::Refused:
        return UiText("import.failed", language) +
               result.detail;
    }
    return {};
}

} // namespace qv
