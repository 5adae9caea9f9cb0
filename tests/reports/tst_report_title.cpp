// The report title editor, and the title it keeps reaching the report.
#include "support/TestSupport.h"

#include "session/CatalogueSession.h"

#include "ReportText.h"

#include "app/ModMain.h"
#include "widgets/Help.h"
#include "reports/FrmReportTitle.h"
#include "reports/ReportEngine.h"
#include "reports/ReportPreview.h"
#include "ui/main/FrmMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace testsupport;
namespace fbt = feedback::testing;

class TstReportTitle : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> fx;
    FrmMain *w = nullptr;
    std::unique_ptr<FrmReportTitle> editor;

    // The main window and the editor, loaded and shown without a modal loop
    // so the test can drive it; storedTitles are the rows of ReportTitle.
    FrmReportTitle *open(const QStringList &storedTitles)
    {
        fx = std::make_unique<Fixture>();
        fx->lay({film("000001", "Alien")});
        fx->sql("DELETE FROM ReportTitle");
        for (const QString &t : storedTitles)
            fx->sql("INSERT INTO ReportTitle (Title) VALUES (?)", {t});
        w = fx->openMain();
        w->lblMsgBar1->setText("Opening Report Title Form...");
        editor = std::make_unique<FrmReportTitle>(w->session(), w);
        editor->Form_Load();
        editor->show();
        QApplication::setActiveWindow(editor.get());
        if (!QTest::qWaitForWindowActive(editor.get()))
            qWarning("editor not active");
        fbt::reset();
        return editor.get();
    }
    QStringList stored() const
    {
        QStringList out;
        const int n = fx->scalar("SELECT count(*) FROM ReportTitle").toInt();
        for (int i = 0; i < n; ++i)
            out << fx->scalar("SELECT Title FROM ReportTitle ORDER BY rowid LIMIT 1 OFFSET ?", {i}).toString();
        return out;
    }

private slots:
    void cleanup()
    {
        editor.reset();
        fx.reset();
        w = nullptr;
        reports::restoreDefaultHooks();
    }

    void aTitleStoredByAnotherProgramMeanwhileIsNotWrittenOverUnasked_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::newRow("changed there") << QStringList{"Old"};
        QTest::newRow("added there") << QStringList{};
    }
    void aTitleStoredByAnotherProgramMeanwhileIsNotWrittenOverUnasked()
    {
        QFETCH(QStringList, before);
        FrmReportTitle *e = open(before);
        // Another copy of the program stores its title while this window is open.
        if (before.isEmpty())
            fx->sql("INSERT INTO ReportTitle (Title) VALUES ('Theirs')");
        else
            fx->sql("UPDATE ReportTitle SET Title = 'Theirs'");
        e->txtReportTitle->setText("Mine");
        e->CmdUpdate->click();
        QVERIFY2(fbt::lastBox().text.contains("Another program stored a report title"), qPrintable(fbt::lastBox().text));
        QCOMPARE(stored(), QStringList{"Theirs"});
        // Asked again, the user's title goes over it, still in one row.
        e->CmdUpdate->click();
        QCOMPARE(stored(), QStringList{"Mine"});
    }

    void theWindowAsDesigned()
    {
        FrmReportTitle *e = open({"My Film Collection"});
        QCOMPARE(e->objectName(), QString("FrmReportTitle"));
        QCOMPARE(e->windowTitle(), QString("Report Title"));
        QCOMPARE(e->Label1->text(), QString("Report Title:"));
        QCOMPARE(e->CmdUpdate->text(), QString("&Update"));
        QCOMPARE(e->CmdReturn->text(), QString("&Return"));
        QVERIFY(e->CmdUpdate->isDefault());
        for (const char *name : {"Label1", "txtReportTitle", "CmdUpdate", "CmdReturn", "lblMsgBar1"})
            QVERIFY2(e->findChild<QWidget *>(name), name);
        QVERIFY(e->txtReportTitle->width() > e->width() * 9 / 10);
        QCOMPARE(w->lblMsgBar1->text(), QString()); // the load clears the main status line
    }

    void theFirstSaveAddsTheRow()
    {
        FrmReportTitle *e = open({});
        QCOMPARE(e->txtReportTitle->text(), QString());
        QTest::keyClicks(e->txtReportTitle, "Our Films");
        QSignalSpy status(e, &FrmReportTitle::statusShown);
        QTest::keyClick(e->txtReportTitle, Qt::Key_Return); // Enter presses Update
        QCOMPARE(status.size(), 2);
        QCOMPARE(status.at(0).at(0).toString(), QString("Record Add"));
        QCOMPARE(status.at(1).at(0).toString(), QString("Record Updated"));
        QCOMPARE(e->lblMsgBar1->text(), QString("Record Updated"));
        QCOMPARE(QApplication::focusWidget(), e->CmdReturn);
        QCOMPARE(stored(), QStringList{"Our Films"});

        // The next save writes the same row.
        e->txtReportTitle->setText("Our Films, Vol. 2");
        status.clear();
        e->CmdUpdate->click();
        QCOMPARE(status.size(), 1);
        QCOMPARE(stored(), QStringList{"Our Films, Vol. 2"});
        QCOMPARE(fbt::boxes().size(), 0);
    }

    void aStoredTitleOpensSelectedAndTypingClearsTheStatus()
    {
        FrmReportTitle *e = open({"My Film Collection", "Second row, never read"});
        QCOMPARE(e->txtReportTitle->text(), QString("My Film Collection"));
        QCOMPARE(e->txtReportTitle->selectedText(), QString("My Film Collection"));
        QTest::keyClicks(e->txtReportTitle, "Classics");
        QCOMPARE(e->txtReportTitle->text(), QString("Classics"));
        e->CmdUpdate->click();
        QCOMPARE(e->lblMsgBar1->text(), QString("Record Updated"));
        QCOMPARE(stored(), (QStringList{"Classics", "Second row, never read"}));
        QTest::keyClicks(e->txtReportTitle, "!");
        QCOMPARE(e->lblMsgBar1->text(), QString());
    }

    void atMostFiftyCharactersCanBeTyped()
    {
        const QString longer(60, QLatin1Char('L'));
        FrmReportTitle *e = open({longer});
        QCOMPARE(e->txtReportTitle->text(), longer); // a longer stored title is shown whole
        e->txtReportTitle->clear();
        QTest::keyClicks(e->txtReportTitle, QString(60, QLatin1Char('x')));
        QCOMPARE(e->txtReportTitle->text().size(), 50);
    }

    void aLongerPasteKeepsTheFirstCharactersThatFit_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("selectFrom");
        QTest::addColumn<int>("selectLength");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("expected");
        const QString sixty = QString("0123456789").repeated(6);
        QTest::newRow("into an empty box") << "" << 0 << 0 << sixty << sixty.left(50);
        QTest::newRow("after a title") << "Films: " << 7 << 0 << sixty << "Films: " + sixty.left(43);
        QTest::newRow("over the selected title") << "My Film Collection" << 0 << 18 << sixty << sixty.left(50);
        QTest::newRow("over part of it") << "My Film Collection" << 3 << 4 << sixty
                                         << "My " + sixty.left(36) + " Collection";
        QTest::newRow("into a longer stored title") << QString(60, 'L') << 60 << 0 << "x" << QString(60, 'L');
        QTest::newRow("over part of a longer one") << QString(60, 'L') << 0 << 20 << sixty
                                                   << sixty.left(10) + QString(40, 'L');
    }
    void aLongerPasteKeepsTheFirstCharactersThatFit()
    {
        QFETCH(QString, shown);
        QFETCH(int, selectFrom);
        QFETCH(int, selectLength);
        QFETCH(QString, pasted);
        QFETCH(QString, expected);
        FrmReportTitle *e = open({shown});
        QCOMPARE(e->txtReportTitle->text(), shown);
        e->txtReportTitle->setSelection(selectFrom, selectLength);
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(e->txtReportTitle, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(e->txtReportTitle->text(), expected);
        if (expected != shown)
            QCOMPARE(e->txtReportTitle->cursorPosition(), int(expected.size() - (shown.size() - selectFrom - selectLength)));
        // What the program sets is still shown whole.
        e->txtReportTitle->setText(QString(70, 'P'));
        QCOMPARE(e->txtReportTitle->text(), QString(70, 'P'));
    }

    void f1OpensTopic210()
    {
        FrmReportTitle *e = open({"T"});
        int context = 0;
        showHelp() = [&](QWidget *owner, const QString &, int c) {
            context = c;
            QCOMPARE(owner, static_cast<QWidget *>(e));
        };
        QTest::keyClick(e->txtReportTitle, Qt::Key_F1);
        QCOMPARE(context, 210);
    }

    void aFailedSaveIsReportedAndTheWindowStays()
    {
        FrmReportTitle *e = open({"T"});
        fx->sql("DROP TABLE ReportTitle");
        e->txtReportTitle->setText("Lost");
        e->CmdUpdate->click();
        QCOMPARE(fbt::boxes().size(), 1);
        QVERIFY2(fbt::lastBox().text.startsWith("Error: "), qPrintable(fbt::lastBox().text));
        QVERIFY(fbt::lastBox().text.contains(" - "));
        QCOMPARE(fbt::lastBox().icon, feedback::Icon::Critical);
        QCOMPARE(fbt::lastBox().title, feedback::kAppTitle);
        QVERIFY(e->isVisible());
        QVERIFY(e->lblMsgBar1->text() != QString("Record Updated"));
    }

    void aWindowThatCannotLoadIsNotSaidToHaveClosed()
    {
        fx = std::make_unique<Fixture>();
        fx->lay({film("000001", "Alien")});
        w = fx->openMain();
        session().connection().execute("DROP TABLE ReportTitle");
        w->mnuReportTitle->trigger();
        QCOMPARE(fbt::boxes().size(), 1);
        QVERIFY(fbt::lastBox().text.contains("in procedure Form_Load of Form 'FrmReportTitle'"));
        QCOMPARE(w->lblMsgBar1->text(), QString());
    }

    // From the menu: Esc leaves without saving; Update then Return keeps the
    // title, and the next report prints it.
    void roundTripFromTheMenuToTheReport()
    {
        open({});
        editor.reset();
        reporttext::layTemplates(fx->dir());
        QPointer<reports::ReportPreview> preview;
        reports::hooks().showPreview = [&](reports::ReportPreview *p) { preview = p; };

        QString statusWhileOpen;
        QTimer::singleShot(0, w, [&] {
            auto *e = qobject_cast<FrmReportTitle *>(QApplication::activeModalWidget());
            QVERIFY(e);
            statusWhileOpen = w->lblMsgBar1->text();
            QTest::keyClicks(e->txtReportTitle, "Not kept");
            QTest::keyClick(e->txtReportTitle, Qt::Key_Escape);
        });
        w->mnuReportTitle->trigger();
        QCOMPARE(statusWhileOpen, QString());
        QCOMPARE(w->lblMsgBar1->text(), QString("Closed Report Title Form"));
        QCOMPARE(stored(), QStringList());
        QVERIFY(!QApplication::activeModalWidget());

        QTimer::singleShot(0, w, [&] {
            auto *e = qobject_cast<FrmReportTitle *>(QApplication::activeModalWidget());
            QVERIFY(e);
            QCOMPARE(e->txtReportTitle->text(), QString());
            QTest::keyClicks(e->txtReportTitle, "The Reelquist Shelf");
            e->CmdUpdate->click();
            e->CmdReturn->click();
        });
        w->mnuReportTitle->trigger();
        QCOMPARE(w->lblMsgBar1->text(), QString("Closed Report Title Form"));
        QCOMPARE(stored(), QStringList{"The Reelquist Shelf"});

        QString shown;
        QTimer::singleShot(0, w, [&] {
            auto *e = qobject_cast<FrmReportTitle *>(QApplication::activeModalWidget());
            QVERIFY(e);
            shown = e->txtReportTitle->selectedText(); // read afresh, all of it selected
            e->close();
        });
        w->mnuReportTitle->trigger();
        QCOMPARE(shown, QString("The Reelquist Shelf"));

        w->mnuReportToScreen->trigger();
        QVERIFY(preview);
        const QString pdf = fx->dir() + "/titled.pdf";
        preview->saveAsPdf(pdf);
        const QString text = reporttext::pdfText(pdf);
        QVERIFY2(text.contains("The Reelquist Shelf"), qPrintable(text));
        QVERIFY(text.contains("Alien"));
        delete preview.data();
    }
};

QTEST_MAIN(TstReportTitle)
#include "tst_report_title.moc"
