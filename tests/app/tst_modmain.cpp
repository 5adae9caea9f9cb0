// Shared routines and program-wide state.
#include "support/TestSupport.h"

#include "session/CatalogueSession.h"

#include "db/MediaNumber.h"
#include "app/ModMain.h"

#include <QDir>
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
        QCOMPARE(FindCatalogueFolder().home, CatalogueHome::Named);
        qunsetenv("REELQUIST_HOME");
    }

    void catalogueFolder_data()
    {
        QTest::addColumn<bool>("named");         // REELQUIST_HOME names a folder
        QTest::addColumn<bool>("besideProgram"); // a Cinefile.mdb stands beside the program
        QTest::addColumn<int>("home");
        QTest::newRow("named, even with one beside the program") << true << true << int(CatalogueHome::Named);
        QTest::newRow("named, none there yet") << true << false << int(CatalogueHome::Named);
        QTest::newRow("beside the program") << false << true << int(CatalogueHome::BesideProgram);
        QTest::newRow("the data folder") << false << false << int(CatalogueHome::DataFolder);
    }
    void catalogueFolder()
    {
        QFETCH(bool, named);
        QFETCH(bool, besideProgram);
        QFETCH(int, home);
        QTemporaryDir root;
        const QString program = root.filePath("bin"), data = root.filePath("share/TheReelquist"),
                      own = root.filePath("films");
        QVERIFY(QDir().mkpath(program));
        if (besideProgram)
            db::createCatalogue(program + "/Cinefile.mdb");
        const CatalogueFolder f = FindCatalogueFolder(named ? own : QString(), program, data);
        QCOMPARE(int(f.home), home);
        const QString expected = home == int(CatalogueHome::Named) ? own
                                 : home == int(CatalogueHome::BesideProgram) ? program
                                                                             : data;
        QCOMPARE(f.path, expected + "/");
    }

    void dataFolderIsTheProgramsOwnUnderTheDesktopsDataDirectory()
    {
        QTemporaryDir xdg;
        const QByteArray was = qgetenv("XDG_DATA_HOME");
        const QString appName = QCoreApplication::applicationName(), org = QCoreApplication::organizationName();
        qputenv("XDG_DATA_HOME", xdg.path().toLocal8Bit());
        NameTheProgram();
        QCOMPARE(DataFolder(), xdg.path() + "/TheReelquist");
        QCoreApplication::setApplicationName(appName);
        QCoreApplication::setOrganizationName(org);
        qputenv("XDG_DATA_HOME", was);
    }

    void firstCatalogueIsLaidOnlyWhereNoneEverWas_data()
    {
        QTest::addColumn<QStringList>("there"); // files in the folder before
        QTest::addColumn<bool>("laid");
        QTest::newRow("empty folder") << QStringList() << true;
        QTest::newRow("an edited template, no catalogue") << QStringList{"Cinefile1.Rpt"} << true;
        QTest::newRow("a catalogue") << QStringList{"Cinefile.mdb"} << false;
        QTest::newRow("only the backup") << QStringList{"Cinefile.BAK"} << false;
        QTest::newRow("a compaction's work file") << QStringList{"CinefileREBUILT.mdb"} << false;
    }
    void firstCatalogueIsLaidOnlyWhereNoneEverWas()
    {
        QFETCH(QStringList, there);
        QFETCH(bool, laid);
        QTemporaryDir root;
        const QDir folder(root.filePath("not yet made/TheReelquist"));
        QVERIFY(folder.mkpath("."));
        for (const QString &name : there) {
            QFile f(folder.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("mine");
        }
        QCOMPARE(LayFirstCatalogue(folder.path() + "/"), laid);
        for (const QString &name : there) { // nothing the user had is touched
            QFile f(folder.filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("mine"));
        }
        QCOMPARE(QFileInfo::exists(folder.filePath("Cinefile.mdb")), laid || there.contains("Cinefile.mdb"));
        if (!laid)
            return;
        QCOMPARE(rowsOf(folder.filePath("Cinefile.mdb"), "SELECT COUNT(*) FROM Main").value(0).value(0).toInt(), 0);
        for (const char *name : {"Cinefile1.Rpt", "Cinefile2.Rpt"})
            QVERIFY2(QFileInfo(folder.filePath(name)).size() > 0, name);
        QVERIFY(!LayFirstCatalogue(folder.path() + "/")); // once only
    }

    void firstCatalogueIsMadeWithItsFolder()
    {
        QTemporaryDir root;
        const QString folder = root.filePath("a/b/TheReelquist/");
        QVERIFY(LayFirstCatalogue(folder));
        QVERIFY(QFileInfo::exists(folder + "Cinefile.mdb"));
        QVERIFY(FirstCatalogueText(folder).contains(root.filePath("a/b/TheReelquist")));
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
        g.connection().open(fx.catalogue());
        g.lookups().recordset(db::Lookup::Actors).open(g.connection(), "Select Actors from Actors", db::CursorType::Dynamic,
                               db::LockType::Optimistic);
        feedback::setBusyPointer(true);
        g.EndProgram(); // the main record set was never opened: the rest still closes
        QCOMPARE(fx.endProgramCalls(), 1);
        QVERIFY(!g.lookups().recordset(db::Lookup::Actors).isOpen());
        QVERIFY(!g.connection().isOpen());
        QVERIFY(!feedback::busyPointer());
    }

    void resetGivesAFreshState()
    {
        {
            Fixture earlier;
            session().entries().setBookmarkHeld(true);
            session().entries().mainRecordset().viewField = "Title";
            session().entries().SaveViewOrder();
        }
        Fixture fx; // a fresh program state
        QVERIFY(!session().entries().bookmarkHeld());
        QVERIFY(session().entries().savedViewField().isEmpty());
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
