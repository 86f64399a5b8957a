#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qv {

class Link;
class UpdateThrottle;

// The frame-trace window ("term"): one line per frame sent in "输出" (a program block as a summary
// line: it is kilobytes long), one decoded line per frame
// received in "输入", while "启用" is ticked. Created once, shown without blocking. Lines reach
// the two lists a few times a second, the newest kLinesPerUpdate at a time, and each list keeps the
// newest kMaxLines. Object name "Tterm".
class TerminalWindow : public QDialog
{
    Q_OBJECT
public:
    // Lines each list keeps (a trace left on for hours, a line flooding with frames).
    static constexpr int kMaxLines = 5000;
    // Lines one update adds at most: more than anyone reads in a quarter of a second, few enough
    // that laying them out never holds up the window.
    static constexpr int kLinesPerUpdate = 500;

    explicit TerminalWindow(Link* link, QWidget* parent = nullptr);
    // The window's texts in `language` (the traced lines are the card's bytes in any language).
    void setLanguage(int language);

    // Controls by object name (the language table and the tests find them so):
    //   started      enabledCheck
    //   RzCheckBox1  outputHexCheck
    //   RzLabel1     outputLabel
    //   RzMemo1      outputView
    //   RzBitBtn1    clearOutputButton
    //   RzLabel2     inputLabel
    //   RzMemo2      inputView
    //   RzCheckBox2  inputTimeCheck
    //   RzCheckBox3  inputHexCheck
    //   RzBitBtn2    clearInputButton
    QCheckBox* enabledCheck;
    QCheckBox* outputHexCheck; // 十六进制 (output)
    QLabel* outputLabel;       // 输出
    QPlainTextEdit* outputView;
    QPushButton* clearOutputButton; // 清除 (output)
    QLabel* inputLabel;       // 输入
    QPlainTextEdit* inputView;
    QCheckBox* inputTimeCheck; // 显示时间 (input)
    QCheckBox* inputHexCheck; // 十六进制 (input)
    QPushButton* clearInputButton; // 清除 (input)

private:
    // Lines on their way into one list: the newest wait, older ones are only counted as left out.
    struct Pending
    {
        QPlainTextEdit* memo = nullptr;
        UpdateThrottle* update = nullptr;
        QStringList lines;
        qint64 leftOut = 0;
    };
    void onFrameSent(const QByteArray& frame);
    void onBlockSent(const QByteArray& frame);
    void onFrameReceived(const QByteArray& frame);
    // A line of the link's own about what arrives (a wait for a late answer), among the frames.
    void note(const QString& line);

    void add(Pending& to, QString line);
    void flush(Pending& from);
    void clear(Pending& list);

    Pending m_out;
    Pending m_in;
    int m_language = 1;
};

} // namespace qv
