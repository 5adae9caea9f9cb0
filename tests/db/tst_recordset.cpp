// The record set layer the windows stand on.
#include "support/TestSupport.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Recordset.h"

#include <QtTest>

using namespace testsupport;
using db::CursorType;
using db::DbError;
using db::LockType;
using db::Recordset;

#define QVERIFY_DBERROR(expr, num)                                                                                    \
    do {                                                                                                               \
        int got_ = 0;                                                                                                  \
        try {                                                                                                          \
            expr;                                                                                                      \
        } catch (const DbError &e_) {                                                                                  \
            got_ = e_.number();                                                                                        \
        }                                                                                                              \
        QCOMPARE(got_, int(num));                                                                                      \
    } while (0)

class TstRecordset : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> fx;
    db::Connection conn;

    void openWith(const QList<db::Film> &films)
    {
        fx = std::make_unique<Fixture>();
        fx->lay(films);
        conn.open(fx->catalogue());
    }
    void openTitles(Recordset &rs, LockType lock = LockType::Optimistic)
    {
        rs.open(conn, QStringLiteral("Select * from Main order by Title, MediaNo"), CursorType::Keyset, lock);
    }
    QStringList titles(Recordset &rs)
    {
        QStringList out;
        rs.moveFirst();
        while (!rs.eof()) {
            out << rs.value(QStringLiteral("Title")).toString();
            rs.moveNext();
        }
        return out;
    }

private slots:
    void init()
    {
        openWith({film("000003", "Casablanca"), film("000001", "Alien"), film("000002", "Brazil")});
    }
    void cleanup()
    {
        conn.close();
        fx.reset();
    }

    void movesStopAtTheEndsWithBofAndEof()
    {
        Recordset rs;
        openTitles(rs);
        QCOMPARE(rs.recordCount(), 3);
        QVERIFY(!rs.bof() && !rs.eof());
        QCOMPARE(rs.value("title").toString(), QString("Alien"));
        rs.movePrevious();
        QVERIFY(rs.bof());
        QVERIFY_DBERROR(rs.value("Title"), db::ErrNoCurrentRow);
        QVERIFY_DBERROR(rs.movePrevious(), db::ErrNoCurrentRow);
        rs.moveNext();
        QCOMPARE(rs.value("Title").toString(), QString("Alien"));
        rs.moveLast();
        QCOMPARE(rs.value("Title").toString(), QString("Casablanca"));
        rs.moveNext();
        QVERIFY(rs.eof());
        QVERIFY_DBERROR(rs.moveNext(), db::ErrNoCurrentRow);
        rs.movePrevious();
        QCOMPARE(rs.value("Title").toString(), QString("Casablanca"));
    }

    void emptyRecordSetHasNoCurrentRow()
    {
        openWith({});
        Recordset rs;
        openTitles(rs);
        QVERIFY(rs.bof() && rs.eof());
        QCOMPARE(rs.recordCount(), 0);
        QVERIFY_DBERROR(rs.moveFirst(), db::ErrNoCurrentRow);
        QVERIFY_DBERROR(rs.moveLast(), db::ErrNoCurrentRow);
        QVERIFY_DBERROR(rs.moveNext(), db::ErrNoCurrentRow);
        QVERIFY_DBERROR(rs.movePrevious(), db::ErrNoCurrentRow);
        QVERIFY_DBERROR(rs.value("Title"), db::ErrNoCurrentRow);
        QVERIFY_DBERROR(rs.bookmark(), db::ErrNoCurrentRow);
    }

    void nullIsToldApartFromEmptyText()
    {
        conn.execute("UPDATE Main SET Rated = NULL, Description = '' WHERE MediaNo = '000001'");
        Recordset rs;
        openTitles(rs);
        QVERIFY(rs.value("RATED").isNull());
        QVERIFY(!rs.value("Description").isNull());
        QCOMPARE(rs.value("Description").toString(), QString());
        QVERIFY_DBERROR(rs.value("NoSuchColumn"), db::ErrItemNotFound);
        QCOMPARE(rs.fieldNames(), db::mainColumnNames());
    }

    void bookmarksOutliveReopeningButNotTheirRow()
    {
        Recordset rs;
        openTitles(rs);
        rs.moveNext();
        const db::Bookmark brazil = rs.bookmark();
        rs.close();
        rs.open(conn, "Select * from Main order by MediaNo, Title", CursorType::Keyset, LockType::Optimistic);
        rs.setBookmark(brazil);
        QCOMPARE(rs.value("Title").toString(), QString("Brazil"));
        rs.deleteCurrent();
        rs.moveFirst();
        QVERIFY_DBERROR(rs.setBookmark(brazil), db::ErrNoCurrentRow);
        QCOMPARE(rs.value("Title").toString(), QString("Alien")); // the failed jump left the position alone
        QVERIFY_DBERROR(rs.setBookmark(db::Bookmark{}), db::ErrBadArgument);
    }

    void findSearchesForwardWithBoundValues()
    {
        conn.execute("INSERT INTO Main (MediaNo, Title) VALUES ('000004', ?)", {QString("Ocean's 11")});
        Recordset rs;
        openTitles(rs);
        QVERIFY(rs.find("Title", db::FindOp::Equal, QString("ocean's 11")));
        QCOMPARE(rs.value("MediaNo").toString(), QString("000004"));
        rs.moveFirst();
        rs.moveNext(); // Brazil
        QVERIFY(!rs.find("Title", db::FindOp::Equal, QString("Alien"))); // behind the current row
        QVERIFY(rs.eof());
        rs.moveFirst();
        QVERIFY(rs.find("Title", db::FindOp::Like, QString("ca%")));
        QCOMPARE(rs.value("Title").toString(), QString("Casablanca"));
        rs.moveFirst();
        QVERIFY(!rs.find("Title", db::FindOp::Equal, QString("x' OR '1'='1")));
        QVERIFY_DBERROR(rs.find("Title = Title --", db::FindOp::Equal, QString()), db::ErrItemNotFound);
    }

    void addUpdateAndDeleteWriteThrough()
    {
        Recordset rs;
        openTitles(rs);
        rs.addNew();
        rs.setValue("MediaNo", "000010");
        rs.setValue("Title", "Zulu");
        rs.setValue("Rated", QString(""));
        rs.update();
        QCOMPARE(rs.recordCount(), 4);
        QCOMPARE(rs.value("Title").toString(), QString("Zulu")); // the new row is current
        QCOMPARE(fx->scalar("SELECT count(*) FROM Main WHERE Rated = '' AND Title = 'Zulu'").toInt(), 1);
        QVERIFY(fx->scalar("SELECT MediaType FROM Main WHERE Title = 'Zulu'").isNull());

        rs.moveFirst();
        rs.setValue("Title", "Aliens");
        rs.update();
        QCOMPARE(fx->scalar("SELECT Title FROM Main WHERE MediaNo = '000001'").toString(), QString("Aliens"));

        rs.moveNext(); // Brazil
        rs.deleteCurrent();
        QVERIFY_DBERROR(rs.value("Title"), db::ErrNoCurrentRow);
        rs.moveNext();
        QCOMPARE(rs.value("Title").toString(), QString("Casablanca"));
        QCOMPARE(rs.recordCount(), 3);
        QCOMPARE(fx->scalar("SELECT count(*) FROM Main").toInt(), 3);
    }

    void deletingTheLastAndTheOnlyRow()
    {
        Recordset rs;
        openTitles(rs);
        rs.moveLast();
        rs.deleteCurrent();
        rs.moveNext();
        QVERIFY(rs.eof());
        rs.movePrevious();
        QCOMPARE(rs.value("Title").toString(), QString("Brazil"));

        openWith({film("000001", "Only")});
        Recordset one;
        openTitles(one);
        one.deleteCurrent();
        one.moveNext();
        QVERIFY(one.eof());
        QVERIFY_DBERROR(one.movePrevious(), db::ErrNoCurrentRow);
    }

    void rowDeletedUnderAKeysetDoesNotBreakIt()
    {
        Recordset a, b;
        openTitles(a);
        openTitles(b);
        b.moveNext();
        const db::Bookmark brazil = b.bookmark();
        a.moveNext();
        a.deleteCurrent(); // Brazil goes, b still holds its key
        QVERIFY_DBERROR(b.value("Title"), db::ErrNoCurrentRow);
        QVERIFY_DBERROR(b.setValue("Title", "x"), db::ErrNoCurrentRow);
        b.setBookmark(brazil); // still in b's keyset: it lands, reading fails cleanly
        QVERIFY_DBERROR(b.value("Title"), db::ErrNoCurrentRow);
        b.moveNext();
        QCOMPARE(b.value("Title").toString(), QString("Casablanca"));
        b.movePrevious();
        b.movePrevious();
        QCOMPARE(b.value("Title").toString(), QString("Alien"));
    }

    void batchDeletesWaitForUpdateAndCanBeCancelled()
    {
        Recordset rs;
        rs.open(conn, "Select * from Main", CursorType::Keyset, LockType::BatchOptimistic);
        while (!rs.eof()) {
            rs.deleteCurrent();
            rs.moveNext();
        }
        QCOMPARE(rs.pendingDeletes(), 3);
        QCOMPARE(fx->scalar("SELECT count(*) FROM Main").toInt(), 3);
        rs.cancelBatch();
        QCOMPARE(rs.recordCount(), 3);
        QCOMPARE(fx->scalar("SELECT count(*) FROM Main").toInt(), 3);

        rs.moveFirst();
        rs.deleteCurrent();
        rs.moveNext();
        rs.updateBatch();
        QCOMPARE(fx->scalar("SELECT count(*) FROM Main").toInt(), 2);
    }

    void closedAndReadOnlyRecordSetsRefuse()
    {
        Recordset rs;
        QVERIFY_DBERROR(rs.recordCount(), db::ErrClosed);
        QVERIFY_DBERROR(rs.eof(), db::ErrClosed);
        rs.open(conn, "Select Max(MediaNo) as MaxMediaNo from Main", CursorType::ForwardOnly, LockType::ReadOnly);
        QCOMPARE(rs.value("maxmediano").toString(), QString("000003"));
        QVERIFY_DBERROR(rs.addNew(), db::ErrNotUpdatable);
        Recordset keyed;
        openTitles(keyed);
        conn.close(); // closing the connection closes its record sets
        QVERIFY(!rs.isOpen());
        QVERIFY(!keyed.isOpen());
        QVERIFY_DBERROR(keyed.moveFirst(), db::ErrClosed);
    }

    void requerySeesNewRows()
    {
        Recordset rs;
        openTitles(rs);
        conn.execute("INSERT INTO Main (MediaNo, Title) VALUES ('000000', 'Amadeus')");
        QCOMPARE(rs.recordCount(), 3);
        rs.requery();
        QCOMPARE(titles(rs), QStringList({"Alien", "Amadeus", "Brazil", "Casablanca"}));
    }
};

QTEST_MAIN(TstRecordset)
#include "tst_recordset.moc"
