#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qv {

class Link;

// The frame-trace window ("term"): one line per frame sent in "输出" (a program block as a summary
// line: it is kilobytes long), one decoded line per frame
// received in "输入", while "启用" is ticked. Created once, shown without blocking.
class Tterm : public QDialog
{
    Q_OBJECT
public:
    explicit Tterm(Link* link, QWidget* parent = nullptr);
    // The window's texts in `language` (the traced lines are the card's bytes in any language).
    void setLanguage(int language);

    QCheckBox* started;
    QCheckBox* RzCheckBox1; // 十六进制 (output)
    QLabel* RzLabel1;       // 输出
    QPlainTextEdit* RzMemo1;
    QPushButton* RzBitBtn1; // 清除 (output)
    QLabel* RzLabel2;       // 输入
    QPlainTextEdit* RzMemo2;
    QCheckBox* RzCheckBox2; // 显示时间 (input)
    QCheckBox* RzCheckBox3; // 十六进制 (input)
    QPushButton* RzBitBtn2; // 清除 (input)

private:
    void onFrameSent(const QByteArray& frame);
    void onBlockSent(const QByteArray& frame);
    void onFrameReceived(const QByteArray& frame);
    // A line of the link's own about what arrives (a wait for a late answer), among the frames.
    void note(const QString& line);

    int m_language = 1;
};

} // namespace qv
