// Shared routines and program-wide state.
#include "support/TestSupport.h"

#include "session/CatalogueSession.h"

#include "db/MediaNumber.h"
#include "app/ModMain.h"

#include <QtTest>

using namespace testsupport;

class TstModMain : public QObject {
    Q_OBJECT
private slots:
    void addBackslash_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("letter") << "/opt/reelquist" << "/opt/reelquist/";
        QTest::newRow("trailing spaces") << "/opt/reelquist   " << "/opt/reelquist/";
        QTest::newRow("slash") << "/opt/reelquist/" << "/opt/reelquist/";
        QTest::newRow("backslash") << "C:\\Films\\" << "C:\\Films\\";
    }
    void addBackslash()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        AddBackslash(in);
        QCOMPARE(in, out);
    }

    void stripAtNull()
    {
        QCOMPARE(StripAtNull(QString("abc") + QChar(0) + "def"), QString("abc"));
        QCOMPARE(StripAtNull("abc"), QString("abc"));
    }

    void appPathFollowsReelquistHome()
    {
        qputenv("REELQUIST_HOME", "/tmp/some where");
        QCOMPARE(ResolveAppPath(), QString("/tmp/some where/"));
        qunsetenv("REELQUIST_HOME");
        QCOMPARE(ResolveAppPath(), QCoreApplication::applicationDirPath() + "/");
    }

    void versionTextHasNoLeadingZeros()
    {
        Fixture fx;
        QVERIFY(QRegularExpression("^Version (0|[1-9]\\d*)\\.(0|[1-9]\\d*)\\.(0|[1-9]\\d*)$")
                    .match(modMain().VersionText).hasMatch());
        QVERIFY(modMain().CopyrightText.contains(QChar(169)));
    }

    void endProgramTriesEveryStepAndEnds()
    {
        Fixture fx;
        fx.lay({film("000001", "Alien")});
        CatalogueSession &g = session();
        g.CatalogueConnection.open(fx.catalogue());
        g.ActorsRecordset.open(g.CatalogueConnection, "Select Actors from Actors", db::CursorType::Dynamic,
                               db::LockType::Optimistic);
        feedback::setBusyPointer(true);
        g.EndProgram(); // the main record set was never opened: the rest still closes
        QCOMPARE(fx.endProgramCalls(), 1);
        QVERIFY(!g.ActorsRecordset.isOpen());
        QVERIFY(!g.CatalogueConnection.isOpen());
        QVERIFY(!feedback::busyPointer());
    }

    void resetGivesAFreshState()
    {
        {
            Fixture earlier;
            session().BookmarkHeld = true;
            session().SavedViewField = "Title";
        }
        Fixture fx; // a fresh program state
        QVERIFY(!session().BookmarkHeld);
        QVERIFY(session().SavedViewField.isEmpty());
    }

    void mediaNumberReading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("sixDigits");
        QTest::newRow("padded") << "000123" << true << qint64(123) << "000123";
        QTest::newRow("plain") << "42" << true << qint64(42) << "000042";
        QTest::newRow("blanks") << " 42 " << true << qint64(42) << "000042";
        QTest::newRow("trailing letters") << "12abc" << false << qint64(12) << "12abc";
        QTest::newRow("empty") << "" << false << qint64(0) << "";
        QTest::newRow("seven digits") << "1000000" << true << qint64(1000000) << "1000000";
        QTest::newRow("negative") << "-5" << true << qint64(-5) << "-000005";
        QTest::newRow("half to even") << "2.5" << true << qint64(2) << "000002";
        QTest::newRow("quote") << "1'2" << false << qint64(1) << "1'2";
    }
    void mediaNumberReading()
    {
        QFETCH(QString, text);
        QFETCH(bool, isNumber);
        QFETCH(qint64, value);
        QFETCH(QString, sixDigits);
        QCOMPARE(medianumber::readsAsNumber(text), isNumber);
        QCOMPARE(medianumber::numericValue(text), value);
        QCOMPARE(medianumber::sixDigitForm(text), sixDigits);
    }
};

QTEST_MAIN(TstModMain)
#include "tst_modmain.moc"
