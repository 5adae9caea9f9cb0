#pragma once

#include <QAbstractTableModel>
#include <QDialog>

class CatalogueSession;
class QPushButton;
class QTableView;

// One row per distinct value with its tally.
class CountsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    struct Row {
        QString value;
        qint64 count;
    };
    void setHeading(const QString &heading);
    void setRows(std::vector<Row> rows);
    const std::vector<Row> &rows() const { return m_rows; }
    // Sorts the data rows on a column; numbers compare as numbers.
    void sortOn(int column, bool ascending);
    QString text(int row, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString m_heading;
    std::vector<Row> m_rows;
};

// The counts window: tallies per title, leading actor, supporting actor or
// category of the whole catalogue.
class FrmCounts : public QDialog {
    Q_OBJECT
public:
    FrmCounts(CatalogueSession &session, QWidget *parent);

    enum Tally { Title, LeadingActor, SupportingActor, Category };
    void runTally(Tally tally);
    void Grid1_Click(int column);

    QTableView *Grid1;
    QPushButton *cmdTitle, *cmdLeadingActor, *cmdSupportingActor, *cmdCategory;
    CountsModel *model() const { return m_model; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setColumnWidths();
    CatalogueSession &m_session;
    CountsModel *m_model;
    bool m_sortFlag = false;
};
