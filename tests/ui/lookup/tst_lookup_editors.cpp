// The four lookup list editors, run through the same cases.
#include "support/TestSupport.h"

#include "session/CatalogueSession.h"

#include "app/ModMain.h"
#include "ui/lookup/FrmLookup.h"
#include "ui/main/FrmMain.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace testsupport;
using feedback::Answer;
namespace fbt = feedback::testing;

namespace {

void members()
{
    QTest::addColumn<int>("member");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("word");   // the plural count word
    QTest::addColumn<int>("stored");     // characters stored, 0 = all
    QTest::addColumn<bool>("checksBeforeDelete");
    QTest::newRow("actors") << int(FrmLookup::Actors) << "Actors" << " Actors " << 0 << true;
    QTest::newRow("categories") << int(FrmLookup::Category) << "Category" << " Categories " << 15 << true;
    QTest::newRow("rated") << int(FrmLookup::Rated) << "Rated" << " Rated " << 5 << false;
    QTest::newRow("media types") << int(FrmLookup::MediaType) << "MediaType" << " Media Types " << 5 << false;
}

} // namespace

class TstLookupEditors : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> fx;
    FrmMain *w = nullptr;
    std::unique_ptr<FrmLookup> owned;

    // Opens the main window and the member's editor (not modally, so the test
    // can drive it).
    FrmLookup *editor(int member, const QStringList &extraRows = {})
    {
        fx = std::make_unique<Fixture>();
        fx->lay({film("000001", "Alien")}, {"Bruce Willis", "Alan Rickman"});
        const QString table = member == FrmLookup::Actors ? "Actors"
            : member == FrmLookup::Category             ? "Category"
            : member == FrmLookup::Rated                ? "Rated"
                                                        : "MediaType";
        for (const QString &v : extraRows)
            fx->sql(QString("INSERT INTO %1 VALUES (?)").arg(table), {v});
        w = fx->openMain();
        FrmLookup *e = nullptr;
        if (member == FrmLookup::Actors) {
            e = w->actorEditor();
        } else {
            owned = std::make_unique<FrmLookup>(FrmLookup::Member(member), w->session(), w);
            e = owned.get();
            e->Form_Load();
        }
        e->show();
        QApplication::setActiveWindow(e);
        fbt::reset();
        return e;
    }
    QList<QComboBox *> mainLists(int member)
    {
        switch (member) {
        case FrmLookup::Actors: return {w->CmbActor1, w->CmbActor2};
        case FrmLookup::Category: return {w->CmbCategory};
        case FrmLookup::Rated: return {w->CmbRated};
        default: return {w->CmbMediaType};
        }
    }
    int rows(const QString &table, const QString &value)
    {
        return fx->scalar(QString("SELECT count(*) FROM %1 WHERE %1 = ?").arg(table), {value}).toInt();
    }

private slots:
    void cleanup()
    {
        owned.reset();
        fx.reset();
        w = nullptr;
    }

    void addInTwoStepsWithItsChecks_data() { members(); }
    void addInTwoStepsWithItsChecks()
    {
        QFETCH(int, member);
        QFETCH(QString, table);
        QFETCH(QString, word);
        QFETCH(int, stored);
        FrmLookup *e = editor(member, {"Dup 'quote'"});
        const int before = e->valueBox()->count();
        QCOMPARE(e->lblMsgBar1->text(), QString::number(before) + " " + word);
        QCOMPARE(items(e->valueBox()), items(mainLists(member).first())); // one order everywhere
        QCOMPARE(w->lblMsgBar1->text(), QString());

        e->CmdAdd->click();
        QCOMPARE(e->CmdAdd->text(), QString("&Insert"));
        QCOMPARE(e->CmdAdd->property("Tag").toString(), QString("InsertMode"));
        QVERIFY(!e->CmdDelete->isEnabled());
        QCOMPARE(e->valueBox()->currentText(), QString());

        // Empty: Retry stays inserting, Cancel goes back.
        fbt::answerNext(Answer::Retry);
        e->CmdAdd->click();
        QVERIFY(fbt::lastBox().text.endsWith(" can not be empty!"));
        QCOMPARE(fbt::lastBox().buttons, feedback::Buttons::RetryCancel);
        QCOMPARE(fbt::lastBox().icon, feedback::Icon::Information);
        QCOMPARE(e->CmdAdd->property("Tag").toString(), QString("InsertMode"));
        QCOMPARE(e->CmdAdd->text(), QString("&Insert"));
        fbt::answerNext(Answer::Cancel);
        e->CmdAdd->click();
        QCOMPARE(e->CmdAdd->text(), QString("&Add"));
        QVERIFY(e->CmdDelete->isEnabled());

        // A duplicate, in other letters' case, stays inserting.
        e->CmdAdd->click();
        e->valueBox()->setEditText("DUP 'QUOTE'");
        e->CmdAdd->click();
        QVERIFY(fbt::lastBox().text.startsWith("Duplicate "));
        QCOMPARE(fbt::lastBox().icon, feedback::Icon::None);
        QCOMPARE(e->CmdAdd->property("Tag").toString(), QString("InsertMode"));
        QCOMPARE(e->valueBox()->count(), before);

        // A new value: stored (cut to the column's length), in every list at once.
        const QString value = "100% Under_Score 'Q'"; // 20 characters
        e->valueBox()->setEditText(value);
        e->CmdAdd->click();
        QCOMPARE(e->CmdAdd->text(), QString("&Add"));
        QCOMPARE(e->CmdAdd->property("Tag").toString(), QString("AddMode"));
        QVERIFY(e->CmdDelete->isEnabled());
        QCOMPARE(rows(table, stored ? value.left(stored) : value), 1);
        QCOMPARE(e->valueBox()->count(), before + 1);
        QList<QComboBox *> everyCopy = mainLists(member);
        everyCopy << e->valueBox();
        for (QComboBox *list : everyCopy) // listed as stored, so it can be found again
            QVERIFY(items(list).contains(stored ? value.left(stored) : value));
        QCOMPARE(items(e->valueBox()), items(mainLists(member).first()));
        QCOMPARE(e->lblMsgBar1->text(), QString::number(before + 1) + " " + word);
        QCOMPARE(QApplication::focusWidget(),
                 member == FrmLookup::Actors ? static_cast<QWidget *>(e->CmdAdd) : e->valueBox());
        QVERIFY(!w->RecordChanged);
    }

    void aFailedAddChangesNoList_data() { members(); }
    void aFailedAddChangesNoList()
    {
        QFETCH(int, member);
        FrmLookup *e = editor(member);
        const QStringList before = items(e->valueBox());
        session().connection().execute("PRAGMA query_only = 1");
        e->CmdAdd->click();
        e->valueBox()->setEditText("Never Written");
        e->CmdAdd->click();
        QVERIFY(fbt::lastBox().text.contains("could not be added"));
        QCOMPARE(items(e->valueBox()), before);
        QVERIFY(!items(mainLists(member).first()).contains("Never Written"));
    }

    void deleteWithItsChecks_data() { members(); }
    void deleteWithItsChecks()
    {
        QFETCH(int, member);
        QFETCH(QString, table);
        QFETCH(bool, checksBeforeDelete);
        FrmLookup *e = editor(member, {"Dup_%", "Dup_%"});
        const int before = e->valueBox()->count();

        e->valueBox()->setEditText(QString());
        e->CmdDelete->click();
        QVERIFY(fbt::lastBox().text.startsWith("Select a"));
        QCOMPARE(fbt::lastBox().buttons, feedback::Buttons::OkOnly);

        // A typed value that is not in the table.
        fbt::reset();
        fbt::answerNext(Answer::No);
        e->valueBox()->setEditText("Nowhere");
        e->CmdDelete->click();
        if (checksBeforeDelete) {
            QCOMPARE(fbt::beeps(), 1);
            QVERIFY(fbt::lastBox().text.contains("not in"));
        } else {
            QVERIFY(fbt::lastBox().text.startsWith("Delete Current"));
        }
        QCOMPARE(e->valueBox()->count(), before);

        // Picked from the list: No keeps it, Yes removes it.
        e->valueBox()->setCurrentIndex(e->valueBox()->findText("Dup_%"));
        fbt::reset();
        fbt::answerNext(Answer::No);
        e->CmdDelete->click();
        QVERIFY(fbt::lastBox().text.startsWith("Delete Current"));
        QCOMPARE(fbt::lastBox().buttons, feedback::Buttons::YesNo);
        QCOMPARE(rows(table, "Dup_%"), 2);
        fbt::answerNext(Answer::Yes);
        e->CmdDelete->click();
        if (member == FrmLookup::Actors) {
            // The actor list deletes the row found, and one entry of every copy.
            QCOMPARE(rows(table, "Dup_%"), 1);
            QCOMPARE(e->valueBox()->count(), before - 1);
        } else {
            QCOMPARE(rows(table, "Dup_%"), 0);
            QCOMPARE(e->valueBox()->count(), before - 2);
        }
        QCOMPARE(items(e->valueBox()), items(mainLists(member).first()));
        QCOMPARE(e->lblMsgBar1->text().section(' ', 0, 0).toInt(), e->valueBox()->count());
    }

    void countLineWords()
    {
        editor(FrmLookup::Category);
        fx->sql("DELETE FROM Category");
        owned = std::make_unique<FrmLookup>(FrmLookup::Category, w->session(), w);
        owned->Form_Load();
        owned->show();
        QCOMPARE(owned->lblMsgBar1->text(), QString("  Categories "));
        fx->sql("INSERT INTO Category VALUES ('Drama')");
        owned = std::make_unique<FrmLookup>(FrmLookup::Category, w->session(), w);
        owned->Form_Load();
        owned->show();
        QCOMPARE(owned->lblMsgBar1->text(), QString("1  Category "));
        owned->valueBox()->setCurrentIndex(0);
        fbt::answerNext(Answer::Yes);
        owned->CmdDelete->click();
        QCOMPARE(owned->lblMsgBar1->text(), QString("  Categories "));
        QCOMPARE(fx->scalar("SELECT count(*) FROM Category").toInt(), 0);
    }

    void escLeavesAndTheActorEditorComesBackReady_data() { members(); }
    void escLeavesAndTheActorEditorComesBackReady()
    {
        QFETCH(int, member);
        FrmLookup *e = editor(member);
        e->CmdAdd->click();
        e->valueBox()->setEditText("half typed");
        QTest::keyClick(e->valueBox(), Qt::Key_Escape);
        QVERIFY(!e->isVisible());
        if (member == FrmLookup::Actors) {
            QCOMPARE(e, w->actorEditor()); // the same window, kept
            e->show();
            QCOMPARE(e->CmdAdd->text(), QString("&Add"));
            QCOMPARE(e->CmdAdd->property("Tag").toString(), QString("AddMode"));
            QVERIFY(e->CmdDelete->isEnabled());
            QCOMPARE(e->valueBox()->currentText(), QString());
            QCOMPARE(e->valueBox()->count(), 2);
        }
    }
};

QTEST_MAIN(TstLookupEditors)
#include "tst_lookup_editors.moc"
