// The main window's lookup lists: filling them, adding an unknown actor while
// adding entries, and opening the four list editors.
#include "ui/main/FrmMain.h"

#include "app/ErrorText.h"
#include "app/Feedback.h"
#include "app/ModMain.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "ui/lookup/FrmLookup.h"
#include "ui/lookup/LookupLists.h"

#include <QAction>
#include <QComboBox>
#include <QSqlQuery>
#include <QLabel>
#include <QPushButton>

using feedback::Answer;
using feedback::Buttons;
using feedback::Icon;

// Picks the recordset by box: the category box uses CategoryRecordset, the rated box
// RatedRecordset, and any other box MediaTypeRecordset. The box is emptied before the query opens,
// so a failed read leaves it empty rather than holding the old list. fill then sorts the read
// values by the catalogue's comparison.
void FrmMain::fillList(QComboBox *box, const char *sql, const char *column, const char *procedure)
{
    ModMain &g = modMain();
    db::Recordset &rs = box == CmbCategory ? g.CategoryRecordset
                        : box == CmbRated  ? g.RatedRecordset
                                           : g.MediaTypeRecordset;
    try {
        lookuplists::fill({box}, {});
        rs.open(g.CatalogueConnection, QLatin1String(sql), db::CursorType::ForwardOnly, db::LockType::ReadOnly);
        lookuplists::fill({box}, lookuplists::readValues(rs, QLatin1String(column)));
        rs.close();
    } catch (const db::DbError &e) {
        // Closed here too, so the recordset is not left open when the next fill tries to open it.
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

// Created on first use and then kept, so its value box stays one of the actor lists that every
// later fill and insert updates.
FrmLookup *FrmMain::actorEditor()
{
    // The actor editor lives, hidden, from the first time its list is filled.
    if (!m_frmActors)
        m_frmActors = new FrmLookup(FrmLookup::Actors, this);
    return m_frmActors;
}

QList<QComboBox *> FrmMain::actorLists()
{
    // Calling this may create the actor editor, so its value box is filled along with the two
    // actor boxes on the main window.
    return {CmbActor1, CmbActor2, actorEditor()->valueBox()};
}

// All three actor lists are emptied first. ActorsRecordset is opened dynamic and optimistic
// because AutoAddActorFrom later searches it and adds rows to it. The names shown are read by a
// separate query that leaves out empty names and orders ties by rowid, so fillSorted can skip
// sorting.
void FrmMain::GetActors()
{
    ModMain &g = modMain();
    const QList<QComboBox *> lists = actorLists();
    try {
        lookuplists::fill(lists, {});
        g.ActorsRecordset.open(g.CatalogueConnection, QStringLiteral("Select Actors from Actors"),
                               db::CursorType::Dynamic, db::LockType::Optimistic);
        // The list is read in one pass along the index on the names, which
        // already holds them in the lists' order.
        QSqlQuery names = g.CatalogueConnection.prepare(
            QStringLiteral("SELECT Actors FROM Actors WHERE Actors <> '' ORDER BY Actors, rowid"));
        // A failed exec becomes a DbError, so the single catch below reports it like an error from
        // opening the recordset.
        if (!names.exec())
            db::throwQueryError(names, QStringLiteral("The actors could not be read"));
        QStringList values;
        while (names.next())
            values.append(names.value(0).toString());
        lookuplists::fillSorted(lists, values);
    } catch (const db::DbError &e) {
        feedback::msgBox(errortext::procedure(e, QStringLiteral(") in procedure GetActors of Form FrmMain")));
    }
}

// Acts only in add mode and only for names of two or more characters: "Al" is checked, "A" is not.
// A name missing from the table is added straight away when AutoAddActor is set, and otherwise
// only after the user answers Yes.
void FrmMain::AutoAddActorFrom(QComboBox *box)
{
    ModMain &g = modMain();
    const QString name = box->currentText();
    if (name.size() < 2 || !InAddMode)
        return;
    try {
        bool found = false;
        try {
            // On an empty table moveFirst throws a no-current-row error, and the inner catch
            // counts that as not found.
            g.ActorsRecordset.moveFirst();
            found = g.ActorsRecordset.find(QStringLiteral("Actors"), db::FindOp::Equal, name);
        } catch (const db::DbError &e) {
            if (!e.isNoCurrentRow()) // an empty list simply has no such name
                throw;
        }
        if (found)
            return;
        if (!g.AutoAddActor
            && feedback::msgBox(QStringLiteral("Name not in Actor Database\r\nWould you like to add it?"),
                                Buttons::YesNo, Icon::Question) != Answer::Yes)
            return;
        g.ActorsRecordset.addNew();
        g.ActorsRecordset.setValue(QStringLiteral("Actors"), name);
        g.ActorsRecordset.update();
        // Runs only after update has succeeded, so the lists never show a name that the table
        // lacks.
        lookuplists::insert(actorLists(), name);
    } catch (const db::DbError &e) {
        try {
            // Drops a half-made new row so the recordset is not left in add mode. A failure here
            // is ignored so the user sees the first error.
            g.ActorsRecordset.cancelUpdate();
        } catch (const db::DbError &) {
        }
        feedback::msgBox(QStringLiteral("The actor \"%1\" could not be added to the list of actors.\r\n\r\n%2")
                             .arg(name, e.description()),
                         Buttons::OkOnly, Icon::Exclamation);
    }
}

// The actor editor is the kept one, hidden again on leaving. Every other member gets an editor on
// the stack that is destroyed when this returns. The opening text is shown before the modal window
// blocks.
void FrmMain::openEditor(int which, const QString &opening, const QString &closing)
{
    const auto member = FrmLookup::Member(which);
    lblMsgBar1->setText(opening);
    bool shown = false;
    if (member == FrmLookup::Actors) {
        shown = actorEditor()->showModal();
    } else {
        FrmLookup editor(member, this);
        shown = editor.showModal();
    }
    // A window that never opened is not said to have closed.
    lblMsgBar1->setText(shown ? closing : QString());
}

// The opener lambda is generic over sender and signal, so buttons and menu actions share one
// wiring. It makes eight connections in total: four buttons and four menu items, with each editor
// reachable both ways.
void FrmMain::connectLookups()
{
    const auto opener = [this](auto *sender, auto signal, FrmLookup::Member m, const char *opening,
                               const char *closing) {
        connect(sender, signal, this, [=, this] {
            openEditor(m, QLatin1String(opening), QLatin1String(closing));
        });
    };
    opener(cmdActorsLookup, &QPushButton::clicked, FrmLookup::Actors, "Opening Actors Form...", "Closed Actors Form");
    opener(cmdCategoryLookup, &QPushButton::clicked, FrmLookup::Category, "Opening Category Form...",
           "Closed Category Form");
    opener(cmdMediaTypeLookup, &QPushButton::clicked, FrmLookup::MediaType, "Opening Media Type Form...",
           "Closed Media Type Form");
    opener(cmdRatedLookup, &QPushButton::clicked, FrmLookup::Rated, "Opening Rated Form...", "Closed Rated Form");
    opener(mnuActorDatabase, &QAction::triggered, FrmLookup::Actors, "Opening Actors Form...", "Closed Actors Form");
    opener(mnuCategoryTable, &QAction::triggered, FrmLookup::Category, "Opening Category Form...",
           "Closed Category Form");
    // The menu's message has "Form" twice; users know it that way.
    opener(mnuMediaType, &QAction::triggered, FrmLookup::MediaType, "Opening Media Type Form Form...",
           "Closed Media Type Form");
    opener(mnuRated, &QAction::triggered, FrmLookup::Rated, "Opening Rated Form...", "Closed Rated Form");
}
