#pragma once

#include <QAbstractTableModel>

#include <vector>

// One row per distinct value with its tally, for the counts window's grid.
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
    // Sorts the data rows on a column; two numbers compare as numbers,
    // anything else as catalogue text.
    void sortOn(int column, bool ascending);
    QString text(int row, int column) const;

    // True when the text is a plain decimal number ("12", "-3.5", ".5"): the
    // only texts the sort takes for numbers ("Nan" and "Inf" are words).
    static bool isDecimalNumber(const QString &text, double *value = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // What a comparison needs of a value, made once per tally so that a
    // re-sort of hundreds of thousands of rows compares numbers only.
    struct Key {
        double number = 0;
        bool numeric = false;
        int rank = 0; // place of the value in catalogue text order
    };
    void rankValues();

    QString m_heading;
    std::vector<Row> m_rows;
    std::vector<Key> m_keys; // beside m_rows, in the same order
    bool m_ranked = false;
};
