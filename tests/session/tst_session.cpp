// The catalogue's behaviour on the session alone, without a window: saving
// the entry shown, writes that meet another program's change, and a CSV
// import, each through the session's parts.
#include "app/Feedback.h"
#include "db/Connection.h"
#include "db/CsvTransfer.h"
#include "db/DbError.h"
#include "session/CatalogueSession.h"
#include "support/Films.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace testsupport;
namespace fbt = feedback::testing;

namespace {

EntryTexts textsOf(const EntryValues &values)
{
    EntryTexts texts;
    for (size_t i = 0; i < values.size(); ++i)
        texts[i] = values[i].toString();
    return texts;
}

} // namespace

class TstSession : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> fx;

    // The catalogue opened as the main window's load opens it, with no window.
    Entries &open(const QList<db::Film> &films = films::threeClassics())
    {
        fx = std::make_unique<Fixture>();
        fx->lay(films);
        session().InitializeDatabase();
        session().entries().setRecordCount(session().entries().mainRecordset().recordCount());
        fbt::reset();
        return session().entries();
    }
    QString titleShown() { return session().entries().currentEntry()[size_t(db::Col::Title)].toString(); }

private slots:
    void cleanup() { fx.reset(); }

    void aSaveWritesOnlyWhatChanged()
    {
        Entries &e = open();
        fx->sql("UPDATE Main SET Rated = NULL WHERE MediaNo = '000001'");
        e.MoveToEnd(false);
        QCOMPARE(titleShown(), QString("Alien"));
        EntryTexts texts = textsOf(e.currentEntry());
        texts[size_t(db::Col::Title)] = "Aliens";
        texts[size_t(db::Col::Category)] = "Science Fiction and more"; // cut to its stored length
        e.UpdateEntry(texts);
        QCOMPARE(fx->scalar("SELECT Title FROM Main WHERE MediaNo = '000001'").toString(), QString("Aliens"));
        QCOMPARE(fx->scalar("SELECT Category FROM Main WHERE MediaNo = '000001'").toString(),
                 QString("Science Fiction"));
        // The column left as shown keeps its Null.
        QVERIFY(fx->scalar("SELECT Rated IS NULL FROM Main WHERE MediaNo = '000001'").toBool());
        QVERIFY(fbt::boxes().isEmpty());
    }

    void aSaveOverAnotherProgramsChangeWritesNothingUntilAsked()
    {
        Entries &e = open();
        QCOMPARE(titleShown(), QString("Alien"));
        EntryTexts texts = textsOf(e.currentEntry());
        fx->sql("UPDATE Main SET Description = 'Changed there' WHERE MediaNo = '000001'");
        texts[size_t(db::Col::Title)] = "Aliens";
        int number = 0;
        try {
            e.UpdateEntry(texts);
        } catch (const db::DbError &error) {
            QVERIFY(error.isConflict());
            number = error.number();
        }
        QCOMPARE(number, int(db::ErrRowChanged));
        QCOMPARE(fx->scalar("SELECT Title FROM Main WHERE MediaNo = '000001'").toString(), QString("Alien"));
        // Written over when the user says so: what is stored is what was shown.
        e.OverwriteEntry(texts);
        QCOMPARE(fx->scalar("SELECT Title FROM Main WHERE MediaNo = '000001'").toString(), QString("Aliens"));
        QCOMPARE(fx->scalar("SELECT Description FROM Main WHERE MediaNo = '000001'").toString(),
                 QString("About Alien"));
    }

    void aSaveOfAnEntryAnotherProgramDeletedCanBeStoredAnew()
    {
        Entries &e = open();
        EntryTexts texts = textsOf(e.currentEntry());
        fx->sql("DELETE FROM Main WHERE MediaNo = '000001'");
        texts[size_t(db::Col::Title)] = "Aliens";
        int number = 0;
        try {
            e.UpdateEntry(texts);
        } catch (const db::DbError &error) {
            number = error.number();
        }
        QCOMPARE(number, int(db::ErrRowDeleted));
        QCOMPARE(fx->scalar("SELECT count(*) FROM Main").toInt(), 2);
        QSignalSpy shown(&e, &Entries::currentEntryChanged);
        e.StoreAsNewEntry(texts);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(fx->scalar("SELECT count(*) FROM Main WHERE Title = 'Aliens'").toInt(), 1);
        QCOMPARE(e.RecordCount(), 3);
        QCOMPARE(titleShown(), QString("Aliens"));
    }

    void anImportJoinsTheViewAndTheLists()
    {
        Entries &e = open();
        const QString csv = fx->dir() + "/in.csv";
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("MediaNo,Title,Category\r\n000010,Zulu,War\r\n000011,Heat,Crime\r\n");
        f.close();
        QSignalSpy added(&session().lookups(), &Lookups::lookupValueAdded);
        QSignalSpy messages(&session(), &CatalogueSession::message);
        const auto summary = session().commands().ImportCsv(db::csv::planImport(csv), false);
        QVERIFY(summary && !summary->cancelled);
        QCOMPARE(summary->imported, 2);
        QCOMPARE(e.RecordCount(), 5);
        QCOMPARE(titleShown(), QString("Zulu")); // the first imported entry
        QStringList categories;
        for (const QList<QVariant> &a : added)
            if (a.at(0).value<db::Lookup>() == db::Lookup::Category)
                categories << a.at(1).toString();
        QCOMPARE(categories, QStringList({"War"})); // Crime is a starter category
        QCOMPARE(messages.last().at(0).toString(), QString("2 entries imported"));
        // A trial stores nothing.
        f.open(QIODevice::WriteOnly);
        f.write("MediaNo,Title\r\n000012,Ran\r\n");
        f.close();
        const auto trial = session().commands().ImportCsv(db::csv::planImport(csv), true);
        QVERIFY(trial && trial->trial);
        QCOMPARE(fx->scalar("SELECT count(*) FROM Main").toInt(), 5);
    }

    void cancellingALongCommandStopsItWithNothingLeft()
    {
        QList<db::Film> many;
        for (int i = 1; i <= 3000; ++i)
            many << film(QString::number(i).rightJustified(6, '0'), QString("Film %1").arg(i));
        open(many);
        Progress &p = session().progress();
        connect(&p, &Progress::changed, this, [&p](int value) {
            if (value > 0)
                p.cancel(); // Esc, as the window passes it on
        });
        const QString path = fx->dir() + "/out.csv";
        QVERIFY(!session().commands().ExportCsv(path));
        QVERIFY(!QFile::exists(path));
        QVERIFY(p.cancelRequested());
        // The next command begins without it.
        disconnect(&p, &Progress::changed, this, nullptr);
        QVERIFY(session().commands().ExportCsv(path));
        QVERIFY(QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(TstSession)
#include "tst_session.moc"
