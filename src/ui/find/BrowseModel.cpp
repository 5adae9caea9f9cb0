#include "ui/find/BrowseModel.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/MainTable.h"
#include "db/Statements.h"

BrowseModel::BrowseModel(QObject *parent) : QAbstractTableModel(parent) {}

const QStringList &BrowseModel::headings()
{
    static const QStringList h = [] {
        QStringList captions;
        for (const db::Column &c : db::mainColumns())
            captions.append(QLatin1String(c.caption));
        return captions;
    }();
    return h;
}

const QStringList &BrowseModel::columns()
{
    static const QStringList c = db::mainColumnNames();
    return c;
}

void BrowseModel::reset(db::Connection *connection)
{
    beginResetModel();
    m_connection = connection;
    m_keys.clear();
    m_cache.clear();
    m_fetch = QSqlQuery();
    try {
        m_fetch = connection->prepare(db::sql::entryById());
    } catch (const db::DbError &) {
        m_connection = nullptr; // an empty grid then
    }
    endResetModel();
}

void BrowseModel::setKeys(QList<qint64> keys)
{
    beginResetModel();
    m_keys = std::move(keys);
    m_cache.clear();
    endResetModel();
}

const QStringList *BrowseModel::rowTexts(int row) const
{
    if (!m_connection || row < 0 || row >= m_keys.size())
        return nullptr;
    const qint64 key = m_keys[row];
    if (QStringList *hit = m_cache.object(key))
        return hit;
    auto *texts = new QStringList;
    m_fetch.bindValue(0, key);
    if (m_fetch.exec() && m_fetch.next())
        for (int c = 0; c < columns().size(); ++c)
            texts->append(m_fetch.value(c).toString()); // a Null gives an empty cell
    m_fetch.finish();
    while (texts->size() < columns().size())
        texts->append(QString());
    m_cache.insert(key, texts);
    return texts;
}

QString BrowseModel::cell(int row, int column) const
{
    const QStringList *t = rowTexts(row);
    return t ? t->value(column) : QString();
}

int BrowseModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_keys.size());
}

int BrowseModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns().size());
}

QVariant BrowseModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    if (role == Qt::ToolTipRole)
        return QStringLiteral("Double click to go to record on the Main Form.");
    return cell(index.row(), index.column());
}

QVariant BrowseModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal)
        return headings().value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
