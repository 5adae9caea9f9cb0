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

    void aSaveOverAnotherProgramsChangeOfTheSameFieldWritesNothingUntilAsked()
    {
        Entries &e = open();
        QCOMPARE(titleShown(), QString("Alien"));
        EntryTexts texts = textsOf(e.currentEntry());
        fx->sql("UPDATE Main SET Title = 'Alien 3', Description = 'Changed there' WHERE MediaNo = '000001'");
        texts[size_t(db::Col::Title)] = "Aliens";
        int number = 0;
        try {
            e.UpdateEntry(texts);
        } catch (const db::DbError &error) {
            QVERIFY(error.isConflict());
            number = error.number();
        }
        QCOMPARE(number, int(db::ErrRowChanged));
        QCOMPARE(e.conflicts().size(), 1);
        QCOMPARE(e.conflicts().first().column, db::Col::Title);
        QCOMPARE(fx->scalar("SELECT Title FROM Main WHERE MediaNo = '000001'").toString(), QString("Alien 3"));
        // Written over when the user says so: what is stored is what was shown.
        e.OverwriteEntry(texts);
        QCOMPARE(fx->scalar("SELECT Title FROM Main WHERE MediaNo = '000001'").toString(), QString("Aliens"));
        QCOMPARE(fx->scalar("SELECT Description FROM Main WHERE MediaNo = '000001'").toString(),
                 QString("About Alien"));
    }

    // A save writes what the user changed against the entry as shown, over
    // the entry as another program left it.
    void aSaveMergesWithAnotherProgramsChange_data()
    {
        QTest::addColumn<QString>("mineTitle");    // empty: the title is not edited here
        QTest::addColumn<QString>("mineCategory"); // likewise
        QTest::addColumn<QString>("other");        // what the other program runs on the entry shown
        QTest::addColumn<int>("answer");           // -1: the question's default (Enter)
        QTest::addColumn<QString>("asked");        // what the question names, "|" apart; empty: no question
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("title");        // stored afterwards under 000003; empty: no such entry
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("description");
        QTest::addColumn<int>("count");
        using O = SaveResult::Outcome;
        const QString other = "UPDATE Main SET %1 WHERE MediaNo = '000003'";
        const QString gone = "DELETE FROM Main WHERE MediaNo = '000003'";
        const int none = -1, yes = int(feedback::Answer::Yes), cancel = int(feedback::Answer::Cancel);
        QTest::newRow("changed by neither") << "" << "" << "" << none << "" << int(O::Written) << "Alien" << "Horror"
                                            << "About Alien" << 3;
        QTest::newRow("changed by me") << "Aliens" << "" << "" << none << "" << int(O::Written) << "Aliens"
                                       << "Horror" << "About Alien" << 3;
        QTest::newRow("changed by the other") << "" << "" << other.arg("Description = 'Said there'") << none << ""
                                              << int(O::Merged) << "Alien" << "Horror" << "Said there" << 3;
        QTest::newRow("different fields by both") << "Aliens" << "" << other.arg("Description = 'Said there'")
                                                  << none << "" << int(O::Merged) << "Aliens" << "Horror"
                                                  << "Said there" << 3;
        QTest::newRow("same field by both, same value") << "Aliens" << "" << other.arg("Title = 'Aliens'") << none
                                                        << "" << int(O::Written) << "Aliens" << "Horror"
                                                        << "About Alien" << 3;
        QTest::newRow("same field by both, Enter keeps the stored")
            << "Aliens" << "Drama" << other.arg("Title = 'Alien 3', Description = 'Said there'") << none
            << "Title|yours: \"Aliens\"|stored: \"Alien 3\"" << int(O::KeptStored) << "Alien 3" << "Drama"
            << "Said there" << 3;
        QTest::newRow("same field by both, write mine")
            << "Aliens" << "" << other.arg("Title = 'Alien 3', Description = 'Said there'") << yes
            << "Title|yours: \"Aliens\"|stored: \"Alien 3\"" << int(O::WroteMine) << "Aliens" << "Horror"
            << "Said there" << 3;
        QTest::newRow("two fields by both") << "Aliens" << "Drama"
                                            << other.arg("Title = 'Alien 3', Category = 'Horror!'") << none
                                            << "Title|Category|\"Drama\"|\"Horror!\"" << int(O::KeptStored)
                                            << "Alien 3" << "Horror!" << "About Alien" << 3;
        QTest::newRow("deleted by the other, Enter keeps the typing") << "Aliens" << "" << gone << none
                                                                      << "deleted this entry" << int(O::Cancelled)
                                                                      << "" << "" << "" << 2;
        QTest::newRow("deleted by the other, stored anew") << "Aliens" << "" << gone << yes << "deleted this entry"
                                                           << int(O::StoredAsNew) << "Aliens" << "Horror"
                                                           << "About Alien" << 3;
        QTest::newRow("deleted by the other, nothing typed") << "" << "" << gone << cancel << "deleted this entry"
                                                             << int(O::Cancelled) << "" << "" << "" << 2;
        // Alien holds the largest row id: a film added in its place may take it again.
        QTest::newRow("deleted and replaced, same media number")
            << "" << "Drama" << gone + ";INSERT INTO Main (MediaNo, Title) VALUES ('000003', 'Zulu')" << none
            << "deleted this entry" << int(O::Cancelled) << "Zulu" << "" << "" << 3;
        // The same film under another number: an edit, not a deletion.
        QTest::newRow("renumbered by the other") << "" << "Drama" << other.arg("MediaNo = '000009'") << none << ""
                                                 << int(O::Merged) << "" << "" << "" << 3;
        QTest::newRow("deleted and replaced, other media number")
            << "" << "Drama" << gone + ";INSERT INTO Main (MediaNo, Title) VALUES ('000004', 'Zulu')" << none
            << "deleted this entry" << int(O::Cancelled) << "" << "" << "" << 3;
    }
    void aSaveMergesWithAnotherProgramsChange()
    {
        QFETCH(QString, mineTitle);
        QFETCH(QString, mineCategory);
        QFETCH(QString, other);
        QFETCH(int, answer);
        QFETCH(QString, asked);
        QFETCH(int, outcome);
        QFETCH(QString, title);
        QFETCH(QString, category);
        QFETCH(QString, description);
        QFETCH(int, count);
        Entries &e = open(films::threeToShare());
        QCOMPARE(titleShown(), QString("Alien"));
        const bool replacedInPlace = other.contains("'000003', 'Zulu'");
        const qint64 alienRow = fx->scalar("SELECT rowid FROM Main WHERE MediaNo = '000003'").toLongLong();
        EntryTexts texts = textsOf(e.currentEntry());
        if (!mineTitle.isEmpty())
            texts[size_t(db::Col::Title)] = mineTitle;
        if (!mineCategory.isEmpty())
            texts[size_t(db::Col::Category)] = mineCategory;
        for (const QString &statement : other.split(';', Qt::SkipEmptyParts))
            fx->sql(statement);
        if (replacedInPlace
            && fx->scalar("SELECT rowid FROM Main WHERE MediaNo = '000003'").toLongLong() == alienRow
            && fx->scalar("SELECT count(*) FROM pragma_table_info('Main') WHERE name = 'FilmId'").toInt() == 0)
            QSKIP("Told apart from an edit only by the films' lasting identity, which this catalogue lacks");
        if (answer >= 0)
            fbt::answerNext(feedback::Answer(answer));
        QSignalSpy shown(&e, &Entries::currentEntryChanged);
        const SaveResult r = e.SaveEntry(texts);
        QCOMPARE(int(r.outcome), outcome);
        // The question, when there is one, names the fields and both texts.
        if (asked.isEmpty()) {
            QVERIFY2(fbt::boxes().isEmpty(), qPrintable(fbt::lastBox().text));
        } else {
            QCOMPARE(fbt::boxes().size(), 1);
            const feedback::Shown q = fbt::lastBox();
            for (const QString &part : asked.split('|'))
                QVERIFY2(q.text.contains(part), qPrintable(q.text));
            // Its default loses nothing: the stored entry stays, the typing is not thrown away.
            QCOMPARE(q.defaultButton, asked.contains("deleted") ? feedback::Answer::Cancel : feedback::Answer::No);
        }
        if (r.outcome == SaveResult::Outcome::KeptStored) {
            QVERIFY(r.typedKept.contains(db::Col::Title));
        }
        const auto stored = [&](const char *column) {
            return fx->scalar(QString("SELECT %1 FROM Main WHERE MediaNo = '000003'").arg(column)).toString();
        };
        QCOMPARE(stored("Title"), title);
        QCOMPARE(stored("Category"), category);
        QCOMPARE(stored("Description"), description);
        QCOMPARE(fx->scalar("SELECT count(*) FROM Main").toInt(), count);
        // After a merge or an answer the window is told to show the entry as stored.
        const bool showsAgain = outcome != int(SaveResult::Outcome::Written)
            && outcome != int(SaveResult::Outcome::Cancelled);
        QCOMPARE(shown.count() > 0, showsAgain);
        if (outcome == int(SaveResult::Outcome::Merged) || outcome == int(SaveResult::Outcome::WroteMine)
            || outcome == int(SaveResult::Outcome::KeptStored))
            QCOMPARE(titleShown(), title.isEmpty() ? QString("Alien") : title);
        if (QTest::currentDataTag() == QByteArray("renumbered by the other")) {
            QCOMPARE(fx->scalar("SELECT Category FROM Main WHERE MediaNo = '000009'").toString(), QString("Drama"));
            QCOMPARE(fx->scalar("SELECT Title FROM Main WHERE MediaNo = '000009'").toString(), QString("Alien"));
        }
    }

    void aSecondSaveMeasuresAgainstTheFirst()
    {
        // After a save the entry stored is the one shown: the next save finds no change by another program.
        Entries &e = open();
        EntryTexts texts = textsOf(e.currentEntry());
        texts[size_t(db::Col::Title)] = "Aliens";
        QCOMPARE(int(e.SaveEntry(texts).outcome), int(SaveResult::Outcome::Written));
        texts[size_t(db::Col::Description)] = "Said here";
        QCOMPARE(int(e.SaveEntry(texts).outcome), int(SaveResult::Outcome::Written));
        QCOMPARE(fx->scalar("SELECT Title || '/' || Description FROM Main WHERE MediaNo = '000001'").toString(),
                 QString("Aliens/Said here"));
        QVERIFY(fbt::boxes().isEmpty());
    }

    void insertsOfTwoSessionsNeverStoreOneNumberTwiceUnasked()
    {
        Entries &e = open();
        CatalogueSession otherSession;
        otherSession.InitializeDatabase();
        Entries &other = otherSession.entries();
        // Both propose the same next number.
        QCOMPARE(e.BeginAddMode().value_or(0), 4);
        QCOMPARE(other.BeginAddMode().value_or(0), 4);
        EntryTexts mine{}, theirs{};
        mine[size_t(db::Col::MediaNo)] = theirs[size_t(db::Col::MediaNo)] = "000004";
        mine[size_t(db::Col::Title)] = "Zulu";
        theirs[size_t(db::Col::Title)] = "Heat";
        QVERIFY(other.InsertEntry(theirs));
        // Taken since it was proposed here: nothing is written, the caller warns.
        QVERIFY(!e.InsertEntry(mine));
        QCOMPARE(fx->scalar("SELECT count(*) FROM Main WHERE MediaNo = '000004'").toInt(), 1);
        // After the warning a second insert stores it, as a warned duplicate is stored.
        QVERIFY(e.InsertEntry(mine));
        QCOMPARE(fx->scalar("SELECT count(*) FROM Main WHERE MediaNo = '000004'").toInt(), 2);
        // A number looked up and found taken was warned of: it is stored at once.
        other.BeginAddMode();
        QVERIFY(other.MediaNoExists("000001"));
        theirs[size_t(db::Col::MediaNo)] = "000001";
        QVERIFY(other.InsertEntry(theirs));
        // The next proposal skips numbers the other session took meanwhile.
        fx->sql("INSERT INTO Main (MediaNo, Title) VALUES ('000005', 'Ran'), ('000006', 'Ikiru')");
        QCOMPARE(e.NextFreeMediaNo(4), 7);
        QCOMPARE(e.NextFreeMediaNo(10), 11);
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
