/*
 * Checks a proposed name for blanks and control characters, and builds the messages shown when a
 * name is refused or already taken, each in the chosen language.
 */
#include "names.h"

#include "texts.h"

namespace qv {

NameFault CheckName(const QString& name)
{
    // A name of only whitespace counts as empty.
    if (name.trimmed().isEmpty())
        return NameFault::Empty;
    for (const QChar c : name) {
        const QChar::Category category = c.category();
        // Tabs and line feeds fall under Other_Control; U+2028 and U+2029 are the line and
        // paragraph separators.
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
        return Tr3(language, QStringLiteral("名称不能包含制表符、换行符或其他控制字符"),
                   QStringLiteral("名稱不能包含定位字元、換行字元或其他控制字元"),
                   QStringLiteral("A name cannot contain tabs, line breaks or other control characters"));
    }
    // Reached only for a value outside the enumerators.
    return {};
}

QString CardExistsText(const QString& name, int language)
{
    // The name is put in place of %1 in whichever form Tr3 returns.
    return Tr3(language, QStringLiteral("控制卡\"%1\" 已经存在,请重新命名"),
               QStringLiteral("控制卡\"%1\" 已經存在,請重新命名"),
               QStringLiteral("The card \"%1\" already exists; choose another name"))
        .arg(name);
}

QString GroupExistsText(const QString& name, int language)
{
    return Tr3(language, QStringLiteral("节目组\"%1\" 已经存在,请重新命名"),
               QStringLiteral("節目組\"%1\" 已經存在,請重新命名"),
               QStringLiteral("The program group \"%1\" already exists; choose another name"))
        .arg(name);
}

QString EnterNameText(int language)
{
    return Tr3(language, QStringLiteral("请输入名称"), QStringLiteral("請輸入名稱"),
               QStringLiteral("Please enter a name"));
}

} // namespace qv
