#include "ui/lookup/LookupLists.h"

#include "db/Collation.h"

#include <QComboBox>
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
        quietly(box, [&] { box->setModel(new QStringListModel(values, box)); });
}

int insert(const QList<QComboBox *> &boxes, const QString &value)
{
    if (boxes.isEmpty())
        return -1;
    QComboBox *first = boxes.first();
    int at = 0;
    while (at < first->count() && db::compareCatalogueText(first->itemText(at), value) <= 0)
        ++at;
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
