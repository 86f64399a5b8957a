#pragma once

#include "store/names.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace qv {

class ProjectStore;

// New-card dialog: name and geometry of a card. OK refuses an empty name, a size no card can drive
// and a name another card already has. Object name "TNcardform".
class TNcardform : public QDialog
{
    Q_OBJECT
public:
    explicit TNcardform(ProjectStore* store, QWidget* parent = nullptr);

    // Before each new card: `language` chooses the texts made in code, and a name that is empty or
    // already a card's gives way to the first free "新卡N", so OK is not refused before anything
    // was typed. A free name typed last time stays.
    void PrepareNewCard(int language);
    // The dialog's texts that the language table does not carry, and its messages, in `language`.
    void setLanguage(int language);

    // Controls by object name (the language table and the tests find them so):
    //   na           nameLabel
    //   Edit1        nameEdit
    //   RzLabel5     widthLabel
    //   pwidth       widthSpin
    //   RzLabel1     heightLabel
    //   pheight      heightSpin
    //   RzLabel2     colorLabel
    //   pcolor       colorCombo
    //   RzLabel3     oeLabel
    //   poe          oeCombo
    //   RzLabel4     addressLabel
    //   paddr        addressSpin
    //   RzLabel10    scanLabel
    //   RzComboBox7  scanCombo
    //   RzCheckBox3  mirrorCheck
    //   RzCheckBox1  invertCheck
    //   BitBtn1      okButton
    //   BitBtn2      cancelButton
    QLabel* na = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLabel* RzLabel5 = nullptr; // width
    QSpinBox* pwidth = nullptr;
    QLabel* RzLabel1 = nullptr; // height
    QSpinBox* pheight = nullptr;
    QLabel* RzLabel2 = nullptr; // colour
    QComboBox* pcolor = nullptr;
    QLabel* RzLabel3 = nullptr; // OE
    QComboBox* poe = nullptr;
    QLabel* RzLabel4 = nullptr;  // address, hidden
    QSpinBox* paddr = nullptr;   // hidden: nothing sends or reads a card address, it is stored as 0
    QLabel* RzLabel10 = nullptr; // scan type
    QComboBox* RzComboBox7 = nullptr;
    QCheckBox* RzCheckBox3 = nullptr; // mirror
    QCheckBox* RzCheckBox1 = nullptr; // invert
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

private:
    void BitBtn1Click();
    ProjectStore* m_store;
    int m_language = 1;
};

// New-group dialog: a group name unique within its card. Object name "Tngpform".
class Tngpform : public QDialog
{
    Q_OBJECT
public:
    explicit Tngpform(ProjectStore* store, QWidget* parent = nullptr);

    // The card the group will belong to; its groups are the ones compared.
    void setCardId(int id) { m_cardId = id; }
    // The dialog's texts and messages in `language`; a name field still holding the default name
    // takes the new language's.
    void setLanguage(int language);

    // Controls by object name (the language table and the tests find them so):
    //   na         nameLabel
    //   Edit1      nameEdit
    //   OKBtn      okButton
    //   CancelBtn  cancelButton
    QLabel* na = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

private:
    void OKBtnClick();
    ProjectStore* m_store;
    int m_cardId = -1;
    int m_language = 1;
};

// Rename dialog for cards, programs and groups. Every new name is compared with the card names.
// Object name "Thintform".
class Thintform : public QDialog
{
    Q_OBJECT
public:
    explicit Thintform(ProjectStore* store, QWidget* parent = nullptr);
    // The dialog's texts that the language table does not carry, and its messages, in `language`.
    void setLanguage(int language);

    // Controls by object name (the language table and the tests find them so):
    //   RzLabel1   nameLabel
    //   RzEdit1    nameEdit
    //   RzBitBtn1  okButton
    //   RzBitBtn2  cancelButton
    QLabel* RzLabel1 = nullptr;
    QLineEdit* RzEdit1 = nullptr;
    QPushButton* RzBitBtn1 = nullptr;
    QPushButton* RzBitBtn2 = nullptr;

private:
    void RzBitBtn1Click();
    ProjectStore* m_store;
    int m_language = 1;
};

} // namespace qv
