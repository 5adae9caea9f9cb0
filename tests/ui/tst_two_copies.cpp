// Two copies of the program on one catalogue: the window here and another
// copy in a process of its own. Whichever acts first, neither writes over
// what the other stored without the user choosing so.
#include "support/Films.h"
#include "support/TestSupport.h"

#include "session/CatalogueSession.h"
#include "ui/main/FrmMain.h"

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

    void editsOfTwoCopiesNeverOverwriteEachOther_data()
    {
        QTest::addColumn<bool>("otherSavesFirst");
        QTest::addColumn<bool>("writeOver");
        QTest::newRow("other first, see the stored entry") << true << false;
        QTest::newRow("other first, write over it") << true << true;
        QTest::newRow("this first, see the stored entry") << false << false;
        QTest::newRow("this first, write over it") << false << true;
    }
    void editsOfTwoCopiesNeverOverwriteEachOther()
    {
        QFETCH(bool, otherSavesFirst);
        QFETCH(bool, writeOver);
        open();
        OtherCopy other(fx->dir());
        w->CmdLast_Click();
        QCOMPARE(w->txtTitle->text(), QStringLiteral("Casablanca"));
        other.ask(QStringLiteral("goto 000002"));
        QString boxes, shownTitle;
        if (otherSavesFirst) {
            other.ask(QStringLiteral("set Title Casablanca II"));
            QCOMPARE(other.ask(QStringLiteral("update")).status, QStringLiteral("Record Updated"));
            w->txtDescription->setPlainText(QStringLiteral("Said here"));
            fbt::answerNext(writeOver ? Answer::Yes : Answer::No);
            w->CmdUpdate_Click();
            boxes = boxTexts();
            shownTitle = w->txtTitle->text();
        } else {
            w->txtTitle->setText(QStringLiteral("Casablanca II"));
            w->CmdUpdate_Click();
            QCOMPARE(w->lblMsgBar1->text(), QStringLiteral("Record Updated"));
            other.ask(QStringLiteral("set Description Said here"));
            other.ask(writeOver ? QStringLiteral("answer yes") : QStringLiteral("answer no"));
            const OtherCopy::Reply r = other.ask(QStringLiteral("update"));
            boxes = r.boxes;
            shownTitle = r.fields.section(QLatin1Char(';'), 3, 3);
        }
        QVERIFY2(boxes.contains(QLatin1String("changed this entry")), qPrintable(boxes));
        if (writeOver) {
            // What the second copy showed is stored, as its user chose.
            QCOMPARE(stored("Title", "000002").toString(), QStringLiteral("Casablanca"));
            QCOMPARE(stored("Description", "000002").toString(), QStringLiteral("Said here"));
        } else {
            // The first save stands; the second copy now shows it.
            QCOMPARE(stored("Title", "000002").toString(), QStringLiteral("Casablanca II"));
            QVERIFY(stored("Description", "000002").toString() != QLatin1String("Said here"));
            QCOMPARE(shownTitle, QStringLiteral("Casablanca II"));
        }
        QCOMPARE(count(), 3);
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
};

QTEST_MAIN(TstTwoCopies)
#include "tst_two_copies.moc"
