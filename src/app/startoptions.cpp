#include "startoptions.h"

#include "texts.h"

#include <QTextStream>

namespace qv {

QString ApplicationUsage(int language)
{
    return Tr3(language,
               "用法: quorvex [--store 文件] [--grab 文件]\n"
               "      quorvex --help | --version\n\n"
               "编辑LED显示屏的节目并发送到控制卡。\n\n"
               "  --store 文件   要打开的项目数据库（默认：环境变量 QUORVEX_STORE 指定的文件；否则程序所在\n"
               "                 文件夹可写时为其中的 set.qvd；否则为用户数据文件夹中的 quorvex/set.qvd）\n"
               "  --grab 文件    窗口出现后把屏幕截图保存到文件，然后退出\n"
               "  --help         显示本说明并退出\n"
               "  --version      显示版本并退出\n",
               "用法: quorvex [--store 檔案] [--grab 檔案]\n"
               "      quorvex --help | --version\n\n"
               "編輯LED顯示屏的節目並傳送到控制卡。\n\n"
               "  --store 檔案   要開啟的專案資料庫（預設：環境變數 QUORVEX_STORE 指定的檔案；否則程式所在\n"
               "                 資料夾可寫入時為其中的 set.qvd；否則為使用者資料資料夾中的 quorvex/set.qvd）\n"
               "  --grab 檔案    視窗出現後把螢幕截圖儲存到檔案，然後結束\n"
               "  --help         顯示本說明並結束\n"
               "  --version      顯示版本並結束\n",
               "usage: quorvex [--store FILE] [--grab FILE]\n"
               "       quorvex --help | --version\n\n"
               "Edits the programs of LED message displays and sends them to the controller cards.\n\n"
               "  --store FILE   the project store to open (default: the file QUORVEX_STORE names; else\n"
               "                 set.qvd beside the program when its folder is writable; else\n"
               "                 quorvex/set.qvd in the user's data folder)\n"
               "  --grab FILE    saves a picture of the screen once the window is up, then quits\n"
               "  --help         prints this text and exits\n"
               "  --version      prints the version and exits\n");
}

int AnswerInfoOptions(const QStringList& arguments, QTextStream& out, int language)
{
    // The program's name comes first; an option's value (a store named "-h") is not an option.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == u"--store" || a == u"--grab") {
            ++i;
            continue;
        }
        if (a == u"--help" || a == u"-h" || a == u"-?") {
            out << ApplicationUsage(language);
            out.flush();
            return 0;
        }
        if (a == u"--version" || a == u"-v") {
            out << "quorvex " QUORVEX_VERSION " (Qt " << qVersion() << ")\n";
            out.flush();
            return 0;
        }
    }
    return -1;
}

} // namespace qv
