/*
 * Fixed message texts, each built by handing Tr3 a simplified Chinese, a traditional Chinese and
 * an English form so that the caller's language number picks one.
 */
#include "messagetexts.h"

#include "texts.h"

namespace qv {

QString AddFailedText(int language)
{
    return Tr3(language, QStringLiteral("添加失败"), QStringLiteral("新增失敗"), QStringLiteral("Adding failed"));
}

QString ProgramFullText(int language)
{
    return Tr3(language, QStringLiteral("节目已满!"), QStringLiteral("節目已滿!"),
               QStringLiteral("The card has no free slot for this program!"));
}

QString KeepOneCardText(int language)
{
    // The blank padding around the sentence is part of all three forms.
    return Tr3(language, QStringLiteral("      至少保留一个屏!      "), QStringLiteral("      至少保留一個屏!      "),
               QStringLiteral("      At least one screen must be kept!      "));
}

QString NoCardFoundText(int language)
{
    return Tr3(language, QStringLiteral("没有检测到控制卡"), QStringLiteral("沒有檢測到控制卡"),
               QStringLiteral("No card was found"));
}

} // namespace qv
