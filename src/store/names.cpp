#include "names.h"

#include "uitext.h"

namespace qv {

NameFault CheckName(const QString& name)
{
    if (name.trimmed().isEmpty())
        return NameFault::Empty;
    NameFault fault = NameFault::None;
    // By code point: a format character beyond the BMP (the tag characters) is two QChars.
    for (const char32_t c : name.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            return NameFault::ControlCharacter;
        // Format characters (Cf) are the direction marks, overrides and isolates, the zero-width
        // space, joiners and word joiner, the byte-order mark, the soft hyphen and the tags.
        if (category == QChar::Other_Format)
            fault = NameFault::InvisibleCharacter;
    }
    return fault;
}

QString NameFaultText(NameFault fault, int language)
{
    switch (fault) {
    case NameFault::None:
        return {};
    case NameFault::Empty:
        return EnterNameText(language);
    case NameFault::ControlCharacter:
        return UiText("name.controlCharacters", language);
    case NameFault::InvisibleCharacter:
        return UiText("name.invisibleCharacters", language);
    }
    return {};
}

QString CardExistsText(const QString& name, int language)
{
    return UiText("card.exists", language).arg(name);
}

QString GroupExistsText(const QString& name, int language)
{
    return UiText("group.exists", language).arg(name);
}

QString EnterNameText(int language)
{
    return UiText("name.enter", language);
}

} // namespace qv
