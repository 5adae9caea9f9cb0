// Two copies of the program on one catalogue: the window here and another
// copy in a process of its own. Whichever acts first, neither writes over
// what the other stored without the user choosing so.
#include "support/Films.h"
#include "support/TestSupport.h"

#include "session/CatalogueSession.h"
#include "ui/main/CoverBox.h"
#include "ui/loans/LoanWindows.h"
#include "ui/main/FrmMain.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

using namespace testsupport;
using feedback::Answer;
namespace fbt = feedback::testing;

namespace {

// Laid in this order, so Alien has the largest row id (a new entry takes it
// again once Alien is deleted) and comes first in title order.
const QList<db::Film> &kFilms = films::threeToShare();

// The other copy; each command answers with its status message, the boxes it
// showed and its nine fields.
class OtherCopy {
public:
    explicit OtherCopy(const QString &folder)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(REELQUIST_OTHER_COPY), {folder});
        m_process.waitForStarted();
    }
    ~OtherCopy()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(60000))
            m_process.kill();
    }
    struct Reply {
        QString status, boxes, fields;
    };
    Reply ask(const QString &command)
    {
        m_process.write(command.toUtf8() + '\n');
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(60000))
                return {QStringLiteral("no reply"), {}, {}};
        const QStringList parts = QString::fromUtf8(m_process.readLine()).trimmed().split(QLatin1Char('|'));
        return {parts.value(0), parts.value(1), parts.value(2)};
    }

private:
    QProcess m_process;
};

QString boxTexts()
{
    QStringList texts;
    for (const feedback::Shown &b : fbt::boxes())
        texts << b.text;
    return texts.join(QLatin1String(" / "));
}

} // namespace

class TstTwoCopies : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> fx;
    FrmMain *w = nullptr;

    void open()
    {
        fx = openCatalogue(kFilms);
        w = fx->main();
        fbt::reset();
    }
    QVariant stored(const char *column, const char *mediaNo)
    {
        return fx->scalar(QStringLiteral("SELECT %1 FROM Main WHERE MediaNo = ?").arg(QLatin1String(column)),
                          {QString::fromLatin1(mediaNo)});
    }
    qint64 count(const QString &where = QStringLiteral("1"))
    {
        return fx->scalar(QStringLiteral("SELECT count(*) FROM Main WHERE ") + where).toLongLong();
    }
    // Deletes Alien and adds Zulu in this window, which gives Zulu Alien's row id.
    void replaceAlienHere()
    {
        w->CmdFirst_Click();
        QCOMPARE(w->txtTitle->text(), QStringLiteral("Alien"));
        fbt::answerNext(Answer::Yes);
        w->CmdDelete_Click();
        w->CmdAdd_Click();
        w->txtMediaNo->setText(QStringLiteral("000004"));
        w->txtTitle->setText(QStringLiteral("Zulu"));
        w->CmdAdd_Click();
        w->LeaveAddMode(true);
    }

private slots:
    void cleanup()
    {
        fx.reset();
        w = nullptr;
    }

    void twoCopiesLendingOneFilmEndWithOneLoanAndAPlainMessage()
    {
        open();
        w->CmdFirst_Click();
        QCOMPARE(w->txtTitle->text(), QStringLiteral("Alien"));
        QVERIFY(w->mnuLoansLend->isEnabled()); // on the shelf, as this copy shows it
        QVERIFY(session().loans().AddBorrower(QStringLiteral("Ann")));
        OtherCopy other(fx->dir());
        QCOMPARE(other.ask(QStringLiteral("goto 000003")).fields.section(';', 3, 3), QStringLiteral("Alien"));
        QCOMPARE(other.ask(QStringLiteral("lend Bob")).status, QStringLiteral("Lent to Bob"));
        // This copy lends it too, from its Lend window: told who has it, nothing stored.
        QTimer::singleShot(0, [] {
            auto *d = qobject_cast<FrmLend *>(QApplication::activeModalWidget());
            QVERIFY(d);
            d->CmbBorrower->setEditText(QStringLiteral("Ann"));
            d->CmdLend->click();
        });
        w->mnuLoansLend->trigger();
        QVERIFY2(boxTexts().contains(QStringLiteral("This film is already lent to Bob")), qPrintable(boxTexts()));
        QCOMPARE(fx->scalar("SELECT count(*) FROM Loans").toInt(), 1);
        QVERIFY(w->lblLoan->text().startsWith(QStringLiteral("Lent to Bob on ")));
        QVERIFY(!w->mnuLoansLend->isEnabled());
        // The other copy deletes Ann while this one offers her for the next film; the loan brings her back.
        w->CmdNext_Click();
        fbt::reset();
        QTimer::singleShot(0, [&other] {
            auto *d = qobject_cast<FrmLend *>(QApplication::activeModalWidget());
            QVERIFY(d);
            QCOMPARE(d->CmbBorrower->findText(QStringLiteral("Ann")), 0);
            QCOMPARE(other.ask(QStringLiteral("deleteborrower Ann")).boxes, QString());
            d->CmbBorrower->setCurrentIndex(0);
            d->CmdLend->click();
        });
        w->mnuLoansLend->trigger();
        QVERIFY2(fbt::boxes().isEmpty(), qPrintable(boxTexts()));
        QCOMPARE(fx->scalar("SELECT count(*) FROM Borrowers WHERE Name = 'Ann'").toInt(), 1);
        QVERIFY(w->lblLoan->text().startsWith(QStringLiteral("Lent to Ann on ")));
        // And a borrower with a film out is not deleted from the other copy.
        QVERIFY(other.ask(QStringLiteral("deleteborrower Ann")).boxes.contains(QStringLiteral("Ann has a film on loan")));
    }

    void aSavedEntryDeletedAndReplacedIsNeverWrittenOver_data()
    {
        QTest::addColumn<bool>("otherSaves");
        QTest::addColumn<bool>("storeAsNew");
        QTest::newRow("this copy saves, drops its edit") << false << false;
        QTest::newRow("this copy saves, stores it as new") << false << true;
        QTest::newRow("other copy saves, drops its edit") << true << false;
        QTest::newRow("other copy saves, stores it as new") << true << true;
    }
    void aSavedEntryDeletedAndReplacedIsNeverWrittenOver()
    {
        QFETCH(bool, otherSaves);
        QFETCH(bool, storeAsNew);
        open();
        OtherCopy other(fx->dir());
        QString boxes;
        if (otherSaves) {
            other.ask(QStringLiteral("goto 000003")); // shows Alien
            replaceAlienHere();
            QCOMPARE(fx->scalar("SELECT FilmId FROM Main WHERE MediaNo = '000004'").toLongLong(), 4); // never Alien's 3
            other.ask(QStringLiteral("set Description Edited there"));
            other.ask(storeAsNew ? QStringLiteral("answer yes") : QStringLiteral("answer no"));
            boxes = other.ask(QStringLiteral("update")).boxes;
        } else {
            QCOMPARE(w->txtTitle->text(), QStringLiteral("Alien"));
            other.ask(QStringLiteral("goto 000003"));
            other.ask(QStringLiteral("delete"));
            other.ask(QStringLiteral("add 000004 Zulu"));
            QCOMPARE(fx->scalar("SELECT FilmId FROM Main WHERE MediaNo = '000004'").toLongLong(), 4); // never Alien's 3
            w->txtDescription->setPlainText(QStringLiteral("Edited there"));
            fbt::answerNext(storeAsNew ? Answer::Yes : Answer::No);
            w->CmdUpdate_Click();
            boxes = boxTexts();
        }
        QVERIFY2(boxes.contains(QLatin1String("deleted this entry")), qPrintable(boxes));
        // The new entry of the other copy is whole; the deleted one comes back only when asked.
        QCOMPARE(stored("Title", "000004").toString(), QStringLiteral("Zulu"));
        QVERIFY(stored("Description", "000004").toString().isEmpty());
        QCOMPARE(count(QStringLiteral("MediaNo = '000003'")), storeAsNew ? 1 : 0);
        QCOMPARE(count(QStringLiteral("Description = 'Edited there'")), storeAsNew ? 1 : 0);
        QCOMPARE(count(), storeAsNew ? 4 : 3);
        if (!otherSaves) {
            QCOMPARE(w->lblMsgBar3->text(), storeAsNew ? QStringLiteral("4 Movies ") : QStringLiteral("3 Movies "));
            QVERIFY(!w->RecordChanged);
        }
    }

    void editsOfTwoCopiesMergeOrAsk_data()
    {
        QTest::addColumn<bool>("otherSavesFirst");
        QTest::addColumn<bool>("sameField");
        QTest::addColumn<bool>("writeMine"); // false: the question's default
        QTest::newRow("other first, different fields") << true << false << false;
        QTest::newRow("this first, different fields") << false << false << false;
        QTest::newRow("other first, same field, Enter") << true << true << false;
        QTest::newRow("this first, same field, Enter") << false << true << false;
        QTest::newRow("other first, same field, write mine") << true << true << true;
        QTest::newRow("this first, same field, write mine") << false << true << true;
    }
    void editsOfTwoCopiesMergeOrAsk()
    {
        QFETCH(bool, otherSavesFirst);
        QFETCH(bool, sameField);
        QFETCH(bool, writeMine);
        open();
        OtherCopy other(fx->dir());
        w->CmdLast_Click();
        QCOMPARE(w->txtTitle->text(), QStringLiteral("Casablanca"));
        other.ask(QStringLiteral("goto 000002"));
        const QString secondEdit = sameField ? QStringLiteral("Title Casablanca III") : QStringLiteral("Description Said here");
        QString boxes, shownTitle;
        if (otherSavesFirst) {
            other.ask(QStringLiteral("set Title Casablanca II"));
            QCOMPARE(other.ask(QStringLiteral("update")).status, QStringLiteral("Record Updated"));
            if (sameField)
                w->txtTitle->setText(QStringLiteral("Casablanca III"));
            else
                w->txtDescription->setPlainText(QStringLiteral("Said here"));
            if (writeMine)
                fbt::answerNext(Answer::Yes);
            w->CmdUpdate_Click();
            boxes = boxTexts();
            shownTitle = w->txtTitle->text();
        } else {
            w->txtTitle->setText(QStringLiteral("Casablanca II"));
            w->CmdUpdate_Click();
            QCOMPARE(w->lblMsgBar1->text(), QStringLiteral("Record Updated"));
            other.ask(QStringLiteral("set ") + secondEdit);
            if (writeMine)
                other.ask(QStringLiteral("answer yes"));
            const OtherCopy::Reply r = other.ask(QStringLiteral("update"));
            boxes = r.boxes;
            shownTitle = r.fields.section(QLatin1Char(';'), 3, 3);
        }
        if (!sameField) {
            // Both edits are kept, with no question, and the second copy shows them both.
            QVERIFY2(boxes.isEmpty(), qPrintable(boxes));
            QCOMPARE(stored("Title", "000002").toString(), QStringLiteral("Casablanca II"));
            QCOMPARE(stored("Description", "000002").toString(), QStringLiteral("Said here"));
            QCOMPARE(shownTitle, QStringLiteral("Casablanca II"));
            if (otherSavesFirst)
                QCOMPARE(w->lblMsgBar1->text(), QStringLiteral("Record Updated and merged"));
        } else {
            // Asked, naming the field and both texts.
            for (const char *named : {"changed a field you changed too", "Title", "\"Casablanca III\"",
                                      "\"Casablanca II\""})
                QVERIFY2(boxes.contains(QLatin1String(named)), qPrintable(boxes));
            QCOMPARE(stored("Title", "000002").toString(),
                     writeMine ? QStringLiteral("Casablanca III") : QStringLiteral("Casablanca II"));
            // Either way what the second user typed is still on screen.
            QCOMPARE(shownTitle, QStringLiteral("Casablanca III"));
        }
        QCOMPARE(count(), 3);
    }

    void enterOnTheQuestionLosesNothing()
    {
        open();
        w->CmdLast_Click();
        QCOMPARE(w->txtTitle->text(), QStringLiteral("Casablanca"));
        w->txtTitle->setText(QStringLiteral("Casablanca II"));
        w->CmbCategory->setEditText(QStringLiteral("Drama"));
        fx->sql("UPDATE Main SET Title = 'Casablanca 2', Description = 'Said there' WHERE MediaNo = '000002'");
        w->CmdUpdate_Click(); // no answer given: the question takes its default, as Enter does
        QCOMPARE(fbt::boxes().size(), 1);
        QCOMPARE(fbt::unanswered(), 1);
        QCOMPARE(fbt::lastBox().labels, (QList<QString>{"Write Mine", "Keep Stored"}));
        // The other program's title stays stored; the change nobody else made is stored too.
        QCOMPARE(stored("Title", "000002").toString(), QStringLiteral("Casablanca 2"));
        QCOMPARE(stored("Description", "000002").toString(), QStringLiteral("Said there"));
        QCOMPARE(stored("Category", "000002").toString(), QStringLiteral("Drama"));
        // What was typed in the field both changed is still shown, as an edit not yet saved.
        QCOMPARE(w->txtTitle->text(), QStringLiteral("Casablanca II"));
        QCOMPARE(w->txtDescription->toPlainText(), QStringLiteral("Said there"));
        QVERIFY(w->RecordChanged);
        QCOMPARE(w->lblMsgBar1->text(), QStringLiteral("Not saved: your Title"));
        // Update again, having seen both: the typed title is stored, and nothing else changes.
        fbt::reset();
        w->CmdUpdate_Click();
        QVERIFY(fbt::boxes().isEmpty());
        QCOMPARE(w->lblMsgBar1->text(), QStringLiteral("Record Updated"));
        QCOMPARE(stored("Title", "000002").toString(), QStringLiteral("Casablanca II"));
        QCOMPARE(stored("Description", "000002").toString(), QStringLiteral("Said there"));
    }

    void aNumberTheOtherCopyTookIsWarnedOfBeforeItIsStored()
    {
        open();
        OtherCopy other(fx->dir());
        w->CmdAdd_Click();
        QCOMPARE(w->txtMediaNo->text(), QStringLiteral("4"));
        other.ask(QStringLiteral("add 000004 Zulu"));
        other.ask(QStringLiteral("add 000005 Heat"));
        w->txtTitle->setText(QStringLiteral("Ran"));
        fbt::reset();
        w->CmdAdd_Click();
        // The warning a typed duplicate gets, and nothing stored yet.
        QCOMPARE(fbt::beeps(), 1);
        QCOMPARE(boxTexts(), QStringLiteral("Duplicate MediaNo Number!"));
        QCOMPARE(count(QStringLiteral("MediaNo = '000004'")), 1);
        QCOMPARE(w->txtTitle->text(), QStringLiteral("Ran"));
        // Insert again: stored, as a warned duplicate is; the next proposal skips what the other copy took.
        w->CmdAdd_Click();
        QCOMPARE(count(QStringLiteral("MediaNo = '000004'")), 2);
        QCOMPARE(w->txtMediaNo->text(), QStringLiteral("000006"));
    }

    void aCatalogueReplacedByTheOtherCopyIsReopened_data()
    {
        QTest::addColumn<bool>("otherReplaces");
        QTest::addColumn<QString>("command");
        QTest::newRow("other compacts, this saves") << true << "compact";
        QTest::newRow("this compacts, other saves") << false << "compact";
        QTest::newRow("other deletes all, this saves") << true << "deleteall";
        QTest::newRow("this deletes all, other saves") << false << "deleteall";
    }
    void aCatalogueReplacedByTheOtherCopyIsReopened()
    {
        QFETCH(bool, otherReplaces);
        QFETCH(QString, command);
        const bool compact = command == QLatin1String("compact");
        open();
        OtherCopy other(fx->dir());
        QString boxes, status;
        if (otherReplaces) {
            w->CmdLast_Click();
            QCOMPARE(other.ask(command).status, compact ? QStringLiteral("Repair/Compact Successful")
                                                        : QStringLiteral("Database empty"));
            w->txtDescription->setPlainText(QStringLiteral("Said after"));
            fbt::answerNext(Answer::Ok);
            fbt::answerNext(Answer::No); // an entry that is gone is not stored again
            w->CmdUpdate_Click();
            boxes = boxTexts();
            status = w->lblMsgBar1->text();
            if (compact) // reopened at the same entry, with the edit kept and saved
                QCOMPARE(w->txtTitle->text(), QStringLiteral("Casablanca"));
        } else {
            other.ask(QStringLiteral("goto 000002"));
            if (compact) {
                fx->session().commands().RepairDatabase(false);
            } else {
                fbt::answerNext(Answer::Yes);
                fbt::answerNext(Answer::Yes);
                w->DeleteAllRecords();
            }
            other.ask(QStringLiteral("set Description Said after"));
            other.ask(QStringLiteral("answer ok"));
            other.ask(QStringLiteral("answer no"));
            const OtherCopy::Reply r = other.ask(QStringLiteral("update"));
            boxes = r.boxes;
            status = r.status;
        }
        QVERIFY2(boxes.contains(QLatin1String("replaced the catalogue file")), qPrintable(boxes));
        QVERIFY2(!boxes.contains(QLatin1String("read-only")), qPrintable(boxes));
        if (compact) {
            QCOMPARE(status, QStringLiteral("Record Updated"));
            QCOMPARE(stored("Description", "000002").toString(), QStringLiteral("Said after"));
            QCOMPARE(count(), 3);
        } else {
            QVERIFY2(boxes.contains(QLatin1String("deleted this entry")), qPrintable(boxes));
            QCOMPARE(count(), 0);
        }
    }

    void theCountFollowsTheOtherCopyAtTheNextMove()
    {
        open();
        OtherCopy other(fx->dir());
        other.ask(QStringLiteral("add 000010 Zulu"));
        other.ask(QStringLiteral("add 000011 Young Frankenstein"));
        other.ask(QStringLiteral("goto 000001"));
        other.ask(QStringLiteral("delete")); // Brazil
        QCOMPARE(w->lblMsgBar3->text(), QStringLiteral("3 Movies ")); // nothing read yet
        w->CmdNext_Click();
        QCOMPARE(w->lblMsgBar3->text(), QStringLiteral("4 Movies "));
        // The entries in view order, as they are stored now.
        w->CmdFirst_Click();
        QStringList titles{w->txtTitle->text()};
        for (int i = 0; i < 3; ++i) {
            w->CmdNext_Click();
            titles << w->txtTitle->text();
        }
        QCOMPARE(titles, (QStringList{"Alien", "Casablanca", "Young Frankenstein", "Zulu"}));
    }

    void fieldsNotEditedKeepTheirStoredBytes()
    {
        open();
        // Another tool stored a description that is not UTF-8, and a Null category.
        fx->sql("UPDATE Main SET Description = CAST(X'41FF42' AS TEXT), Category = NULL WHERE MediaNo = '000002'");
        w->CmdLast_Click();
        w->txtTitle->setText(QStringLiteral("Casablanca II"));
        w->CmdUpdate_Click();
        QCOMPARE(w->lblMsgBar1->text(), QStringLiteral("Record Updated"));
        QCOMPARE(stored("Title", "000002").toString(), QStringLiteral("Casablanca II"));
        QCOMPARE(stored("hex(Description)", "000002").toString(), QStringLiteral("41FF42"));
        QVERIFY(stored("Category", "000002").isNull());
    }

    // A cover is part of the entry: another copy's cover stays unless the user
    // chooses to write over it; a cover changed only there comes in with a save here.
    void aCoverChangedInAnotherCopyIsNeverSilentlyOverwritten_data()
    {
        QTest::addColumn<QString>("here");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("storedAfter");
        QTest::newRow("both set one, Keep Stored") << "blue" << Answer::No << "red";
        QTest::newRow("both set one, Write Mine") << "blue" << Answer::Yes << "blue";
        QTest::newRow("removed here, set there, Keep Stored") << "none" << Answer::No << "red";
        QTest::newRow("a field edited here only: merged") << "title" << Answer::Ok << "red";
    }
    void aCoverChangedInAnotherCopyIsNeverSilentlyOverwritten()
    {
        QFETCH(QString, here);
        QFETCH(Answer, answer);
        QFETCH(QString, storedAfter);
        open();
        QImage red(20, 30, QImage::Format_RGB32), blue(20, 30, QImage::Format_RGB32), green(20, 30, QImage::Format_RGB32);
        red.fill(Qt::red);
        blue.fill(Qt::blue);
        green.fill(Qt::green);
        const QMap<QString, QString> files{{"red", fx->dir() + "/red.png"}, {"blue", fx->dir() + "/blue.png"},
                                          {"green", fx->dir() + "/green.png"}};
        red.save(files["red"]);
        blue.save(files["blue"]);
        green.save(files["green"]);
        const auto storedCover = [&] {
            return fx->scalar("SELECT Image FROM Covers WHERE FilmId = (SELECT FilmId FROM Main WHERE MediaNo = '000003')")
                .toByteArray();
        };
        const auto bytes = [&](const QString &name) {
            QFile f(files[name]);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        };
        QCOMPARE(w->txtTitle->text(), QStringLiteral("Alien"));
        // Alien had a green cover when both copies showed it.
        QVERIFY(w->imgCover->takeFile(files["green"]));
        w->CmdUpdate_Click();
        OtherCopy other(fx->dir());
        other.ask(QStringLiteral("goto 000003"));
        other.ask(QStringLiteral("cover ") + files["red"]);
        QCOMPARE(other.ask(QStringLiteral("update")).status, QStringLiteral("Record Updated"));
        QCOMPARE(storedCover(), bytes("red"));

        fbt::reset();
        if (here == "title")
            w->txtTitle->setText(QStringLiteral("Alien (1979)"));
        else if (here == "none")
            w->imgCover->removeCover();
        else
            QVERIFY(w->imgCover->takeFile(files[here]));
        if (answer != Answer::Ok)
            fbt::answerNext(answer);
        w->CmdUpdate_Click();
        QCOMPARE(storedCover(), bytes(storedAfter));
        if (answer == Answer::Ok) {
            QVERIFY(fbt::boxes().isEmpty());
            QCOMPARE(w->lblMsgBar1->text(), QStringLiteral("Record Updated and merged"));
            QCOMPARE(w->imgCover->image().pixelColor(1, 1), QColor(Qt::red)); // theirs, shown
            return;
        }
        QCOMPARE(fbt::boxes().size(), 1);
        QVERIFY2(fbt::lastBox().text.contains("Cover\r\n    yours: "), qPrintable(fbt::lastBox().text));
        if (answer == Answer::No) {
            // What is stored stays; what was given here stays on screen, unsaved.
            QVERIFY(w->RecordChanged);
            QVERIFY(w->lblMsgBar1->text().contains("Cover"));
            QCOMPARE(w->imgCover->hasCover(), here != "none");
        } else {
            QVERIFY(!w->RecordChanged);
        }
    }
};

QTEST_MAIN(TstTwoCopies)
#include "tst_two_copies.moc"
