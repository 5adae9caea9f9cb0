#pragma once

#include <QWidget>

class BrowseModel;
class CatalogueSession;
class QLabel;
class QTableView;

// The browse window: every entry of the set the main window works on, in a
// grid of every column; a double-click makes that entry the current one.
class FrmBrowse : public QWidget {
    Q_OBJECT
public:
    FrmBrowse(CatalogueSession &session, QWidget *parent);

    // Fills the grid from the set the main window shows (the session shows
    // the progress; Esc on the main window stops it).
    void fill();
    void Grid1_DblClick(int row);

    QTableView *Grid1;
    QLabel *Label1;
    BrowseModel *model() const { return m_model; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setStartingColumnWidths();

    CatalogueSession &m_session;
    BrowseModel *m_model;
};
