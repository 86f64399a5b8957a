#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QSpinBox;

namespace qv {

class Link;
class ProjectStore;

// "重新设置ID": gives a program a new number (its first slot) when the slots from there are free
// among the card's other programs, and can delete the program's current slots from the card.
// Shown without blocking the main window; filled again each time it opens. Object name "Tsetidf".
class Tsetidf : public QDialog
{
    Q_OBJECT
public:
    Tsetidf(ProjectStore* store, Link* link, int language, QWidget* parent = nullptr);

    // Shows the stored program `programId`: its number, name and page count. False when the store
    // no longer has it.
    bool Fill(int programId);
    int programId() const { return m_programId; }
    // The language of the messages (the captions come from the language table).
    void setLanguage(int language) { m_language = language; }

    // 确定: checks the new number on the store, stores it and closes; a refusal keeps it open.
    void RzBitBtn1Click();
    // 从控制卡中删除原节目: deletes the slots the program occupies now from the card.
    void RzBitBtn3Click();

    // Controls by object name (the language table and the tests find them so):
    //   RzLabel2        oldNumberCaption
    //   RzLabel3        oldNumberLabel
    //   RzLabel1        newNumberCaption
    //   RzNumericEdit1  newNumberSpin
    //   pname           programNameLabel
    //   RzLabel4        deleteFirstTip
    //   RzBitBtn1       okButton
    //   RzBitBtn2       cancelButton
    //   RzBitBtn3       deleteFromCardButton
    QLabel* RzLabel2 = nullptr; // 原编号：
    QLabel* RzLabel3 = nullptr; // the old number
    QLabel* RzLabel1 = nullptr; // 新编号：
    QSpinBox* RzNumericEdit1 = nullptr;
    QLabel* pname = nullptr;
    QLabel* RzLabel4 = nullptr; // the tip on deleting first
    QPushButton* RzBitBtn1 = nullptr;
    QPushButton* RzBitBtn2 = nullptr;
    QPushButton* RzBitBtn3 = nullptr;

signals:
    // The store holds the program's new number: its node in the card tree and an open editor of it
    // follow.
    void renumbered(int programId);
    // A deletion from the card ended: the card answered (true), or it did not in time or the frame
    // could not be sent (false). Told after the operator has been.
    void deletionFinished(bool deleted);

private:
    ProjectStore* m_store;
    Link* m_link;
    int m_language;
    int m_programId = -1;
};

// "删除信息": removes a program from the card, from the project, or from both. From both, the
// project changes only once the card has confirmed its deletion, so the two stay consistent.
// Object name "Tdelmsgf".
class Tdelmsgf : public QDialog
{
    Q_OBJECT
public:
    Tdelmsgf(ProjectStore* store, Link* link, int language, QWidget* parent = nullptr);

    // The program the next choice acts on.
    void setProgram(int programId) { m_programId = programId; }
    int programId() const { return m_programId; }
    void setLanguage(int language) { m_language = language; }

    void RzBitBtn1Click(); // 从屏中删除
    void RzBitBtn2Click(); // 软件中删除
    void RzBitBtn3Click(); // 屏和软件中都删除

    // Controls by object name (the language table and the tests find them so):
    //   RzBitBtn1  deleteFromCardButton
    //   RzBitBtn2  deleteFromProjectButton
    //   RzBitBtn3  deleteFromBothButton
    //   RzBitBtn4  closeButton
    //   RzLabel1   fromCardNote
    //   RzLabel2   fromProjectNote
    //   RzLabel3   fromBothNote
    QPushButton* RzBitBtn1 = nullptr;
    QPushButton* RzBitBtn2 = nullptr;
    QPushButton* RzBitBtn3 = nullptr;
    QPushButton* RzBitBtn4 = nullptr; // 关闭
    QLabel* RzLabel1 = nullptr;
    QLabel* RzLabel2 = nullptr;
    QLabel* RzLabel3 = nullptr;

signals:
    // The program's row is gone from the store: its node and an open editor of it go too.
    void removedFromProject(int programId);
    // A deletion from the card ended (see ProgramNumberDialog::deletionFinished).
    void deletionFinished(bool deleted);

private:
    bool removeFromProject(int programId);

    ProjectStore* m_store;
    Link* m_link;
    int m_language;
    int m_programId = -1;
};

} // namespace qv
