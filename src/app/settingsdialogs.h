#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace qv {

class ProjectStore;

// Access-code dialog. The caller sets Tag to -1, shows it modally and goes on only when Tag is 1.
// Object name "Tpasswdf".
class Tpasswdf : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(int Tag MEMBER Tag)
    Q_PROPERTY(QString WrongCodeText MEMBER WrongCodeText)
public:
    explicit Tpasswdf(ProjectStore* store, QWidget* parent = nullptr);
    // The title in `language`; the other texts come from the language table.
    void setLanguage(int language);

    // Controls by object name (the language table and the tests find them so):
    //   RzLabel1   codeLabel
    //   RzEdit1    codeEdit
    //   RzBitBtn1  okButton
    //   RzBitBtn2  cancelButton
    QLabel* RzLabel1 = nullptr;
    QLineEdit* RzEdit1 = nullptr;
    QPushButton* RzBitBtn1 = nullptr;
    QPushButton* RzBitBtn2 = nullptr;
    int Tag = -1;
    // Shown for a wrong code; set by the language.
    QString WrongCodeText;

private:
    void RzBitBtn1Click();
    ProjectStore* m_store;
};

// Software settings: three options nothing reads, and the store compaction. Object name "Tsetform".
class Tsetform : public QDialog
{
    Q_OBJECT
public:
    explicit Tsetform(ProjectStore* store, QWidget* parent = nullptr);
    // Every text of the dialog in `language` (the language table has none of them).
    void setLanguage(int language);

    // Controls by object name (the language table and the tests find them so):
    //   RzPageControl1  pageTabs
    //   TabSheet1       generalPage
    //   RzCheckBox1     autoNumberCheck
    //   RzBitBtn1       autoNumberHelpButton
    //   showht          showHintsCheck
    //   RzCheckBox2     rtfScreenSizeCheck
    //   RzBitBtn3       compactButton
    //   RzBitBtn4       compactHelpButton
    //   RzBitBtn2       okButton
    QTabWidget* RzPageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QCheckBox* RzCheckBox1 = nullptr;
    QPushButton* RzBitBtn1 = nullptr;
    QCheckBox* showht = nullptr;
    QCheckBox* RzCheckBox2 = nullptr;
    QPushButton* RzBitBtn3 = nullptr;
    QPushButton* RzBitBtn4 = nullptr;
    QPushButton* RzBitBtn2 = nullptr;

signals:
    // After a compaction attempt; the store is whole either way.
    void compacted(bool ok);

private:
    void RzBitBtn3Click();
    ProjectStore* m_store;
    int m_language = 1;
};

// About box: the application's name and version. Object name "TAboutBox".
class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    // The version line and the button in `language`; the title comes from the language table.
    void setLanguage(int language);

    // Controls by object name (the language table and the tests find them so):
    //   ProductName  productNameLabel
    //   Version      versionLabel
    //   OKButton     okButton
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QPushButton* OKButton = nullptr;

protected:
    // The box is far narrower than its contents would make it on their own: it stays as wide as its
    // title needs beside the title bar's icon and buttons.
    void changeEvent(QEvent* event) override;
};

} // namespace qv
