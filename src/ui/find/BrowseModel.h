#pragma once

#include <QAbstractTableModel>
#include <QCache>
#include <QSqlQuery>
#include <QStringList>

namespace db { class Connection; }

// The browse grid's rows: only the row ids are held, in the order of the set
// being browsed; a row's texts are read when the view asks for them and
// kept in a small cache. A catalogue of a million entries costs 8 MB here.
class BrowseModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit BrowseModel(QObject *parent = nullptr);

    static const QStringList &headings();
    static const QStringList &columns();

    void reset(db::Connection *connection);
    void setKeys(QList<qint64> keys);
    // The film's identity on a row, or -1.
    qint64 key(int row) const { return row >= 0 && row < m_keys.size() ? m_keys[row] : -1; }
    // The text of one cell, read straight from the catalogue.
    QString cell(int row, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const QStringList *rowTexts(int row) const;

    db::Connection *m_connection = nullptr;
    QList<qint64> m_keys;
    mutable QSqlQuery m_fetch;
    mutable QCache<qint64, QStringList> m_cache{4096};
};
