#include "ui/find/CountsModel.h"

#include "app/Feedback.h"
#include "db/Collation.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <optional>

namespace {

// Above this many rows a sort may take a noticeable moment.
constexpr size_t kBusyRows = 20000;

} // namespace

bool CountsModel::isDecimalNumber(const QString &text, double *value)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        ++i;
    bool digits = false, point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits = true;
        else if (c == QLatin1Char('.') && !point)
            point = true;
        else
            return false;
    }
    if (!digits)
        return false;
    if (value)
        *value = t.toDouble();
    return true;
}

void CountsModel::setHeading(const QString &heading)
{
    beginResetModel();
    m_heading = heading;
    m_rows.clear();
    m_keys.clear();
    m_ranked = false;
    endResetModel();
}

void CountsModel::setRows(std::vector<Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_keys.assign(m_rows.size(), Key{});
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_keys[i].numeric = isDecimalNumber(m_rows[i].value, &m_keys[i].number);
    m_ranked = false;
    endResetModel();
}

void CountsModel::rankValues()
{
    // The database hands the groups over in the column's collation already;
    // check that in one pass and sort only when it did not.
    std::vector<size_t> order(m_rows.size());
    std::iota(order.begin(), order.end(), size_t(0));
    const auto before = [this](size_t a, size_t b) {
        return db::compareCatalogueText(m_rows[a].value, m_rows[b].value) < 0;
    };
    bool inOrder = true;
    for (size_t i = 1; i < order.size() && inOrder; ++i)
        inOrder = !before(i, i - 1);
    if (!inOrder)
        std::stable_sort(order.begin(), order.end(), before);
    int rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && before(order[i - 1], order[i]))
            ++rank;
        m_keys[order[i]].rank = rank;
    }
    m_ranked = true;
}

QString CountsModel::text(int row, int column) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return {};
    if (column == 1)
        return m_rows[row].value;
    if (column == 2)
        return QString::number(m_rows[row].count);
    return {};
}

void CountsModel::sortOn(int column, bool ascending)
{
    std::optional<feedback::BusyPointer> busy;
    if (m_rows.size() > kBusyRows)
        busy.emplace();
    if (column == 1 && !m_ranked)
        rankValues();

    // Sort positions, then move the rows once.
    std::vector<size_t> order(m_rows.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::function<bool(size_t, size_t)> less;
    if (column == 2) {
        less = [this](size_t a, size_t b) { return m_rows[a].count < m_rows[b].count; };
    } else if (column == 1) {
        less = [this](size_t a, size_t b) {
            const Key &ka = m_keys[a], &kb = m_keys[b];
            if (ka.numeric && kb.numeric)
                return ka.number < kb.number;
            return ka.rank < kb.rank;
        };
    }
    if (less) {
        if (ascending)
            std::stable_sort(order.begin(), order.end(), less);
        else
            std::stable_sort(order.begin(), order.end(), [&less](size_t a, size_t b) { return less(b, a); });
    }

    beginResetModel();
    std::vector<Row> rows;
    std::vector<Key> keys;
    rows.reserve(m_rows.size());
    keys.reserve(m_keys.size());
    for (size_t i : order) {
        rows.push_back(std::move(m_rows[i]));
        keys.push_back(m_keys[i]);
    }
    m_rows = std::move(rows);
    m_keys = std::move(keys);
    endResetModel();
}

int CountsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CountsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant CountsModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::DisplayRole)
        return text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole && index.column() == 2)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole)
        return QStringLiteral("Click a column to change the sort order.");
    return {};
}

QVariant CountsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    return section == 1 ? m_heading : section == 2 ? QStringLiteral("Count") : QString();
}
