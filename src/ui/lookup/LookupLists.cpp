#include "ui/lookup/LookupLists.h"

#include "db/Collation.h"

#include <QAbstractProxyModel>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QSignalBlocker>
#include <QStringListModel>

#include <algorithm>

namespace lookuplists {
namespace {

// Runs a change of the list with the box's text and change events kept as they were.
template <typename Fn> void quietly(QComboBox *box, Fn &&fn)
{
    const QSignalBlocker quiet(box);
    const QString text = box->currentText();
    fn();
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

// The suggestions for what is typed into a box: the rows of the box's list
// that begin with it, found by halving the sorted list rather than by
// reading every row, so a list of 150,000 actors answers each key at once.
// The completer filters these few as it always does.
class PrefixMatches : public QAbstractProxyModel {
public:
    PrefixMatches(QAbstractItemModel *list, QObject *parent) : QAbstractProxyModel(parent)
    {
        setSourceModel(list);
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(list, signal, this, [this] { match(m_prefix, true); });
        connect(list, &QAbstractItemModel::modelReset, this, [this] { match(m_prefix, true); });
        connect(list, &QAbstractItemModel::dataChanged, this, [this] { match(m_prefix, true); });
    }

    void match(const QString &prefix, bool again = false)
    {
        if (prefix == m_prefix && !again)
            return;
        beginResetModel();
        m_prefix = prefix;
        m_rows.clear();
        if (!prefix.isEmpty()) {
            QAbstractItemModel *list = sourceModel();
            const auto text = [list](int row) { return list->index(row, 0).data(Qt::EditRole).toString(); };
            int low = 0, high = list->rowCount();
            while (low < high) {
                const int mid = low + (high - low) / 2;
                if (db::compareCataloguePrefix(text(mid), prefix) < 0)
                    low = mid + 1;
                else
                    high = mid;
            }
            for (int row = low; row < list->rowCount(); ++row) {
                const QString t = text(row);
                if (db::compareCataloguePrefix(t, prefix) != 0)
                    break;
                if (t.startsWith(prefix, Qt::CaseInsensitive))
                    m_rows.append(row);
            }
        }
        endResetModel();
    }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override
    {
        return parent.isValid() || row < 0 || row >= m_rows.size() || column != 0 ? QModelIndex()
                                                                                 : createIndex(row, column);
    }
    QModelIndex parent(const QModelIndex &) const override { return {}; }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 1; }
    QModelIndex mapToSource(const QModelIndex &index) const override
    {
        return index.isValid() ? sourceModel()->index(m_rows[index.row()], index.column()) : QModelIndex();
    }
    QModelIndex mapFromSource(const QModelIndex &source) const override
    {
        const auto at = std::lower_bound(m_rows.begin(), m_rows.end(), source.row());
        return source.isValid() && at != m_rows.end() && *at == source.row()
            ? createIndex(int(at - m_rows.begin()), source.column())
            : QModelIndex();
    }

private:
    QString m_prefix;
    QList<int> m_rows;
};

// Gives a box its list and the suggestions that go with it.
void setList(QComboBox *box, QStringListModel *list)
{
    box->setModel(list); // also hands the list to the completer, which would read all of it per key
    // Every row is one line: the drop-down need not measure 150,000 of them.
    if (auto *view = qobject_cast<QListView *>(box->view()))
        view->setUniformItemSizes(true);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    QCompleter *completer = box->completer();
    QLineEdit *edit = box->lineEdit();
    if (!completer || !edit)
        return;
    auto *matches = new PrefixMatches(list, list);
    completer->setModel(matches);
    // Its suggestion list is one line a row too; a letter can match thousands.
    if (auto *popup = qobject_cast<QListView *>(completer->popup()))
        popup->setUniformItemSizes(true);
    QObject::connect(edit, &QLineEdit::textEdited, matches, [matches](const QString &text) { matches->match(text); });
}

} // namespace

void fill(const QList<QComboBox *> &boxes, QStringList values)
{
    std::stable_sort(values.begin(), values.end(),
                     [](const QString &a, const QString &b) { return db::compareCatalogueText(a, b) < 0; });
    fillSorted(boxes, values);
}

void fillSorted(const QList<QComboBox *> &boxes, const QStringList &values)
{
    // A list model filled in one go: thousands of actors load at once.
    for (QComboBox *box : boxes)
        quietly(box, [&] { setList(box, new QStringListModel(values, box)); });
}

int insert(const QList<QComboBox *> &boxes, const QString &value)
{
    if (boxes.isEmpty())
        return -1;
    QComboBox *first = boxes.first();
    // After every equal entry, found by halving: lists can be long.
    int at = 0, end = first->count();
    while (at < end) {
        const int mid = at + (end - at) / 2;
        if (db::compareCatalogueText(first->itemText(mid), value) <= 0)
            at = mid + 1;
        else
            end = mid;
    }
    for (QComboBox *box : boxes)
        quietly(box, [&] { box->insertItem(at, value); });
    return at;
}

void removeAt(const QList<QComboBox *> &boxes, int index)
{
    for (QComboBox *box : boxes)
        if (index >= 0 && index < box->count())
            quietly(box, [&] { box->removeItem(index); });
}

void removeValue(const QList<QComboBox *> &boxes, const QString &value)
{
    for (QComboBox *box : boxes)
        quietly(box, [&] {
            for (int i = box->count() - 1; i >= 0; --i)
                if (db::compareCatalogueText(box->itemText(i), value) == 0)
                    box->removeItem(i);
        });
}

void remove(const QList<QComboBox *> &boxes, const QString &value, int index, bool every)
{
    if (index >= 0)
        removeAt(boxes, index);
    if (every)
        removeValue(boxes, value);
}

} // namespace lookuplists
