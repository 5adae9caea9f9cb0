// Filling the main window's lookup lists from their tables.
#include "ui/main/FrmMain.h"

#include "app/ErrorText.h"
#include "app/Feedback.h"
#include "app/ModMain.h"
#include "db/DbError.h"

#include <QComboBox>
#include <QScopeGuard>
#include <QSignalBlocker>

#include <memory>
#include <vector>

namespace {

// Appends the column's values; rows with a Null or empty value are skipped,
// so one bad row never cuts a list short.
void appendValues(db::Recordset &rs, const QString &column, const QList<QComboBox *> &boxes)
{
    // Filling a list is not an edit of the entry shown: the texts stay as they are.
    std::vector<std::unique_ptr<QSignalBlocker>> quiet;
    QStringList texts;
    for (QComboBox *box : boxes) {
        quiet.push_back(std::make_unique<QSignalBlocker>(box));
        texts.append(box->currentText());
    }
    const auto restore = qScopeGuard([&] {
        for (qsizetype i = 0; i < boxes.size(); ++i)
            boxes[i]->setEditText(texts[i]);
    });
    while (!rs.eof()) {
        const QVariant v = rs.value(column);
        if (!v.isNull() && !v.toString().isEmpty())
            for (QComboBox *box : boxes)
                box->addItem(v.toString());
        rs.moveNext();
    }
}

} // namespace

void FrmMain::fillList(QComboBox *box, const char *sql, const char *column, const char *procedure)
{
    ModMain &g = modMain();
    db::Recordset &rs = box == CmbCategory ? g.CategoryRecordset
                        : box == CmbRated  ? g.RatedRecordset
                                           : g.MediaTypeRecordset;
    try {
        {
            const QSignalBlocker quiet(box);
            const QString text = box->currentText();
            box->clear();
            box->setEditText(text);
        }
        rs.open(g.CatalogueConnection, QLatin1String(sql), db::CursorType::ForwardOnly, db::LockType::ReadOnly);
        appendValues(rs, QLatin1String(column), {box});
        rs.close();
    } catch (const db::DbError &e) {
        rs.close();
        feedback::msgBox(errortext::procedure(e, errortext::inForm(QLatin1String(procedure))));
    }
}

void FrmMain::GetCategory()
{
    fillList(CmbCategory, "Select Category from Category", "category", "GetCategory");
}

void FrmMain::GetRated()
{
    fillList(CmbRated, "Select Rated from Rated", "Rated", "GetRated");
}

void FrmMain::GetMediaType()
{
    fillList(CmbMediaType, "Select MediaType from MediaType", "MediaType", "GetMediaType");
}

void FrmMain::GetActors()
{
    ModMain &g = modMain();
    try {
        for (QComboBox *box : {CmbActor1, CmbActor2}) {
            const QSignalBlocker quiet(box);
            const QString text = box->currentText();
            box->clear();
            box->setEditText(text);
        }
        g.ActorsRecordset.open(g.CatalogueConnection, QStringLiteral("Select Actors from Actors"),
                               db::CursorType::Dynamic, db::LockType::Optimistic);
        appendValues(g.ActorsRecordset, QStringLiteral("Actors"), {CmbActor1, CmbActor2});
    } catch (const db::DbError &e) {
        feedback::msgBox(errortext::procedure(e, QStringLiteral(") in procedure GetActors of Form FrmMain")));
    }
}
