#pragma once

#include "app/Feedback.h"
#include "db/CatalogueSchema.h"
#include "db/Maintenance.h"
#include "db/Range.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

class CatalogueSession;
class FrmMain;
class QComboBox;

namespace db {
class Connection;
}
namespace reports {
class ReportEngine;
}

namespace testsupport {

// A film with just a number and a title; the rest filled with plain values.
db::Film film(const QString &mediaNo, const QString &title, const QString &category = QStringLiteral("Drama"),
              const QString &actor1 = QStringLiteral("Actor One"), const QString &actor2 = QStringLiteral("Actor Two"));

// Every row a statement gives, a Null as an invalid QVariant; none when it fails.
QList<QVariantList> rowsOf(db::Connection &c, const QString &sql);
// The same on a file of its own connection.
QList<QVariantList> rowsOf(const QString &file, const QString &sql);

// Lays a catalogue of the first layout (Main without its identity column) at
// path, as the program laid it before files recorded their version; marked
// with userVersion (0: unmarked, as such files are).
void layFirstLayout(const QString &path, const QList<db::Film> &films, int userVersion = 0);
// The same in any earlier layout (1, 2, ...): its schema and the columns its Main had.
void layLayout(const QString &path, const QList<db::Film> &films, int layout, int userVersion);

// A selection written in the report engine's formula grammar ("{Main.TITLE}
// >= 'B' AND {Main.TITLE} <= 'Mz'"; empty for none), so a test can compare
// what a search hands the report with the text a user of the engine writes.
QString selectionFormula(const std::optional<db::Range> &range);
// The whole selection of the engine's next run, in the same grammar.
QString selectionFormula(const reports::ReportEngine &engine);

// The texts of a combo box's list, in order.
QStringList items(const QComboBox *box);

// The catalogue's error message fn throws, or an empty text when it throws none.
QString errorOf(const std::function<void()> &fn);

// Repair/Compact's file work on a closed catalogue, step by step as the
// command takes it: the backup, the compacted copy, the swap.
void repairCompact(const db::maintenance::Paths &paths);

// The session of the newest fixture alive.
CatalogueSession &session();

// A fresh program state and session in a temporary AppPath, with boxes and
// beeps scripted. The end of the program is recorded instead of ending the
// test process.
class Fixture {
public:
    // The temporary AppPath is made inside `parent` when one is given.
    explicit Fixture(const QString &parent = {});
    ~Fixture();

    QString dir() const { return m_dir.path(); }
    QString catalogue() const;
    // Lays a catalogue with these films in AppPath.
    void lay(const QList<db::Film> &films = {}, const QStringList &actors = {});
    // The same in the first layout (see layFirstLayout).
    void layFirstLayout(const QList<db::Film> &films = {}, int userVersion = 0);
    // Runs one statement on the laid catalogue outside the program.
    void sql(const QString &statement, const QVariantList &params = {});
    QVariant scalar(const QString &statement, const QVariantList &params = {});
    // Creates the main window and runs its load; then shows and activates it,
    // which gives the media number box the focus as at start-up.
    FrmMain *openMain(bool activate = true);
    FrmMain *main() const { return m_main.get(); }
    // The catalogue's session the main window works on.
    CatalogueSession &session() const { return *m_session; }
    int endProgramCalls() const { return *m_ended; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<CatalogueSession> m_session;
    std::unique_ptr<FrmMain> m_main;
    std::shared_ptr<int> m_ended = std::make_shared<int>(0);
};

// The catalogue set-up most window tests start from: a fresh fixture with
// these films (and actors) laid and the main window open and active.
std::unique_ptr<Fixture> openCatalogue(const QList<db::Film> &films, const QStringList &actors = {});

} // namespace testsupport
