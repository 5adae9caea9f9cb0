/*
 * Keeps the catalogue connection and the parts that read from it, and takes the catalogue through
 * opening, checking, upgrading, reopening after another program replaced the file, and closing.
 * InitializeDatabase opens the file (converting one of the old program's format first), then
 * checkOpenedCatalogue refuses newer layouts and files that are not catalogues, offers to remove
 * objects another program added, upgrades the layout, mends the identity counter and warns once
 * about shared file systems, all before the parts load. reopenCatalogue closes each part in
 * m_parts, reopens the connection and lets each part reopen. The failure paths close the
 * connection, usually set exit code 1 and call EndProgram.
 */
#include "session/CatalogueSession.h"

#include "app/ErrorText.h"
#include "app/Feedback.h"
#include "app/InputHold.h"
#include "app/ModMain.h"
#include "db/AccessImport.h"
#include "db/CatalogueCheck.h"
#include "db/DbError.h"
#include "db/Identities.h"
#include "db/Maintenance.h"
#include "db/Statements.h"
#include "db/Upgrade.h"

#include <QDir>
#include <QScopeGuard>
#include <QSqlQuery>

using feedback::Answer;
using feedback::BusyPointer;
using feedback::Buttons;
using feedback::Icon;

// Each part is given references to m_entries, m_options or m_progress, which are built earlier in
// this list; the parts take host() rather than the session itself.
CatalogueSession::CatalogueSession(QObject *parent)
    : QObject(parent), m_options(std::make_unique<OptionStore>(m_connection)),
      m_progress(std::make_unique<Progress>()), m_entries(std::make_unique<Entries>(host())),
      m_lookups(std::make_unique<Lookups>(host(), *m_entries, *m_options)),
      m_reportTitle(std::make_unique<ReportTitle>(host())),
      m_finding(std::make_unique<Finding>(host(), *m_entries, *m_options, *m_progress)),
      m_commands(std::make_unique<LongCommands>(host(), *m_entries, *m_lookups, *m_progress)),
      m_loans(std::make_unique<Loans>(host(), *m_entries))
{
    // A new part with record sets on the file is added here.
    m_parts = {m_entries.get(), m_lookups.get(), m_reportTitle.get()};
    // The parts' messages reach the status line through the session's own signal.
    connect(m_entries.get(), &Entries::message, this, &CatalogueSession::message);
    connect(m_finding.get(), &Finding::message, this, &CatalogueSession::message);
    connect(m_commands.get(), &LongCommands::message, this, &CatalogueSession::message);
    connect(m_loans.get(), &Loans::message, this, &CatalogueSession::message);
}

CatalogueSession::~CatalogueSession() = default;

// ---- Other programs on the same catalogue ----------------------------------------

bool CatalogueSession::catchUpWithFile()
{
    // false: the file open is still the same one. true means a reopen was tried, whether or not it
    // succeeded.
    if (!m_connection.fileReplaced())
        return false;
    reopenCatalogue();
    return true;
}

// All parts note their state while the connection is still open, and only then are all closed, so
// no part notes its state after another has already closed.
void CatalogueSession::reopenCatalogue()
{
    // An upgrade lets the window paint: commands given meanwhile wait until the catalogue is open.
    const InputHold commandsWait;
    BusyPointer busy;
    for (SessionPart *part : m_parts)
        part->noteOpenForReopen();
    for (SessionPart *part : m_parts)
        part->closeCatalogue();
    m_connection.close();
    try {
        // The same fixed file in the program's folder that InitializeDatabase opens.
        const QString path = modMain().AppPath + QStringLiteral("Cinefile.mdb");
        m_connection.open(path);
        // A copy put back from a backup may be of an older layout, or of a newer one.
        const db::upgrade::Plan plan = db::upgrade::plan(m_connection);
        // A newer layout is closed and thrown, so the catch below reports it like any other
        // failure to open.
        if (plan.newer()) {
            m_connection.close();
            throw db::DbError(db::ErrUnspecified, db::upgrade::newerRefusal(path, plan.from));
        }
        if (plan.needed()) {
            // The pointer is restored before the upgrade, which sets its own busy pointer and
            // shows its own message.
            busy.restore();
            upgradeCatalogue(path);
        }
        for (SessionPart *part : m_parts)
            part->reopenCatalogue();
    } catch (const db::DbError &e) {
        m_connection.close(); // a file that could not be brought up to date is not worked on
        busy.restore();
        feedback::msgBox(QStringLiteral("Another program replaced the catalogue file, and the new file could not "
                                        "be opened.\r\n\r\n%1")
                             .arg(e.description()),
                         Buttons::OkOnly, Icon::Critical);
        // Listeners are told even when the reopen failed; the connection is then closed and the
        // parts were not reopened.
        emit catalogueReopened();
        return;
    }
    busy.restore();
    feedback::msgBox(QStringLiteral("Another program replaced the catalogue file (for example Repair/Compact or "
                                    "Delete All Records in another window of The Reelquist, or a copy put back "
                                    "from a backup).\r\n\r\nThe catalogue has been opened again, at the same "
                                    "entry where it is still there. Anything you typed is still shown."),
                     Buttons::OkOnly, Icon::Information);
    emit message(QStringLiteral("Catalogue reopened"));
    emit catalogueReopened();
}

// ---- Opening and closing --------------------------------------------------------

void CatalogueSession::InitializeDatabase()
{
    // An upgrade lets the window paint: commands given meanwhile wait until the catalogue is open.
    const InputHold commandsWait;
    ModMain &g = modMain();
    try {
        const QString path = g.AppPath + QStringLiteral("Cinefile.mdb");
        // The conversion runs before the file is opened; the returned path is where the unchanged
        // original was kept.
        if (db::isAccessFile(path)) {
            // A catalogue from the old Access program: converted once, its
            // original kept as it was.
            const QString kept = db::convertAccessCatalogue(path);
            feedback::msgBox(QStringLiteral("Your catalogue was an Access database. It has been converted and is "
                                            "ready to use.\r\n\r\nThe original file is kept unchanged as:\r\n%1")
                                 .arg(kept),
                             Buttons::OkOnly, Icon::Information);
        }
        m_connection.open(path);
        m_entries->noteOthersVersion();
        // false means the connection is already closed and EndProgram has run, so nothing more is
        // done.
        if (!checkOpenedCatalogue(path))
            return;
        // Work files a stopped Repair/Compact left behind.
        db::maintenance::removeLeftovers(db::maintenance::Paths::in(g.AppPath));
        // The catalogue opens in title order.
        m_entries->openInTitleOrder();
        // The lookups are read after the entries are open.
        m_lookups->GetCategory();
        m_lookups->GetMediaType();
        m_lookups->GetRated();
        m_lookups->GetActors();
        m_lookups->GetDirectors();
    } catch (const db::DbError &e) {
        // A catalogue that could not be opened: the program ends with a status that says so.
        if (!m_connection.isOpen())
            g.exitCode = 1;
        feedback::msgBox(errortext::procedure(e, errortext::inForm(QStringLiteral("InitializeDatabase"))),
                         Buttons::OkOnly, Icon::Critical);
    }
}

bool CatalogueSession::checkOpenedCatalogue(const QString &path)
{
    ModMain &g = modMain();
    // A file of a newer layout is not changed at all: the program closes.
    db::upgrade::Plan plan = db::upgrade::plan(m_connection);
    // Tested before inspect() or any change, so a file of a newer layout is left exactly as it
    // was.
    if (plan.newer()) {
        m_connection.close();
        feedback::msgBox(db::upgrade::newerRefusal(path, plan.from), Buttons::OkOnly, Icon::Exclamation,
                         QStringLiteral("Catalogue of a Newer Version"));
        g.exitCode = 1;
        EndProgram();
        return false;
    }
    // A file without table Main, with a Main that lacks a column or is a
    // view, is not a catalogue; it is left untouched. Without the other
    // tables the program runs: their own routines say what is missing.
    db::check::Findings found = db::check::inspect(m_connection);
    if (!found.isCatalogue()) {
        m_connection.close();
        g.exitCode = 1;
        // InitializeDatabase's catch shows this refusal; the exit code is already set here.
        throw db::DbError(db::ErrUnspecified, found.refusal(path));
    }
    // What another program added and the catalogue cannot be worked with
    // beside (a view in the place of a table, an index that runs on every
    // write) goes before anything else is done, or the program closes.
    if (found.mustClean()) {
        // Objects that block work are dealt with before the upgrade.
        if (!askAboutForeign(path, found.foreign, true))
            return false;
        // The file has changed, so the upgrade plan is worked out again; clearing the list makes
        // the final askAboutForeign return at once.
        plan = db::upgrade::plan(m_connection);
        found.foreign.clear();
    }
    if (plan.needed()) {
        try {
            // Runs only once no blocking objects remain.
            upgradeCatalogue(path);
        } catch (const db::DbError &e) {
            // The program reads only the latest layout: the file stays as it was, and the program closes.
            m_connection.close();
            feedback::msgBox(QStringLiteral("The catalogue '%1' could not be brought up to date for this version of "
                                            "The Reelquist, and it was left as it was.\r\n\r\n%2\r\n\r\n"
                                            "The Reelquist will close now. Try again once the reason above is "
                                            "mended.")
                                 .arg(QDir::toNativeSeparators(path), e.description()),
                             Buttons::OkOnly, Icon::Critical);
            g.exitCode = 1;
            EndProgram();
            return false;
        }
    }
    // Identities another program set back are set right before any film is added.
    try {
        const db::identities::Mended m = db::identities::mend(m_connection);
        if (m.mended())
            feedback::msgBox(identitiesMendedText(path, m), Buttons::OkOnly, Icon::Exclamation,
                             QStringLiteral("Catalogue Mended"));
    } catch (const db::DbError &e) {
        m_connection.close();
        feedback::msgBox(QStringLiteral("The catalogue '%1' cannot be used as it is, and it was left as it "
                                        "was.\r\n\r\n%2\r\n\r\nThe Reelquist will close now.")
                             .arg(QDir::toNativeSeparators(path), e.description()),
                         Buttons::OkOnly, Icon::Critical);
        g.exitCode = 1;
        EndProgram();
        return false;
    }
    // Warned once per session: a reopen after Repair/Compact does not show it again.
    if (!found.sharedFileSystem.isEmpty() && !m_saidSharedFileSystem) {
        m_saidSharedFileSystem = true;
        feedback::msgBox(QStringLiteral("The catalogue '%1' is on a network or shared file system (%2). There, two "
                                        "programs that change the catalogue at the same time can lose each other's "
                                        "changes, because the file system may not keep them apart.\r\n\r\nChange "
                                        "the catalogue from one copy of The Reelquist at a time. To be safe, keep it "
                                        "on a disk of this computer.")
                             .arg(QDir::toNativeSeparators(path), found.sharedFileSystem),
                         Buttons::OkOnly, Icon::Exclamation);
    }
    // Objects that do not block work are offered for removal last, with a choice to keep them.
    return askAboutForeign(path, found.foreign, false);
}

// The third number is setTo minus kAhead.
QString CatalogueSession::identitiesMendedText(const QString &path, const db::identities::Mended &m)
{
    QString text = QStringLiteral("Another program changed the catalogue '%1': it set back the count of the films' "
                                  "identities (to %2, below the identity %3 that a film, loan or cover still has), "
                                  "so a new film could have taken the identity of a film deleted before, with what "
                                  "belonged to it.\r\n\r\nThe count has been set ahead, past any identity given "
                                  "before. No film, loan or cover was changed.")
                       .arg(QDir::toNativeSeparators(path))
                       .arg(m.counter)
                       .arg(m.setTo - db::identities::kAhead);
    // Example: n 1 gives "one loan", n 3 gives "3 loans".
    const auto count = [](qint64 n, const char *one, const char *many) {
        return n == 1 ? QLatin1String(one) : QStringLiteral("%1 %2").arg(n).arg(QLatin1String(many));
    };
    if (m.orphanLoans > 0 || m.orphanCovers > 0) {
        QStringList what;
        if (m.orphanLoans > 0)
            what << count(m.orphanLoans, "one loan", "loans");
        if (m.orphanCovers > 0)
            what << count(m.orphanCovers, "one cover", "covers");
        QString kept = what.join(QStringLiteral(" and "));
        // With 1 loan and 3 covers the sentence reads "One loan and 3 covers of films ... are kept
        // aside"; a single orphan takes "is".
        kept[0] = kept[0].toUpper();
        text += QStringLiteral(" %1 of films that are no longer in the catalogue %2 kept aside: never shown, and "
                               "never given to another film.")
                    .arg(kept, m.orphanLoans + m.orphanCovers == 1 ? QStringLiteral("is") : QStringLiteral("are"));
    }
    return text;
}

bool CatalogueSession::askAboutForeign(const QString &path, const QList<db::check::SchemaObject> &objects,
                                       bool mustClean)
{
    QStringList foreign;
    for (const db::check::SchemaObject &o : objects)
        foreign << o.type + QLatin1Char(' ') + o.name;
    // Nothing to ask: no objects, or a non-blocking list identical to the one asked earlier this
    // session. A blocking list is always asked.
    if (foreign.isEmpty() || (!mustClean && foreign == m_foreignAsked))
        return true;
    m_foreignAsked = foreign; // asked once, not again after Repair/Compact reopens the file
    const QString listed = QStringLiteral(
                               "The catalogue '%1' holds things that another program added to it:\r\n\r\n%2\r\n\r\n")
                               .arg(QDir::toNativeSeparators(path), db::check::describe(objects));
    Answer answer;
    if (mustClean) {
        answer = feedback::msgBox(
            listed
                + QStringLiteral("Some of them stand in the place of the catalogue's own tables, or would run each "
                                 "time the catalogue is changed, so The Reelquist cannot work with the catalogue "
                                 "while they are in it.\r\n\r\n"
                                 "Yes: remove them. A copy of the catalogue as it is now is kept beside it first.\r\n"
                                 "No: close The Reelquist and leave the catalogue as it is."),
            Buttons::YesNo, Icon::Exclamation, QStringLiteral("Added by Another Program"), 1);
        // Any answer but Yes closes the program with exit code 1.
        if (answer != Answer::Yes) {
            m_connection.close();
            modMain().exitCode = 1;
            EndProgram();
            return false;
        }
    } else {
        answer = feedback::msgBox(
            listed
                + QStringLiteral(
                    "Things like these can change or delete entries on their own when the catalogue is changed. "
                    "The Reelquist does not run them.\r\n\r\n"
                    "Yes: remove them. A copy of the catalogue as it is now is kept beside it first.\r\n"
                    "No: leave them in the file, and work with the catalogue without running them.\r\n"
                    "Cancel: close The Reelquist and leave the catalogue as it is."),
            Buttons::YesNoCancel, Icon::Exclamation, QStringLiteral("Added by Another Program"), 1);
        // Cancel closes the program without setting an exit code; No keeps the objects and goes
        // on.
        if (answer == Answer::Cancel) {
            m_connection.close();
            EndProgram();
            return false;
        }
    }
    if (answer == Answer::Yes) {
        try {
            // A copy of the file is made before removal; its path is returned and shown.
            const QString kept = db::check::removeForeign(m_connection, objects);
            feedback::msgBox(QStringLiteral("They have been removed. The catalogue as it was is kept as:\r\n%1")
                                 .arg(QDir::toNativeSeparators(kept)),
                             Buttons::OkOnly, Icon::Information);
        } catch (const db::DbError &e) {
            // Removal that fails for blocking objects ends the program; for the others the
            // catalogue is used with them left in place.
            if (mustClean) {
                m_connection.close();
                feedback::msgBox(QStringLiteral("%1\r\n\r\nThe Reelquist will close now.").arg(e.description()),
                                 Buttons::OkOnly, Icon::Critical);
                modMain().exitCode = 1;
                EndProgram();
                return false;
            }
            feedback::msgBox(QStringLiteral("%1\r\n\r\nThe catalogue is used without running them.")
                                 .arg(e.description()),
                             Buttons::OkOnly, Icon::Critical);
        }
    }
    return true;
}

void CatalogueSession::upgradeCatalogue(const QString &path)
{
    db::upgrade::Result r;
    {
        BusyPointer busy;
        // The bar runs 0..1000; the callback scales the upgrade's own counts to it.
        m_progress->start(1000);
        // The guard hides the bar on a normal end and when run() throws, before any message box; a
        // DbError goes on to the caller.
        const auto hideBar = qScopeGuard([this] {
            m_progress->finish();
            m_progress->clearCancel();
        });
        r = db::upgrade::run(m_connection, [this](qint64 done, qint64 total) {
            // Example: done 250 of total 1000 gives 250; a total of 0 gives 0, which avoids a
            // division by zero.
            m_progress->step(total > 0 ? int(done * 1000 / total) : 0);
            m_progress->letEventsThrough(); // the bar is painted; the upgrade is not stopped half-way
        });
    }
    if (r.done.isEmpty())
        return; // another copy of the program did it meanwhile
    feedback::msgBox(QStringLiteral("Your catalogue '%1' has been brought up to date for this version of The "
                                    "Reelquist (from layout version %2 to %3):\r\n\r\n    %4\r\n\r\n"
                                    "Every film and every value in it is as it was. A copy of the catalogue as it "
                                    "was before is kept as:\r\n%5\r\n\r\nVersions of The Reelquist from before "
                                    "layout versions can still open the catalogue; later ones that know only an older "
                                    "layout say that it needs a newer version.")
                         .arg(QDir::toNativeSeparators(path))
                         .arg(r.from)
                         .arg(r.to)
                         .arg(r.done.join(QStringLiteral("\r\n    ")), QDir::toNativeSeparators(r.backup)),
                     Buttons::OkOnly, Icon::Information, QStringLiteral("Catalogue Brought up to Date"));
    // Shown in the status line after the message box is closed.
    emit message(QStringLiteral("Catalogue brought up to date"));
}

void CatalogueSession::EndProgram()
{
    // Every step is tried, whatever the one before did.
    for (SessionPart *part : m_parts)
        part->closeCatalogue();
    // An error in closing is swallowed, so the busy pointer is still reset and EndProcess still
    // runs.
    try {
        m_connection.close();
    } catch (...) {
    }
    feedback::setBusyPointer(false);
    EndProcess();
}
