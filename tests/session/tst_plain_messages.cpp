// What the session says when something goes wrong, and that nothing is
// lost with it: a note for a borrower another copy deleted, Repair/Compact
// on a disk with too little room.
#include "support/Foreign.h"
#include "support/TestSupport.h"

#include "app/ModMain.h"
#include "db/Connection.h"
#include "db/Maintenance.h"
#include "session/CatalogueSession.h"
#include "support/Films.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace testsupport;
using feedback::Answer;
namespace fbt = feedback::testing;
namespace m = db::maintenance;

namespace {

QByteArray bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

} // namespace

class TstPlainMessages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { fbt::enable(); }
    void cleanup()
    {
        m::freeRoomHook = nullptr;
        m::stepHook = nullptr;
    }

    // Save Note for a borrower another copy deleted meanwhile says so and
    // offers to add the borrower again with the note; declined, nothing is stored.
    void aNoteForABorrowerDeletedMeanwhileIsNotLostSilently_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("added again") << int(Answer::Yes);
        QTest::newRow("declined") << int(Answer::No);
    }
    void aNoteForABorrowerDeletedMeanwhileIsNotLostSilently()
    {
        QFETCH(int, answer);
        Fixture fx;
        fx.lay(films::threeClassics());
        fx.session().InitializeDatabase();
        Loans &loans = fx.session().loans();
        QVERIFY(loans.AddBorrower("Ann Lee"));
        QVERIFY(Foreign(fx.catalogue()).exec("DELETE FROM Borrowers WHERE Name = 'Ann Lee'"));
        fbt::reset();
        fbt::answerNext(Answer(answer));
        const bool stored = loans.SetBorrowerNote("Ann Lee", "0123 456789");
        QCOMPARE(fbt::boxes().size(), 1);
        QVERIFY2(fbt::lastBox().text.startsWith("Ann Lee is no longer in the list of borrowers"),
                 qPrintable(fbt::lastBox().text));
        QVERIFY(fbt::lastBox().text.contains("the note was not stored"));
        QCOMPARE(stored, answer == int(Answer::Yes));
        const QList<QVariantList> kept = rowsOf(fx.catalogue(), "SELECT Name, Note FROM Borrowers");
        if (answer == int(Answer::Yes))
            QCOMPARE(kept, QList<QVariantList>({QVariantList{"Ann Lee", "0123 456789"}}));
        else
            QVERIFY(kept.isEmpty());
    }

    // Too little room is told before anything is done, with the room needed;
    // the catalogue is as it was and the program goes on.
    void repairOnANearlyFullDiskSaysWhatItNeeds()
    {
        Fixture fx;
        fx.lay(films::threeClassics());
        fx.session().InitializeDatabase();
        const QByteArray before = bytes(fx.catalogue());
        const qint64 size = QFileInfo(fx.catalogue()).size();
        m::freeRoomHook = [](const QString &) { return qint64(1024); };
        fbt::reset();
        fbt::answerNext(Answer::Yes);
        fx.session().commands().RepairDatabase(true);
        const QString text = fbt::lastBox().text;
        QVERIFY2(text.startsWith("The catalogue could not be repaired; it is unchanged."), qPrintable(text));
        QVERIFY(text.contains("the disk is full, or too full for it"));
        QVERIFY(text.contains(QString("Repair/Compact needs %1 KB free").arg((2 * size + 1023) / 1024)));
        QVERIFY(text.contains("and 1 KB is free"));
        QCOMPARE(bytes(fx.catalogue()), before);
        QVERIFY(!QFile::exists(fx.dir() + "/Cinefile.BAK"));
        QCOMPARE(fx.endProgramCalls(), 0);
        QVERIFY(fx.session().connection().isOpen());
    }

    // The disk filling up on the way (another program took the room) leaves
    // the catalogue as it was: said so, with the room needed, and the
    // program goes on instead of closing.
    void aDiskThatFillsUpDuringRepairLeavesTheProgramRunning()
    {
        Fixture fx;
        fx.lay(films::threeClassics());
        fx.session().InitializeDatabase();
        const QByteArray before = bytes(fx.catalogue());
        qint64 room = qint64(1) << 40;
        m::freeRoomHook = [&room](const QString &) { return room; };
        m::stepHook = [&](m::Step s) {
            if (s == m::Step::OldWorkFileRemoved) { // the compacted copy cannot be written
                room = 0;
                QDir(fx.dir()).mkdir("CinefileREBUILT.mdb");
            }
        };
        fbt::reset();
        fbt::answerNext(Answer::Yes);
        fx.session().commands().RepairDatabase(true);
        m::stepHook = nullptr;
        QDir(fx.dir()).rmdir("CinefileREBUILT.mdb");
        const QString text = fbt::lastBox().text;
        QVERIFY2(text.startsWith("The catalogue could not be repaired; it is unchanged."), qPrintable(text));
        QVERIFY(text.contains("the disk is full, or too full for it"));
        QCOMPARE(fx.endProgramCalls(), 0);
        QCOMPARE(bytes(fx.catalogue()), before);
        QVERIFY(fx.session().connection().isOpen());
        QCOMPARE(rowsOf(fx.session().connection(), "SELECT count(*) FROM Main").value(0).value(0).toInt(), 3);
    }
};

QTEST_MAIN(TstPlainMessages)
#include "tst_plain_messages.moc"
