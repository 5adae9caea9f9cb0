// The search window: go to an entry, criteria mode and its reset.
#include "support/Films.h"
#include "support/TestSupport.h"

#include "session/CatalogueSession.h"

#include "app/ModMain.h"
#include "widgets/Help.h"
#include "ui/find/FrmSearch.h"
#include "ui/main/FrmMain.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace testsupport;
using feedback::Answer;
namespace fbt = feedback::testing;

namespace {

const QList<db::Film> &kFilms = films::sevenToSearch();

} // namespace

class TstSearch : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> fx;
    FrmMain *w = nullptr;
    FrmSearch *s = nullptr;

    void open(const QList<db::Film> &films = kFilms)
    {
        fx = openCatalogue(films);
        w = fx->main();
        s = new FrmSearch(w->session(), w);
        s->show();
        QApplication::setActiveWindow(s);
        QVERIFY(QTest::qWaitForWindowActive(s));
        fbt::reset();
    }
    void goTo(const char *field, const QString &text)
    {
        s->SetSearchType(true);
        s->CmbField->setCurrentText(field);
        s->txtSearchString->setText(text);
        s->CmdSearch->click();
    }
    void criteria(const char *field, const QString &from, const QString &to)
    {
        if (!s->isVisible())
            s->show();
        s->optSetCriteria->click();
        s->CmbField->setCurrentText(field);
        s->txtFrom->setText(from);
        s->txtTo->setText(to);
        s->CmdSearch->click();
    }
    QStringList titlesOfShownSet()
    {
        QStringList out;
        w->CmdFirst->click();
        for (int i = 0; i < 20; ++i) {
            out << w->txtTitle->text();
            w->CmdNext->click();
            if (w->lblMsgBar1->text() == "Last Record")
                break;
        }
        return out;
    }

private slots:
    void cleanup()
    {
        fx.reset();
        w = nullptr;
        s = nullptr;
    }

    void goToEachField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("textAfter");
        QTest::newRow("category") << "CATEGORY" << "rom" << "Casablanca" << "rom";
        QTest::newRow("leading actor") << "LEADING ACTOR" << "mel" << "Mad Max" << "mel";
        QTest::newRow("media number, padded") << "MEDIA NUMBER" << "12" << "Alien" << "000012";
        QTest::newRow("supporting actor") << "SUPPORTING ACTOR" << "Brad" << "Ocean's Eleven" << "Brad";
        QTest::newRow("title") << "TITLE" << "BRA" << "Brazil" << "BRA";
        QTest::newRow("a quote") << "TITLE" << "ocean's" << "Ocean's Eleven" << "ocean's";
        QTest::newRow("percent is a wildcard") << "TITLE" << "100%" << "100% Wolf" << "100%";
        QTest::newRow("underscore is a wildcard") << "TITLE" << "Z_l" << "Zulu" << "Z_l";
    }
    void goToEachField()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(QString, textAfter);
        open();
        w->mnuViewMediaNo->trigger(); // the view order stays as it was
        const QString before = w->txtTitle->text();
        goTo(qPrintable(field), text);
        QCOMPARE(s->txtSearchString->text(), textAfter);
        QCOMPARE(w->txtTitle->text(), title);
        QVERIFY(!s->isVisible());
        QVERIFY(w->CmdBookmark->isEnabled());
        QVERIFY(session().entries().bookmarkHeld());
        QCOMPARE(w->lblMsgBar2->text(), QString("View by Media Number"));
        QVERIFY(!session().entries().CriteriaMode());
        w->CmdBookmark->click();
        QCOMPARE(w->txtTitle->text(), before);
    }

    // The film's facts: a year range is a range of numbers (1999 is not
    // above 2000 as text would have it), a barcode scanned into the go-to
    // box (its digits, then Enter) finds the disc.
    void theFactsAreSearched()
    {
        open();
        const struct {
            const char *title;
            int year;
            const char *barcode;
        } facts[] = {{"Alien", 1979, "5039036075032"}, {"Brazil", 1985, "5050582721447"}, {"Casablanca", 1942, nullptr},
                     {"Zulu", 1964, "0012345678905"}};
        for (const auto &f : facts)
            fx->sql("UPDATE Main SET Year = ?, Barcode = ? WHERE Title = ?",
                    {f.year, f.barcode ? QVariant(QString(f.barcode)) : QVariant(), QString(f.title)});
        criteria("YEAR", "1960", "1985");
        QVERIFY(session().entries().CriteriaMode());
        QCOMPARE(titlesOfShownSet(), QStringList({"Zulu", "Alien", "Brazil"}));
        w->CmdSearch->click(); // reset

        if (!s->isVisible())
            s->show();
        s->SetSearchType(true);
        s->CmbField->setCurrentText("BARCODE");
        s->txtSearchString->setFocus();
        QTest::keyClicks(s->txtSearchString, "0012345678905");
        QTest::keyClick(s->txtSearchString, Qt::Key_Return);
        QCOMPARE(w->txtTitle->text(), QString("Zulu"));
        QVERIFY(fbt::boxes().isEmpty());
    }

    void goToNotFoundStaysOpen()
    {
        open();
        w->CmdNext->click();
        goTo("TITLE", "Nothing like it");
        QCOMPARE(fbt::lastBox().text, QString("Search not found"));
        QCOMPARE(fbt::lastBox().title, QString("The Reelquist"));
        QCOMPARE(fbt::beeps(), 1);
        QVERIFY(s->isVisible());
        QCOMPARE(w->txtTitle->text(), QString("Alien"));
        QCOMPARE(s->txtSearchString->selectedText(), QString("Nothing like it"));
    }

    void goToKeepsTheOlderBookmarkAndFollowsTheOption()
    {
        open();
        goTo("TITLE", "Brazil");
        s->show();
        goTo("TITLE", "Zulu");
        w->CmdBookmark->click();
        QCOMPARE(w->txtTitle->text(), QString("100% Wolf")); // the first entry, shown before the first jump

        w->mnuOptionsBookmark->trigger(); // off
        s->show();
        goTo("TITLE", "Mad");
        QCOMPARE(w->txtTitle->text(), QString("Mad Max"));
        QVERIFY(!w->CmdBookmark->isEnabled());
    }

    void validationMessages()
    {
        open();
        goTo("TITLE", "");
        QCOMPARE(fbt::lastBox().text, QString("Enter a value to search for."));
        QCOMPARE(fbt::beeps(), 1);
        criteria("TITLE", "A", "");
        QCOMPARE(fbt::lastBox().text, QString("Enter a 'FROM' and 'TO' value to search!"));
        QCOMPARE(QApplication::focusWidget(), s->txtFrom);
    }

    void theFocusStaysWhereAMessageLeftIt_data()
    {
        QTest::addColumn<bool>("gotoRecord");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("selected");
        QTest::newRow("go-to without a text") << true << "" << "" << "Enter a value to search for."
                                              << "txtSearchString" << "";
        QTest::newRow("go-to not found") << true << "Nothing like it" << "" << "Search not found"
                                         << "txtSearchString" << "Nothing like it";
        QTest::newRow("criteria without a bound") << false << "A" << "" << "Enter a 'FROM' and 'TO' value to search!"
                                                  << "txtFrom" << "A";
        QTest::newRow("criteria not found") << false << "X" << "B" << "Search not found" << "txtFrom" << "X";
    }
    void theFocusStaysWhereAMessageLeftIt()
    {
        QFETCH(bool, gotoRecord);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        QFETCH(QString, selected);
        open();
        QCOMPARE(QApplication::focusWidget(), s->CmbField); // the first activation
        if (gotoRecord)
            goTo("TITLE", from);
        else
            criteria("TITLE", from, to);
        QCOMPARE(fbt::lastBox().text, message);
        // The box was a window of its own: closing it makes the search window active again.
        QWidget box(s, Qt::Dialog);
        box.show();
        QApplication::setActiveWindow(&box);
        QVERIFY(QTest::qWaitForWindowActive(&box));
        box.close();
        QApplication::setActiveWindow(s);
        QVERIFY(QTest::qWaitForWindowActive(s));
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        QCOMPARE(static_cast<QLineEdit *>(QApplication::focusWidget())->selectedText(), selected);
    }

    void criteriaModeRestrictsAndLocks()
    {
        open();
        w->CmdNext->click(); // Alien: where the reset comes back to
        criteria("TITLE", "B", "M"); // titles starting with M count: the bound is Mz
        QVERIFY(session().entries().CriteriaMode());
        QVERIFY(!s->isVisible());
        QCOMPARE(w->lblMsgBar3->text(), QString("3 records "));
        QCOMPARE(w->txtTitle->text(), QString("Brazil"));
        QCOMPARE(w->CmdSearch->text(), QString("Reset &Srch"));
        QCOMPARE(selectionFormula(session().finding().ReportSelection()), QString("{Main.TITLE} >= 'B' AND {Main.TITLE} <= 'Mz'"));
        QCOMPARE(w->lblMsgBar2->text(), QString("View by Title"));
        for (QWidget *c : {static_cast<QWidget *>(w->CmdAdd), static_cast<QWidget *>(w->CmdDelete),
                           static_cast<QWidget *>(w->CmdBookmark)})
            QVERIFY(!c->isEnabled());
        QVERIFY(!w->mnuRepairDatabase->isEnabled());
        QVERIFY(!w->mnuFileDeleteAll->isEnabled());
        QVERIFY(!w->mnuView->menuAction()->isEnabled());
        QCOMPARE(titlesOfShownSet(), QStringList({"Brazil", "Casablanca", "Mad Max"}));

        // Saving inside the range writes the criteria row, without a beep.
        w->txtTitle->setText("Mad Max 2");
        fbt::reset();
        w->CmdUpdate->click();
        QCOMPARE(fbt::beeps(), 0);
        QCOMPARE(fx->scalar("SELECT Title FROM Main WHERE MediaNo = '000005'").toString(), QString("Mad Max 2"));

        w->CmdSearch->click(); // reset, Bookmark option on: back to the entry before
        QVERIFY(!session().entries().CriteriaMode());
        QCOMPARE(w->CmdSearch->text(), QString("&Search"));
        QCOMPARE(w->txtTitle->text(), QString("Alien"));
        QCOMPARE(w->lblMsgBar3->text(), QString("7 Movies "));
        QVERIFY(w->CmdAdd->isEnabled() && w->CmdDelete->isEnabled() && w->mnuView->menuAction()->isEnabled());
        QVERIFY(selectionFormula(session().finding().ReportSelection()).isEmpty());
        QVERIFY(!session().entries().criteriaRecordset().isOpen());
    }

    void resetWithTheBookmarkOptionOffStaysOnTheFirstEntry()
    {
        open();
        w->mnuViewCategory->trigger();
        w->CmdLast->click();
        w->mnuOptionsBookmark->trigger(); // off
        criteria("CATEGORY", "A", "C");
        QCOMPARE(w->lblMsgBar2->text(), QString("View by Category"));
        w->CmdSearch->click();
        QCOMPARE(w->lblMsgBar2->text(), QString("View by Category"));
        QCOMPARE(w->txtTitle->text(), QString("Mad Max")); // Action: first in the category view
    }

    void criteriaThatFindsNothing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("found");
        QTest::newRow("from above to") << "TITLE" << "M" << "B" << 0;
        QTest::newRow("media number unpadded") << "MEDIA NUMBER" << "1" << "5" << 0;
        QTest::newRow("media number padded") << "MEDIA NUMBER" << "000001" << "000005" << 3;
        QTest::newRow("a quote") << "TITLE" << "Ocean's" << "Ocean's" << 1;
    }
    void criteriaThatFindsNothing()
    {
        QFETCH(QString, field);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, found);
        open();
        criteria(qPrintable(field), from, to);
        QCOMPARE(session().entries().CriteriaMode(), found > 0);
        if (found) {
            QCOMPARE(w->lblMsgBar3->text(), QString("%1 records ").arg(found));
        } else {
            QCOMPARE(fbt::lastBox().text, QString("Search not found"));
            QVERIFY(s->isVisible());
            QCOMPARE(QApplication::focusWidget(), s->txtFrom);
            QCOMPARE(w->CmdSearch->text(), QString("&Search"));
        }
    }

    void emptyCatalogueHasNoCurrentRecord()
    {
        open({});
        goTo("TITLE", "A");
        QCOMPARE(fbt::lastBox().text, QString("No Current Record!"));
        QCOMPARE(fbt::lastBox().title, QString("ERROR"));
        criteria("TITLE", "A", "B");
        QCOMPARE(fbt::lastBox().text, QString("No Current Record!"));
        QVERIFY(!session().entries().CriteriaMode());
    }

    void theWindowIsHiddenNotDestroyedAndEscCancels()
    {
        fx = openCatalogue(kFilms);
        w = fx->main();
        w->CmdNext->click();
        QPointer<FrmSearch> first;
        QTimer::singleShot(0, w, [&] {
            first = w->searchWindow();
            first->optSetCriteria->click();
            first->txtFrom->setText("A");
            QTest::keyClick(first->txtFrom, Qt::Key_Escape);
        });
        w->CmdSearch->click();
        QCOMPARE(w->lblMsgBar1->text(), QString("Search Cancelled"));
        QCOMPARE(w->txtTitle->text(), QString("Alien"));
        QVERIFY(first && !first->isVisible());

        QString kept;
        QTimer::singleShot(0, w, [&] {
            kept = w->searchWindow()->txtFrom->text();
            QCOMPARE(w->searchWindow(), first.data());
            QVERIFY(w->searchWindow()->optSetCriteria->isChecked());
            w->searchWindow()->close(); // the close box destroys it
        });
        w->CmdSearch->click();
        QCOMPARE(kept, QString("A"));
        QTRY_VERIFY(!first);

        QTimer::singleShot(0, w, [&] {
            FrmSearch *again = w->searchWindow();
            QVERIFY(QTest::qWaitForWindowActive(again));
            QVERIFY(again->optGotoRecord->isChecked());
            QCOMPARE(again->CmbField->currentText(), QString("CATEGORY"));
            QCOMPARE(again->txtFrom->text(), QString());
            QCOMPARE(QApplication::focusWidget(), again->CmbField);
            again->CmdAbort->click();
        });
        w->CmdSearch->click();
    }

    void theOptionsFollowEveryWayOfChoosing_data()
    {
        QTest::addColumn<QString>("means");
        QTest::newRow("mouse") << "mouse";
        QTest::newRow("arrow keys") << "keys";
        QTest::newRow("a screen reader's toggle") << "toggle";
    }
    void theOptionsFollowEveryWayOfChoosing()
    {
        QFETCH(QString, means);
        open();
        const auto choose = [&](QRadioButton *option, Qt::Key arrow) {
            if (means == "mouse") {
                QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
            } else if (means == "keys") {
                QRadioButton *other = option == s->optGotoRecord ? s->optSetCriteria : s->optGotoRecord;
                other->setFocus();
                QTest::keyClick(other, arrow);
            } else {
                QAccessibleInterface *a = QAccessible::queryAccessibleInterface(option);
                QVERIFY(a && a->actionInterface());
                QVERIFY(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
                a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            }
            QVERIFY(option->isChecked());
        };
        choose(s->optSetCriteria, Qt::Key_Down);
        QCOMPARE(s->windowTitle(), QString("Movie Search - Set a Criteria"));
        QVERIFY(s->txtFrom->isVisible());
        QVERIFY(!s->txtSearchString->isVisible());
        QCOMPARE(s->lblSearch_To->text(), QString("&To"));
        choose(s->optGotoRecord, Qt::Key_Up);
        QCOMPARE(s->windowTitle(), QString("Movie Search - Goto a Record"));
        QVERIFY(!s->txtFrom->isVisible());
        QVERIFY(s->txtSearchString->isVisible());
    }

    void f1OpensTheSearchTopic()
    {
        open();
        int context = 0;
        showHelp() = [&](QWidget *, const QString &, int c) { context = c; };
        s->txtSearchString->setFocus();
        QTest::keyClick(s->txtSearchString, Qt::Key_F1);
        QCOMPARE(context, 320);
    }
};

QTEST_MAIN(TstSearch)
#include "tst_search.moc"
