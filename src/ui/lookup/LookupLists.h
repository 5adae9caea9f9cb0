#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;

// Every copy of a lookup list holds the same values in the same order:
// alphabetical, by the catalogue's own text comparison. Changing a list is
// never an edit of the entry shown, so the boxes keep their texts and raise
// no change events while their lists change.
namespace lookuplists {

void fill(const QList<QComboBox *> &boxes, QStringList values);
// The same with values already in that order (read through the catalogue's index).
void fillSorted(const QList<QComboBox *> &boxes, const QStringList &values);
// Inserts the value at its sorted place in every box; returns that place.
int insert(const QList<QComboBox *> &boxes, const QString &value);
void removeAt(const QList<QComboBox *> &boxes, int index);
// Removes every entry equal to the value (the catalogue's comparison).
void removeValue(const QList<QComboBox *> &boxes, const QString &value);
// Removes a deleted value: the entry at index (when not -1), and every equal
// entry too when every.
void remove(const QList<QComboBox *> &boxes, const QString &value, int index, bool every);

} // namespace lookuplists
