#pragma once

#include "ui/find/CountsModel.h"

#include <QDialog>

class CatalogueSession;
class QPushButton;
class QTableView;

// The counts window: tallies per title, leading actor, supporting actor or
// category of the whole catalogue.
class FrmCounts : public QDialog {
    Q_OBJECT
public:
    FrmCounts(CatalogueSession &session, QWidget *parent);

    enum Tally { Title, LeadingActor, SupportingActor, Category, Year, Director };
    void runTally(Tally tally);
    void Grid1_Click(int column);

    QTableView *Grid1;
    QPushButton *cmdTitle, *cmdLeadingActor, *cmdSupportingActor, *cmdCategory, *cmdYear, *cmdDirector;
    CountsModel *model() const { return m_model; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setColumnWidths();
    CatalogueSession &m_session;
    CountsModel *m_model;
    bool m_sortFlag = false;
};
