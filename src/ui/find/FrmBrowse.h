#pragma once

#include <QWidget>

class BrowseModel;
class CatalogueSession;
class CoverGridModel;
class QCheckBox;
class QLabel;
class QListView;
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
    // The same films as covers with their titles, and the toggle beside the table that shows them.
    QListView *lstCovers;
    QCheckBox *chkCovers;
    BrowseModel *model() const { return m_model; }
    CoverGridModel *coverModel() const { return m_covers; }
    // Shows the covers or the table (and remembers the choice in the catalogue).
    void showCovers(bool on);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setStartingColumnWidths();

    CatalogueSession &m_session;
    BrowseModel *m_model;
    CoverGridModel *m_covers;
    int currentRow() const;
};
