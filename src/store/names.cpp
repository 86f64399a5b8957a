#include "names.h"

#include "uitext.h"

namespace qv {

NameFault CheckName(const QString& name)
{
    if (name.trimmed().isEmpty())
        return NameFault::Empty;
    for (const QChar c : name) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            return NameFault::ControlCharacter;
    }
    return NameFault::None;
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
