#pragma once

#include <QObject>

class CatalogueSession;
class FrmLookup;
class FrmMain;
class QComboBox;
namespace db { enum class Lookup; }

// The main window's lookup lists and their editors: the lists follow what
// the catalogue's lookup tables hold; the "..." buttons and the Lookup Tables
// menu open the editors; an unknown actor typed for a new entry is offered
// to the actor list.
class MainLookups : public QObject {
    Q_OBJECT
public:
    MainLookups(CatalogueSession &session, FrmMain &window);

    // The actor editor lives, hidden, for as long as the window: its list is
    // kept filled instead of read at each opening.
    FrmLookup *actorEditor() const { return m_actorEditor; }
    // An actor box was left.
    void AutoAddActorFrom(QComboBox *box);

private:
    QList<QComboBox *> boxesOf(db::Lookup list) const;
    void openEditor(db::Lookup list, const QString &opening, const QString &closing);

    CatalogueSession &m_session;
    FrmMain &m_window;
    FrmLookup *m_actorEditor;
};
