// The programs' command lines: what they answer, what they refuse, and the
// display system the program asks Qt for.
#include "app/CommandLine.h"

#include <QProcess>
#include <QtTest>

class TstCommandLine : public QObject {
    Q_OBJECT

    // Runs a program to its end; its exit status, and what it printed.
    static int run(const QString &program, const QStringList &args, QString *said,
                   const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, args);
        if (!p.waitForFinished(60000))
            return -1;
        *said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    }

private slots:
    void platformsFollowTheSession_data()
    {
        QTest::addColumn<QByteArray>("named");
        QTest::addColumn<QByteArray>("waylandDisplay");
        QTest::addColumn<QByteArray>("sessionType");
        QTest::addColumn<QByteArray>("desktop");
        QTest::addColumn<QByteArray>("platforms");
        QTest::newRow("named by the user") << QByteArray("offscreen") << QByteArray("wayland-0") << QByteArray("wayland")
                                           << QByteArray("KDE") << QByteArray();
        QTest::newRow("X11 session") << QByteArray() << QByteArray() << QByteArray("x11") << QByteArray("XFCE")
                                     << QByteArray("xcb;wayland");
        QTest::newRow("no session told") << QByteArray() << QByteArray() << QByteArray() << QByteArray()
                                         << QByteArray("xcb;wayland");
        QTest::newRow("Wayland session") << QByteArray() << QByteArray("wayland-0") << QByteArray("wayland")
                                         << QByteArray("KDE") << QByteArray("wayland;xcb");
        QTest::newRow("Wayland display only") << QByteArray() << QByteArray("wayland-1") << QByteArray()
                                              << QByteArray("sway") << QByteArray("wayland;xcb");
        QTest::newRow("Wayland session type only") << QByteArray() << QByteArray() << QByteArray("wayland")
                                                   << QByteArray() << QByteArray("wayland;xcb");
        // GNOME draws X11 windows' title bars itself: Xwayland first there.
        QTest::newRow("GNOME on Wayland") << QByteArray() << QByteArray("wayland-0") << QByteArray("wayland")
                                          << QByteArray("ubuntu:GNOME") << QByteArray("xcb;wayland");
    }
    void platformsFollowTheSession()
    {
        QFETCH(QByteArray, named);
        QFETCH(QByteArray, waylandDisplay);
        QFETCH(QByteArray, sessionType);
        QFETCH(QByteArray, desktop);
        QFETCH(QByteArray, platforms);
        QCOMPARE(commandline::platformsToTry(named, waylandDisplay, sessionType, desktop), platforms);
    }

    void bothProgramsPrintTheirVersionAndLicence_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("reelquist") << QStringLiteral(REELQUIST_PROGRAM);
        QTest::newRow("reelquist-catalogue") << QStringLiteral(REELQUIST_CATALOGUE_TOOL);
    }
    void bothProgramsPrintTheirVersionAndLicence()
    {
        QFETCH(QString, program);
        QString said;
        // Without a display: --version needs none.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(name));
        QCOMPARE(run(program, {"--version"}, &said, env), 0);
        const QString name = QFileInfo(program).fileName();
        QCOMPARE(said, commandline::versionNotice(name));
        QVERIFY(said.contains("GPL-3.0-or-later"));
        QVERIFY(said.contains("NO WARRANTY"));
    }

    // What is neither the program's nor Qt's is named, and ends the program
    // with status 2 before any window.
    void theProgramRefusesWhatItDoesNotKnow_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("unknown option") << QStringList{"--bogus-option"} << "reelquist: unknown option '--bogus-option'";
        QTest::newRow("a file") << QStringList{"films.csv"} << "reelquist: unexpected argument 'films.csv'";
        QTest::newRow("after Qt's own") << QStringList{"-platform", "offscreen", "-style", "Fusion", "-x"}
                                        << "reelquist: unknown option '-x'";
    }
    void theProgramRefusesWhatItDoesNotKnow()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, refusal);
        QString said;
        QCOMPARE(run(QStringLiteral(REELQUIST_PROGRAM), args, &said), 2);
        QVERIFY2(said.contains(refusal), qPrintable(said));
        QVERIFY2(said.contains("Try 'reelquist --help'"), qPrintable(said));
        QCOMPARE(run(QStringLiteral(REELQUIST_PROGRAM), {"--help"}, &said), 0);
        QVERIFY2(said.contains("Any other option is refused (exit status 2)"), qPrintable(said));
    }
};

QTEST_GUILESS_MAIN(TstCommandLine)
#include "tst_commandline.moc"
