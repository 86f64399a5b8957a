#pragma once

#include <QMainWindow>

class QMdiArea;
class QTreeWidget;

namespace qv {

class ProjectStore;

// The application window: the card tree on the left, editor windows in the MDI area.
class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainForm(ProjectStore* store, QWidget* parent = nullptr);

    ProjectStore* store() const { return m_store; }
    void BuildTree();

private:
    ProjectStore* m_store;
    QTreeWidget* mtree = nullptr;
    QMdiArea* m_mdi = nullptr;
};

} // namespace qv
