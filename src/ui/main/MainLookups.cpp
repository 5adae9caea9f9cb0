#include "ui/main/MainLookups.h"

#include "db/LookupTables.h"
#include "session/CatalogueSession.h"
#include "ui/lookup/FrmLookup.h"
#include "ui/lookup/LookupLists.h"
#include "ui/main/FrmMain.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>

using db::Lookup;

MainLookups::MainLookups(CatalogueSession &session, FrmMain &window)
    : QObject(&window), m_session(session), m_window(window),
      m_actorEditor(new FrmLookup(FrmLookup::Actors, session, &window))
{
    connect(&m_session.lookups(), &Lookups::lookupFilled, this,
            [this](Lookup list, const QStringList &values, bool sorted) {
                sorted ? lookuplists::fillSorted(boxesOf(list), values) : lookuplists::fill(boxesOf(list), values);
            });
    connect(&m_session.lookups(), &Lookups::lookupValueAdded, this,
            [this](Lookup list, const QString &value) { lookuplists::insert(boxesOf(list), value); });
    connect(&m_session.lookups(), &Lookups::lookupValueRemoved, this,
            [this](Lookup list, const QString &value, int index, bool every) {
                lookuplists::remove(boxesOf(list), value, index, every);
            });

    const auto opener = [this](auto *sender, auto signal, Lookup list, const char *opening, const char *closing) {
        connect(sender, signal, this, [=, this] { openEditor(list, QLatin1String(opening), QLatin1String(closing)); });
    };
    FrmMain &w = m_window;
    opener(w.cmdActorsLookup, &QPushButton::clicked, Lookup::Actors, "Opening Actors Form...", "Closed Actors Form");
    opener(w.cmdCategoryLookup, &QPushButton::clicked, Lookup::Category, "Opening Category Form...",
           "Closed Category Form");
    opener(w.cmdMediaTypeLookup, &QPushButton::clicked, Lookup::MediaType, "Opening Media Type Form...",
           "Closed Media Type Form");
    opener(w.cmdRatedLookup, &QPushButton::clicked, Lookup::Rated, "Opening Rated Form...", "Closed Rated Form");
    opener(w.mnuActorDatabase, &QAction::triggered, Lookup::Actors, "Opening Actors Form...", "Closed Actors Form");
    opener(w.mnuCategoryTable, &QAction::triggered, Lookup::Category, "Opening Category Form...",
           "Closed Category Form");
    // The menu's message has "Form" twice; users know it that way.
    opener(w.mnuMediaType, &QAction::triggered, Lookup::MediaType, "Opening Media Type Form Form...",
           "Closed Media Type Form");
    opener(w.mnuRated, &QAction::triggered, Lookup::Rated, "Opening Rated Form...", "Closed Rated Form");
    opener(w.cmdDirectorsLookup, &QPushButton::clicked, Lookup::Directors, "Opening Directors Form...",
           "Closed Directors Form");
    opener(w.mnuDirectors, &QAction::triggered, Lookup::Directors, "Opening Directors Form...",
           "Closed Directors Form");
}

QList<QComboBox *> MainLookups::boxesOf(Lookup list) const
{
    switch (list) {
    case Lookup::Actors: return {m_window.CmbActor1, m_window.CmbActor2};
    case Lookup::Category: return {m_window.CmbCategory};
    case Lookup::Rated: return {m_window.CmbRated};
    case Lookup::Directors: return {m_window.CmbDirector};
    case Lookup::MediaType: break;
    }
    return {m_window.CmbMediaType};
}

void MainLookups::AutoAddActorFrom(QComboBox *box)
{
    m_session.lookups().AutoAddActor(box->currentText());
}

void MainLookups::openEditor(Lookup list, const QString &opening, const QString &closing)
{
    m_session.ShowMessage(opening);
    bool shown = false;
    if (list == Lookup::Actors) {
        shown = m_actorEditor->showModal();
    } else {
        // The editors' members are in the order of the lists.
        FrmLookup editor(FrmLookup::Member(int(list)), m_session, &m_window);
        shown = editor.showModal();
    }
    // A window that never opened is not said to have closed.
    m_session.ShowMessage(shown ? closing : QString());
}
