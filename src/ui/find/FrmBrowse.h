#pragma once

#include <QWidget>

class BrowseModel;
class FrmMain;
class QLabel;
class QTableView;

// The browse window: every entry of the set the main window works on, in a
// nine-column grid; a double-click makes that entry the current one.
class FrmBrowse : public QWidget {
    Q_OBJECT
public:
    explicit FrmBrowse(FrmMain *main);

    // Fills the grid from the set the main window shows, under the main
    // window's progress bar; Esc on the main window stops it.
    void fill();
    void Grid1_DblClick(int row);

    QTableView *Grid1;
    QLabel *Label1;
    BrowseModel *model() const { return m_model; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    FrmMain *m_main;
    BrowseModel *m_model;
};
