// The splash and About windows: the gradient they stand on, the About texts,
// the ways the About window closes, its links and its tune.
#include "support/TestSupport.h"

#include "Version.h"
#include "app/Midi.h"
#include "app/ModMain.h"
#include "ui/about/FrmAbout.h"
#include "ui/about/FrmSplash.h"
#include "ui/about/Gradient.h"
#include "ui/main/FrmMain.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <array>
#include <cmath>
#include <functional>
#include <memory>

using namespace testsupport;
using Colour = std::array<float, 3>;

Q_DECLARE_METATYPE(Colour)
Q_DECLARE_METATYPE(std::function<QWidget *()>)
Q_DECLARE_METATYPE(std::function<void(FrmAbout *)>)

namespace {

// Row colours worked out the way the windows must paint them: single-precision
// steps of (end - start) / H, each component rounded half to even.
QList<QRgb> expectedRows(int h, Colour start, Colour end)
{
    QList<QRgb> rows;
    Colour c = start;
    Colour d;
    for (int i = 0; i < 3; ++i)
        d[i] = (end[i] - start[i]) / float(h);
    for (int y = 0; y < h; ++y) {
        rows << qRgb(int(std::nearbyint(c[0])), int(std::nearbyint(c[1])), int(std::nearbyint(c[2])));
        for (int i = 0; i < 3; ++i)
            c[i] += d[i];
    }
    return rows;
}

bool activate(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w);
}

QColor textColour(const QLabel *l)
{
    return l->palette().color(QPalette::WindowText);
}

} // namespace

class TstAbout : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<Fixture> fx;
    QTemporaryDir systemDir; // stands for the system directory, without the tune

    // A new About window that deletes itself on closing, shown and active.
    QPointer<FrmAbout> openAbout(int lifetime = 60000)
    {
        auto *about = new FrmAbout(nullptr, lifetime);
        about->setAttribute(Qt::WA_DeleteOnClose);
        about->openLink = [](const QUrl &) { return false; };
        if (!activate(about))
            qWarning("About window not active");
        return about;
    }

private slots:
    void init()
    {
        fx = std::make_unique<Fixture>();
        modMain().WindowsDir = systemDir.path() + QLatin1Char('/');
        midi::testing::reset();
    }
    void cleanup()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<FrmAbout *>(w))
                delete w;
        fx.reset();
    }
    void cleanupTestCase()
    {
        QVERIFY(midi::testing::waitIdle(10000));
    }

    void gradientRowsOnThePaintedWindow_data()
    {
        QTest::addColumn<std::function<QWidget *()>>("make");
        QTest::addColumn<Colour>("start");
        QTest::addColumn<Colour>("end");
        QTest::newRow("frmAbout") << std::function<QWidget *()>([] { return new FrmAbout(nullptr, 60000); })
                                  << Colour{30, 190, 200} << Colour{255, 170, 90};
        QTest::newRow("frmSplash") << std::function<QWidget *()>([] { return new FrmSplash; })
                                   << Colour{125, 200, 255} << Colour{155, 25, 25};
    }
    void gradientRowsOnThePaintedWindow()
    {
        QFETCH(std::function<QWidget *()>, make);
        QFETCH(Colour, start);
        QFETCH(Colour, end);
        std::unique_ptr<QWidget> w(make());
        const QImage painted = w->grab().toImage();
        const int h = w->height();
        QCOMPARE(painted.height(), h);
        const QList<QRgb> rows = expectedRows(h, start, end);
        for (int y = 0; y < h; ++y)
            QCOMPARE(QColor(painted.pixel(2, y)), QColor(rows.at(y)));
        QCOMPARE(QColor(painted.pixel(2, 0)), QColor(int(start[0]), int(start[1]), int(start[2])));
        // The last row stops one step short of the end colour.
        const QColor last(painted.pixel(2, h - 1));
        const int lastRgb[] = {last.red(), last.green(), last.blue()};
        for (int i = 0; i < 3; ++i)
            QVERIFY(std::abs(lastRgb[i] - (end[i] - (end[i] - start[i]) / float(h))) <= 0.5f + 1e-3f);
    }

    void gradientRoundsHalvesToEven()
    {
        // Two rows: the second lies exactly half-way in every component.
        const QImage img = gradientImage(QSize(1, 2), 0, 1, 2, 1, 2, 3);
        QCOMPARE(QColor(img.pixel(0, 0)), QColor(0, 1, 2));
        QCOMPARE(QColor(img.pixel(0, 1)), QColor(0, 2, 2)); // 0.5 -> 0, 1.5 -> 2, 2.5 -> 2
    }

    void aboutShowsTitleVersionAndNotice()
    {
        QPointer<FrmAbout> about = openAbout();
        QCOMPARE(about->windowTitle(), QString("About The Reelquist"));
        QCOMPARE(about->lblTitle->text(), QString("The Reelquist"));
        QCOMPARE(about->lblVersion->text(), QString("Version %1.%2.%3")
                                                .arg(REELQUIST_VERSION_MAJOR)
                                                .arg(REELQUIST_VERSION_MINOR)
                                                .arg(REELQUIST_VERSION_PATCH));
        QVERIFY(QRegularExpression("^Version (0|[1-9]\\d*)\\.(0|[1-9]\\d*)\\.(0|[1-9]\\d*)$")
                    .match(about->lblVersion->text())
                    .hasMatch());
        QCOMPARE(about->lblOwner->text(), modMain().CopyrightText + " " + modMain().CompanyText + "\n\n");
        QVERIFY(about->lblOwner->text().contains(QChar(169)));
        QCOMPARE(about->lblLicence->text(), about::kLicenceNotice);
        QVERIFY(about->lblLicence->text().contains("GPL-3.0-or-later"));
        QCOMPARE(about->lblMyWebSite->text(), about::kWebAddress);
        QCOMPARE(about->lblEmail->text(), about::kSalesMail);
        QCOMPARE(textColour(about->lblMyWebSite), QColor(0, 0, 192));
        QCOMPARE(textColour(about->lblEmail), QColor(0, 0, 192));
        QVERIFY(!about->Image1->pixmap().isNull());
        QCOMPARE(about->cmdOK->text(), QString("OK"));
        QVERIFY(about->cmdOK->isDefault());
        for (const char *name : {"frmAbout", "lblTitle", "lblVersion", "lblOwner", "lblMyWebSite", "lblEmail",
                                 "Image1", "Line1", "Line2", "cmdOK"})
            QVERIFY2(about->objectName() == name || about->findChild<QWidget *>(name), name);
        QCOMPARE(about->Line1->frameShape(), QFrame::HLine);
        QCOMPARE(about->Line2->frameShape(), QFrame::HLine);
    }

    void aboutIsNotModal()
    {
        QPointer<FrmAbout> about = openAbout();
        QCOMPARE(about->windowModality(), Qt::NonModal);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    void aboutCloses_data()
    {
        QTest::addColumn<std::function<void(FrmAbout *)>>("action");
        QTest::addColumn<int>("lifetime");
        // Keys go where the user's would: to the control that has the focus.
        const auto key = [](Qt::Key k) {
            return [k](FrmAbout *a) {
                QWidget *focus = QApplication::focusWidget();
                QTest::keyClick(focus && focus->window() == a ? focus : a, k);
            };
        };
        QTest::newRow("OK") << std::function<void(FrmAbout *)>([](FrmAbout *a) {
            QTest::mouseClick(a->cmdOK, Qt::LeftButton);
        }) << 60000;
        QTest::newRow("Esc") << std::function<void(FrmAbout *)>(key(Qt::Key_Escape)) << 60000;
        QTest::newRow("Enter") << std::function<void(FrmAbout *)>(key(Qt::Key_Return)) << 60000;
        QTest::newRow("keypad Enter") << std::function<void(FrmAbout *)>(key(Qt::Key_Enter)) << 60000;
        // Its own time runs on while another window has the focus.
        QTest::newRow("left alone behind another window") << std::function<void(FrmAbout *)>([](FrmAbout *) {
            auto *other = new QWidget;
            other->setAttribute(Qt::WA_DeleteOnClose);
            activate(other);
            QTimer::singleShot(0, other, &QWidget::close);
        }) << 300;
        QTest::newRow("left alone") << std::function<void(FrmAbout *)>([](FrmAbout *) {}) << 300;
    }
    void aboutCloses()
    {
        QFETCH(std::function<void(FrmAbout *)>, action);
        QFETCH(int, lifetime);
        QElapsedTimer shown;
        shown.start();
        QPointer<FrmAbout> about = openAbout(lifetime);
        QVERIFY(about);
        QCOMPARE(about->lifetime(), lifetime);
        action(about);
        QTRY_VERIFY_WITH_TIMEOUT(about.isNull(), 5000);
        if (lifetime < 60000)
            QVERIFY(shown.elapsed() >= lifetime - 5); // not before its time
        // Closing stops the tune.
        QCOMPARE(midi::testing::commands().last(), QString("close ZiriRar"));
        QVERIFY(!midi::isOpen("ZiriRar"));
        QVERIFY(feedback::testing::boxes().isEmpty());
    }

    void aboutLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QColor>("released");
        QTest::addColumn<QUrl>("opened");
        QTest::newRow("web site") << "lblMyWebSite" << QColor(0, 128, 0) << QUrl(about::kWebAddress);
        QTest::newRow("e-mail") << "lblEmail" << QColor(0, 0, 192) << QUrl("mailto:" + about::kSalesMail);
    }
    void aboutLinks()
    {
        QFETCH(QString, link);
        QFETCH(QColor, released);
        QFETCH(QUrl, opened);
        QPointer<FrmAbout> about = openAbout();
        QList<QUrl> asked;
        // The link cannot be opened here; that is never reported.
        about->openLink = [&asked](const QUrl &u) {
            asked << u;
            return false;
        };
        auto *label = about->findChild<QLabel *>(link);
        QTest::mousePress(label, Qt::LeftButton);
        QCOMPARE(textColour(label), QColor(0, 255, 255));
        QVERIFY(asked.isEmpty());
        QTest::mouseRelease(label, Qt::LeftButton);
        QCOMPARE(textColour(label), released);
        QCOMPARE(asked, QList<QUrl>{opened});
        QVERIFY(feedback::testing::boxes().isEmpty());
    }

    void tunePlaysFromTheSystemDirectory()
    {
        QVERIFY(QFile::copy(REELQUIST_DATA_DIR "/ZiriRar.Mid", systemDir.filePath("ZiriRar.Mid")));
        QElapsedTimer t;
        t.start();
        QPointer<FrmAbout> about = openAbout();
        QVERIFY2(t.elapsed() < 1000, "opening waited on the synthesizer");
        const QString dir = systemDir.path() + "/";
        QCOMPARE(midi::testing::commands(),
                 QStringList({"Open " + dir + "ZiriRar.Mid type sequencer alias ZiriRar", "play ZiriRar "}));
        QVERIFY(midi::isOpen("ZiriRar"));
        t.restart();
        about->close();
        QVERIFY2(t.elapsed() < 1000, "closing waited on the synthesizer");
        QVERIFY(!midi::isOpen("ZiriRar"));
        QVERIFY(midi::testing::waitIdle(10000)); // the player let go of the device
        QVERIFY(QFile::remove(systemDir.filePath("ZiriRar.Mid")));
    }

    // The system directory's tune first, then the program's own copy; when
    // neither is there, the first is named (bare without a directory).
    void theTuneIsLookedForInTheSystemDirectoryThenBesideTheProgram_data()
    {
        QTest::addColumn<bool>("inSystem");
        QTest::addColumn<bool>("ownCopy");
        QTest::addColumn<bool>("systemDirectory");
        QTest::addColumn<QString>("played");
        QTest::newRow("both") << true << true << true << "system/ZiriRar.Mid";
        QTest::newRow("the program's own") << false << true << true << "own/ZiriRar.Mid";
        QTest::newRow("no system directory") << false << true << false << "own/ZiriRar.Mid";
        QTest::newRow("neither") << false << false << true << "system/ZiriRar.Mid";
        QTest::newRow("neither, no system directory") << false << false << false << "ZiriRar.Mid";
    }
    void theTuneIsLookedForInTheSystemDirectoryThenBesideTheProgram()
    {
        QFETCH(bool, inSystem);
        QFETCH(bool, ownCopy);
        QFETCH(bool, systemDirectory);
        QFETCH(QString, played);
        QTemporaryDir dir;
        const QString base = dir.path() + "/";
        QDir(base).mkpath("system");
        QDir(base).mkpath("own");
        if (inSystem)
            QVERIFY(QFile::copy(REELQUIST_DATA_DIR "/ZiriRar.Mid", base + "system/ZiriRar.Mid"));
        if (ownCopy)
            QVERIFY(QFile::copy(REELQUIST_DATA_DIR "/ZiriRar.Mid", base + "own/ZiriRar.Mid"));
        // A bare name is looked for where the program runs: here, an empty folder.
        const QString wasCurrent = QDir::currentPath();
        QVERIFY(QDir::setCurrent(base + "system"));
        const QString file = FrmAbout::tuneFile(systemDirectory ? base + "system/" : QString(), base + "own/");
        QCOMPARE(file, played.contains('/') ? base + played : played);
        // A tune that is nowhere opens nothing, and says nothing.
        if (!inSystem && !ownCopy) {
            QCOMPARE(midi::sendCommand("Open " + file + " type sequencer alias ZiriRar"), int(midi::FileNotFound));
            QVERIFY(!midi::isOpen("ZiriRar"));
        }
        QDir::setCurrent(wasCurrent);
    }

    // Installed or built, the program brings its own tune: it plays when the
    // system directory has none.
    void withoutTheTuneInTheSystemDirectoryTheProgramsOwnPlays()
    {
        const QString own = ProgramFilesPath() + "ZiriRar.Mid";
        QVERIFY2(QFile::exists(own), qPrintable(own));
        QVERIFY(!QFile::exists(modMain().WindowsDir + "ZiriRar.Mid"));
        QElapsedTimer t;
        t.start();
        QPointer<FrmAbout> about = openAbout();
        QVERIFY(t.elapsed() < 1000);
        QVERIFY(about->isVisible());
        QCOMPARE(midi::testing::commands().first(), "Open " + own + " type sequencer alias ZiriRar");
        about->close();
        QVERIFY(!midi::isOpen("ZiriRar"));
        QVERIFY(feedback::testing::boxes().isEmpty());
    }

    void aboutStaysAboveTheMainWindowWhileItIsUsed()
    {
        fx->lay({film("000001", "Alien"), film("000002", "Brazil")});
        FrmMain *main = fx->openMain();
        main->mnuHelpAbout->trigger();
        QPointer<FrmAbout> about = main->findChild<FrmAbout *>();
        QVERIFY(about);
        QVERIFY(activate(about));
        QTest::qWait(500); // a clear part of its time gone, whatever the machine's load
        const int remainingBefore = about->remainingLifetime();
        QVERIFY(remainingBefore >= 0 && remainingBefore < about->lifetime());

        // The user goes back to the main window and works there.
        QVERIFY(activate(main));
        QTest::mouseClick(main->CmdNext, Qt::LeftButton);
        QCOMPARE(main->txtTitle->text(), QString("Brazil"));
        QCoreApplication::processEvents();
        QVERIFY(about);
        QVERIFY(about->isVisible());
        // Above the main window as its dialog, yet never above every window:
        // a window opened later comes in front of it.
        QCOMPARE(about->windowHandle()->transientParent(), main->windowHandle());
        QVERIFY(!about->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(about->remainingLifetime() >= 0); // its time still runs

        // Help > About again brings the same window up, and the user's coming
        // back to it gives it its full time again.
        main->mnuHelpAbout->trigger();
        QCOMPARE(main->findChildren<FrmAbout *>().size(), 1);
        QVERIFY(activate(about));
        QVERIFY(about->remainingLifetime() > remainingBefore);
        about->close();
        QTRY_VERIFY(about.isNull());
    }

    void helpAboutOpensANewWindowEachTime()
    {
        fx->lay({film("000001", "Alien")});
        FrmMain *main = fx->openMain();
        for (int i = 0; i < 2; ++i) {
            main->mnuHelpAbout->trigger();
            const QList<FrmAbout *> open = main->findChildren<FrmAbout *>();
            QCOMPARE(open.size(), 1);
            QPointer<FrmAbout> about = open.first();
            QVERIFY(about->isVisible());
            QVERIFY(about->isWindow());
            QVERIFY(about->testAttribute(Qt::WA_DeleteOnClose));
            QVERIFY(main->isEnabled()); // the main window stays usable
            about->close();
            QTRY_VERIFY(about.isNull());
        }
    }
};

QTEST_MAIN(TstAbout)
#include "tst_about.moc"
