// Writes to a catalogue the way the windows do, for ever, until it is killed.
//   crashwriter FILE insert|update|deleteall|lookup
// Prints "ready" once the first write has been made.
//   crashwriter FILE convert
// Converts the Access file FILE once, from made-up tables of 20,000 films;
// prints "ready" as it starts and "done" at the end.
#include "app/Feedback.h"
#include "app/ModMain.h"
#include "db/AccessImport.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "session/CatalogueSession.h"
#include "ui/lookup/FrmLookup.h"
#include "ui/main/FrmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>
#include <cstdio>

namespace {

void say(const char *what)
{
    std::puts(what);
    std::fflush(stdout);
}

class MadeUpSource : public db::AccessTableSource {
public:
    QList<db::AccessTable> tables() override
    {
        const auto table = [](const char *name, QStringList columns) {
            db::AccessTable t{QString::fromLatin1(name), {}, {}, false};
            for (const QString &c : columns)
                t.columns << db::AccessColumn{c, QStringLiteral("text")};
            return t;
        };
        return {table("Main", {"MediaNo", "MediaType", "Rating", "Title", "Category", "Rated", "Actor1", "Actor2",
                               "Description"}),
                table("Actors", {"Actors"}), table("Category", {"Category"}), table("Rated", {"Rated"}),
                table("MediaType", {"MediaType"}), table("Options", {"Option", "optValue"}),
                table("ReportTitle", {"Title"})};
    }
    QList<db::AccessRow> rows(const QString &name) override
    {
        QList<db::AccessRow> out;
        if (name == QLatin1String("Main"))
            for (int i = 1; i <= 20000; ++i) {
                const QString n = QString::number(i).rightJustified(6, QLatin1Char('0'));
                out << db::AccessRow{n, "DVD", "***", "Film " + n, "Drama", "PG", "Actor One", "Actor Two",
                                     QString(200, QLatin1Char('d')) + n};
            }
        else if (name == QLatin1String("Options"))
            out << db::AccessRow{"1", "0"} << db::AccessRow{"2", "-1"} << db::AccessRow{"3", "-1"};
        else
            out << db::AccessRow{"One " + name};
        return out;
    }
};

// The category editor adds "Kill <i>" and deletes both rows of "Pair <i>",
// for i = 1, 2, ... as a user would, with the window's own code.
[[noreturn]] void editLookupList(const QString &file)
{
    feedback::testing::enable();
    ModMain &g = modMain();
    g.AppPath = QFileInfo(file).absolutePath() + QLatin1Char('/');
    g.endProcess = [] {};
    CatalogueSession session;
    FrmMain w(session);
    w.Form_Load();
    FrmLookup editor(FrmLookup::Category, session, &w);
    editor.Form_Load();
    for (int i = 1;; ++i) {
        editor.CmdAdd->click();
        editor.valueBox()->setEditText(QStringLiteral("Kill %1").arg(i));
        editor.CmdAdd->click();
        editor.valueBox()->setCurrentIndex(editor.valueBox()->findText(QStringLiteral("Pair %1").arg(i)));
        feedback::testing::answerNext(feedback::Answer::Yes);
        editor.CmdDelete->click();
        if (!feedback::testing::boxes().isEmpty() && feedback::testing::lastBox().text.contains(QLatin1String("could not")))
            std::abort();
        if (i == 1)
            say("ready");
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3)
        return 2;
    const QString file = QString::fromLocal8Bit(argv[1]);
    const QByteArray mode = argv[2];
    if (mode == "lookup") {
        QApplication app(argc, argv);
        editLookupList(file);
    }
    QCoreApplication app(argc, argv);
    if (mode == "convert") {
        MadeUpSource source;
        say("ready");
        db::convertAccessCatalogue(file, source);
        say("done");
        return 0;
    }
    db::Connection c;
    c.open(file);
    db::Recordset rs;
    rs.open(c, QStringLiteral("Select * from Main"), db::CursorType::Keyset,
            mode == "deleteall" ? db::LockType::BatchOptimistic : db::LockType::Optimistic);
    bool told = false;
    const auto ready = [&] {
        if (!told) {
            std::puts("ready");
            std::fflush(stdout);
            told = true;
        }
    };
    for (qint64 i = 1;; ++i) {
        if (mode == "insert") {
            const QString n = QString::number(i).rightJustified(6, QLatin1Char('0'));
            rs.addNew();
            rs.setValue(QStringLiteral("MediaNo"), n);
            rs.setValue(QStringLiteral("Title"), QStringLiteral("Film ") + n);
            rs.setValue(QStringLiteral("Description"), QString(200, QLatin1Char('d')) + n);
            rs.update();
        } else if (mode == "update") {
            // Every row's three columns are written together, to a new pass.
            if (rs.eof())
                rs.moveFirst();
            const QString pass = QString::number(i);
            rs.setValue(QStringLiteral("Title"), pass);
            rs.setValue(QStringLiteral("Rating"), pass);
            rs.setValue(QStringLiteral("Description"), pass + QString(200, QLatin1Char('u')));
            rs.update();
            rs.moveNext();
        } else {
            // Collects every delete, writes them in one go, puts the rows back.
            rs.requery();
            while (!rs.eof()) {
                rs.deleteCurrent();
                rs.moveNext();
            }
            rs.updateBatch();
            c.execute(QStringLiteral("INSERT INTO Main SELECT * FROM Kept"));
        }
        ready();
    }
}
