// The application shell: the help at its topics, and the start-up's order and
// timing (the splash first, for its full time, then the main window).
#include "support/TestSupport.h"

#include "ui/shell/HelpViewer.h"
#include "app/ModMain.h"
#include "widgets/Help.h"
#include "ui/shell/Startup.h"
#include "ui/main/FrmMain.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTextBrowser>
#include <QWindow>
#include <QCalendarWidget>
#include <QtTest>

#include <memory>

using namespace testsupport;

namespace {

void copyHelpInto(const QString &dir)
{
    const QDir from(REELQUIST_DATA_DIR "/help");
    QVERIFY(QDir(dir).mkpath("help"));
    for (const QString &page : from.entryList({"*.html"}, QDir::Files))
        QVERIFY(QFile::copy(from.filePath(page), dir + "/help/" + page));
}

// Reads a shipped help page as plain text, with every run of whitespace collapsed to one space.
// This lets a phrase that the HTML wraps across lines still match through contains(). Returns an
// empty string when the page cannot be opened, which the caller checks.
QString pageText(const QString &page)
{
    QFile f(REELQUIST_DATA_DIR "/help/" + page);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QTextDocument doc;
    doc.setHtml(QString::fromUtf8(f.readAll()));
    return doc.toPlainText().simplified();
}

// A click on a topic of the list, given to the help's window (where a
// window blocked by a modal one drops it), not straight to the list.
void clickTopic(HelpViewer *viewer, int row)
{
    QListWidget *list = viewer->lstTopics;
    // The item's centre is mapped from the list's viewport into the viewer's own coordinates,
    // because the click is given to the viewer's window handle rather than to the list.
    const QPoint at = list->viewport()->mapTo(viewer, list->visualItemRect(list->item(row)).center());
    QTest::mouseClick(viewer->windowHandle(), Qt::LeftButton, {}, at);
}

// Strips the '&' mnemonic markers, so "&File" matches "File" in the help text. The caption is
// taken by value, so the widget's own text is left unchanged.
QString plain(QString caption)
{
    return caption.remove('&');
}

} // namespace

class TstAboutShell : public QObject {
    Q_OBJECT
private:
    // A fresh fixture for each test: made in init() and destroyed in cleanup().
    std::unique_ptr<Fixture> fx;

private slots:
    void init()
    {
        fx = std::make_unique<Fixture>();
        InstallHelpViewer();
        HelpViewer::setProgramHelpFolder({}); // only the help beside AppPath counts here
    }
    void cleanup()
    {
        delete HelpViewer::instance();
        fx.reset();
    }

    void helpOpensAtTheTopic_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("context");
        QTest::addColumn<QString>("page");
        QTest::newRow("F1 in the main window") << "F1" << 10 << "main.html";
        QTest::newRow("Help > Help") << "menu" << 10 << "main.html";
        QTest::newRow("report title window") << "call" << 210 << "reporttitle.html";
        QTest::newRow("search window") << "call" << 320 << "search.html";
        QTest::newRow("no topic of its own") << "call" << 11 << "index.html";
    }
    void helpOpensAtTheTopic()
    {
        QFETCH(QString, how);
        QFETCH(int, context);
        QFETCH(QString, page);
        copyHelpInto(fx->dir());
        fx->lay({film("000001", "Alien")});
        FrmMain *main = fx->openMain();
        // F1 goes to whichever widget of the opened main window has the focus.
        if (how == "F1")
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        else if (how == "menu")
            main->mnuHelpHelp->trigger();
        else
            DisplayHelpOnHelp(main, context);
        // Retried, because the viewer may appear only once pending events have been processed.
        QTRY_VERIFY(HelpViewer::instance() && HelpViewer::instance()->isVisible());
        HelpViewer *viewer = HelpViewer::instance();
        QCOMPARE(QFileInfo(viewer->currentSource().toLocalFile()).fileName(), page);
        QCOMPARE(viewer->currentContext(), page == "index.html" ? 0 : context);
        QCOMPARE(QFileInfo(viewer->currentSource().toLocalFile()).absolutePath(), QDir(fx->dir()).filePath("help"));
        // Non-empty text shows that the page actually loaded, not just its address.
        QVERIFY(!viewer->txtTopic->toPlainText().isEmpty());
        QVERIFY(feedback::testing::boxes().isEmpty());
    }

    void helpBeyondTheTopicsOpensNothing_data()
    {
        // Numbers past the last topic: each must open no viewer and raise no message box.
        QTest::addColumn<int>("context");
        QTest::newRow("9998") << 9998;
        QTest::newRow("9999") << 9999;
        QTest::newRow("100000") << 100000;
    }
    void helpBeyondTheTopicsOpensNothing()
    {
        QFETCH(int, context);
        copyHelpInto(fx->dir());
        DisplayHelpOnHelp(nullptr, context);
        // Lets anything queued by the request run before checking that no viewer appeared.
        QCoreApplication::processEvents();
        QCOMPARE(HelpViewer::instance(), nullptr);
        QVERIFY(feedback::testing::boxes().isEmpty());
    }

    void helpThatCannotBeFoundIsReported()
    {
        // No help was copied here, so the lookup fails. It must produce exactly one critical,
        // OK-only box whose text starts with the module, procedure and the number 53.
        DisplayHelpOnHelp(nullptr, 10);
        QCOMPARE(HelpViewer::instance(), nullptr);
        QCOMPARE(feedback::testing::boxes().size(), 1);
        const feedback::Shown box = feedback::testing::lastBox();
        QVERIFY2(box.text.startsWith("Error in modMain , DisplayHelpOnHelp().  53 "), qPrintable(box.text));
        QCOMPARE(box.icon, feedback::Icon::Critical);
        QCOMPARE(box.buttons, feedback::Buttons::OkOnly);
    }

    void helpFollowsTheTopicList()
    {
        copyHelpInto(fx->dir());
        DisplayHelpOnHelp(nullptr, 10);
        HelpViewer *viewer = HelpViewer::instance();
        QVERIFY(viewer);
        // Contents first, then the topics by their numbers.
        QStringList titles;
        for (int i = 0; i < viewer->lstTopics->count(); ++i)
            titles << viewer->lstTopics->item(i)->text();
        // Four rows: contents, then the topics 10, 210 and 320. So row 3 is context 320, row 2 is
        // 210 and row 0 (contents) is 0.
        QCOMPARE(titles.size(), 4);
        viewer->lstTopics->setCurrentRow(3);
        QCOMPARE(viewer->currentContext(), 320);
        viewer->lstTopics->setCurrentRow(0);
        QCOMPARE(viewer->currentContext(), 0);
        // The same window serves the next request.
        DisplayHelpOnHelp(nullptr, 210);
        QCOMPARE(HelpViewer::instance(), viewer);
        QCOMPARE(viewer->currentContext(), 210);
        QCOMPARE(viewer->lstTopics->currentRow(), 2);
    }

    void helpFromAModalWindowIsUsableWhileItStaysOpen_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("context");
        QTest::newRow("search window") << "CmdSearch" << 320;
        QTest::newRow("report title window") << "mnuReportTitle" << 210;
    }
    void helpFromAModalWindowIsUsableWhileItStaysOpen()
    {
        QFETCH(QString, command);
        QFETCH(int, context);
        copyHelpInto(fx->dir());
        fx->lay({film("000001", "Alien")});
        FrmMain *main = fx->openMain();
        // A QPointer, so it becomes null if the modal window is destroyed.
        QPointer<QWidget> modal;
        bool modalSeen = false;
        // -1 marks a step that was never reached.
        int shownContext = -1, afterClick = -1, afterKey = -1;
        // Once the modal window is up, the user presses F1 in it and uses the help.
        QTimer poll;
        // The click or trigger below does not return while the modal window is open. The checks
        // therefore run from this timer, which fires every 10 ms inside that window's event loop
        // until a modal widget shows up.
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, main, [&] {
            if (!QApplication::activeModalWidget())
                return;
            // Stopped at once, so the body runs only once.
            poll.stop();
            modal = QApplication::activeModalWidget();
            modalSeen = true;
            // A failing check here only leaves the lambda, and the recorded values then stay at
            // -1.
            QVERIFY(QTest::qWaitForWindowActive(modal));
            QTest::keyClick(modal->focusWidget() ? modal->focusWidget() : modal.data(), Qt::Key_F1);
            HelpViewer *viewer = HelpViewer::instance();
            if (viewer && QTest::qWaitForWindowExposed(viewer)) {
                shownContext = viewer->currentContext();
                // A click on the contents, then a key, each given to the help's
                // window as the windowing system gives them.
                clickTopic(viewer, 0);
                afterClick = viewer->currentContext();
                viewer->lstTopics->setFocus();
                QTest::keyClick(viewer->windowHandle(), Qt::Key_Down);
                afterKey = viewer->currentContext();
            }
            QVERIFY(modal->isVisible()); // the window that asked stays open
            // Esc closes the modal window, so the click or trigger that opened it can return.
            QTest::keyClick(modal->focusWidget() ? modal->focusWidget() : modal.data(), Qt::Key_Escape);
        });
        poll.start();
        if (command == "CmdSearch")
            main->CmdSearch->click();
        else
            main->mnuReportTitle->trigger();
        QVERIFY(modalSeen);
        QCOMPARE(shownContext, context);
        QCOMPARE(afterClick, 0);
        QCOMPARE(afterKey, 10);
        // The help stays when the modal window has gone, and is the user's still.
        HelpViewer *viewer = HelpViewer::instance();
        QVERIFY(viewer && viewer->isVisible());
        // No transient parent: the help is not tied to the main window or to the modal one that
        // asked for it.
        QCOMPARE(viewer->windowHandle()->transientParent(), nullptr);
        clickTopic(viewer, 3);
        QCOMPARE(viewer->currentContext(), 320);
        QVERIFY(feedback::testing::boxes().isEmpty());
    }

    void mainWindowHelpNamesEveryCommand()
    {
        fx->lay();
        FrmMain *main = fx->openMain(false);
        const QString help = pageText("main.html");
        QVERIFY(!help.isEmpty());
        QStringList missing;
        // Buttons captioned "..." are skipped. Every other button caption, action text (except
        // separators, empty texts and the calendar's own actions) and each listed message must
        // appear in main.html. Whatever is missing is joined into the failure message.
        for (QPushButton *b : main->findChildren<QPushButton *>())
            if (b->text() != "..." && !help.contains(plain(b->text())))
                missing << b->text();
        // The date box's calendar has its own menu of months: Qt's, not a command of the window.
        const auto inCalendar = [](QObject *o) {
            // Walks up the parent chain, so an action anywhere below a calendar widget counts as
            // the calendar's.
            for (; o; o = o->parent())
                if (qobject_cast<QCalendarWidget *>(o))
                    return true;
            return false;
        };
        for (QAction *a : main->findChildren<QAction *>())
            if (!a->isSeparator() && !a->text().isEmpty() && !inCalendar(a) && !help.contains(plain(a->text())))
                missing << a->text();
        for (const char *message : {"Save Changes?", "Delete Current Record.", "Media Number and Title can not be empty.",
                                    "Please enter a valid number.", "Duplicate MediaNo Number!", "No Current Record!",
                                    "Name not in Actor Database", "Add Mode - Esc key to cancel"})
            if (!help.contains(message))
                missing << message;
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
    }

    void startupShowsTheSplashBeforeTheMainWindow()
    {
        fx->lay({film("000001", "Alien")});
        // Points start-up at the fixture's folder, where the catalogue was just laid.
        qputenv("REELQUIST_HOME", fx->dir().toLocal8Bit());
        showHelp() = nullptr;
        struct Seen {
            startup::Step step;
            qint64 at;
            bool splashVisible;
        };
        QList<Seen> seen;
        QElapsedTimer clock;
        clock.start();
        // Called at each start-up step. It records the step, the elapsed milliseconds and whether
        // any visible top-level widget is named frmSplash.
        startup::observer = [&](startup::Step step) {
            bool splash = false;
            for (QWidget *w : QApplication::topLevelWidgets())
                splash = splash || (w->objectName() == "frmSplash" && w->isVisible());
            seen << Seen{step, clock.elapsed(), splash};
        };
        // Main() runs the whole start-up before returning, and the unique_ptr owns the window it
        // returns.
        std::unique_ptr<FrmMain> main(Main());
        // Reset at once, so later start-ups record nothing into this test's local list.
        startup::observer = nullptr;
        qunsetenv("REELQUIST_HOME");

        QCOMPARE(seen.size(), 4);
        QCOMPARE(seen[0].step, startup::Step::SplashShown);
        QCOMPARE(seen[1].step, startup::Step::SplashHidden);
        QCOMPARE(seen[2].step, startup::Step::MainLoadBegins);
        QCOMPARE(seen[3].step, startup::Step::MainShown);
        QVERIFY(seen[0].splashVisible);
        // The splash must stay up for at least 2000 ms between being shown and being hidden.
        QVERIFY2(seen[1].at - seen[0].at >= 2000, qPrintable(QString::number(seen[1].at - seen[0].at)));
        QVERIFY(!seen[1].splashVisible);
        QVERIFY(!seen[2].splashVisible); // gone before the main window's load begins
        QVERIFY(main && main->isVisible());
        QCOMPARE(main->lblMsgBar1->text(), QString("Ready"));
        QVERIFY(showHelp()); // F1 reaches the help window
        // Zero calls means start-up did not end the program.
        QCOMPARE(fx->endProgramCalls(), 0);
    }

    // A data folder that cannot be made: the box says why and how to choose
    // another (in words, without a number), and the process ends with status 1.
    void aFirstStartWhoseFolderCannotBeMadeSaysWhyAndEndsWithAFailure()
    {
        if (QFileInfo::exists(QCoreApplication::applicationDirPath() + "/Cinefile.mdb"))
            QSKIP("a catalogue kept beside the test programs comes before the data folder");
        QTemporaryDir xdg;
        // A plain file is put where the data folder's parent directory should be. Making the
        // folder under it then fails with "Not a directory".
        QFile blocker(xdg.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where a folder is to be made
        blocker.close();
        const QByteArray was = qgetenv("XDG_DATA_HOME");
        const QString appName = QCoreApplication::applicationName();
        qputenv("XDG_DATA_HOME", xdg.filePath("file").toLocal8Bit());
        NameTheProgram();
        // Runs on every exit from the test, failed checks included. It restores the application
        // name and XDG_DATA_HOME and clears the exit code this start-up sets.
        const auto back = qScopeGuard([&] {
            QCoreApplication::setApplicationName(appName);
            qputenv("XDG_DATA_HOME", was);
            modMain().exitCode = 0;
        });
        // Cleared, so lastBox() below is the box from this start-up.
        feedback::testing::reset();
        std::unique_ptr<FrmMain> main(Main());
        QVERIFY(!main);
        QCOMPARE(fx->endProgramCalls(), 1);
        QCOMPARE(modMain().exitCode, 1);
        const QString text = feedback::testing::lastBox().text;
        QVERIFY2(text.contains("could not be made: Not a directory"), qPrintable(text));
        QVERIFY(text.contains("REELQUIST_HOME"));
        // The reason is given in words, with no error number.
        QVERIFY(!text.contains("Error#") && !text.contains("2147467259"));
    }

    void firstStartLaysTheCatalogueInTheDataFolderAndSaysWhereOnce()
    {
        if (QFileInfo::exists(QCoreApplication::applicationDirPath() + "/Cinefile.mdb"))
            QSKIP("a catalogue kept beside the test programs comes before the data folder");
        QTemporaryDir xdg;
        const QByteArray was = qgetenv("XDG_DATA_HOME");
        const QString appName = QCoreApplication::applicationName();
        qputenv("XDG_DATA_HOME", xdg.path().toLocal8Bit());
        NameTheProgram();
        const QString folder = xdg.path() + "/TheReelquist/";
        // Two start-ups on the same empty folder. The first lays the catalogue and shows one
        // Information box with FirstCatalogueText. The second finds it and shows no box.
        for (const bool first : {true, false}) {
            feedback::testing::reset();
            showHelp() = nullptr;
            std::unique_ptr<FrmMain> main(Main());
            QVERIFY(main && main->isVisible());
            QCOMPARE(modMain().AppPath, folder);
            QCOMPARE(main->lblMsgBar1->text(), QString("Ready"));
            const QList<feedback::Shown> boxes = feedback::testing::boxes();
            QCOMPARE(boxes.size(), first ? 1 : 0);
            if (first) {
                QCOMPARE(boxes[0].text, FirstCatalogueText(folder));
                QCOMPARE(boxes[0].icon, feedback::Icon::Information);
            }
        }
        // The catalogue and both report files must have been laid into the folder.
        for (const char *name : {"Cinefile.mdb", "Cinefile1.Rpt", "Cinefile2.Rpt"})
            QVERIFY2(QFileInfo::exists(folder + name), name);
        QCoreApplication::setApplicationName(appName);
        qputenv("XDG_DATA_HOME", was);
        QCOMPARE(fx->endProgramCalls(), 0);
    }
};

// Creates the application object and runs each private slot as a test, with init() before and
// cleanup() after each one.
QTEST_MAIN(TstAboutShell)
#include "tst_about_shell.moc"
