// Commands given while the catalogue is being opened and brought up to date
// wait until it is open: the upgrade lets the window paint, but Ctrl+R
// (Repair/Compact) or File > Delete All Records pressed meanwhile run after
// it, never inside it.
#include "support/TestSupport.h"

#include "app/InputHold.h"
#include "db/Upgrade.h"
#include "session/CatalogueSession.h"
#include "ui/main/FrmMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QtTest>

using namespace testsupport;
using feedback::Answer;
namespace fbt = feedback::testing;

namespace {

QList<db::Film> films(int n)
{
    QList<db::Film> out;
    for (int i = 1; i <= n; ++i)
        out << film(QString::number(i).rightJustified(6, '0'), QString("Film %1").arg(i));
    return out;
}

QStringList texts()
{
    QStringList out;
    for (const feedback::Shown &s : fbt::boxes())
        out << s.text.section("\r\n", 0, 0);
    return out;
}

} // namespace

class TstCommandsWait : public QObject {
    Q_OBJECT

private slots:
    void aCommandPressedDuringAnUpgradeRunsAfterIt()
    {
        auto fx = openCatalogue(films(30));
        fbt::reset();
        // Another program puts back a copy of an older layout: the next move opens and upgrades it.
        const QString older = fx->dir() + "/older.mdb";
        layLayout(older, films(40), 4, 4);
        QVERIFY(QFile::remove(fx->catalogue()));
        QVERIFY(QFile::rename(older, fx->catalogue()));
        // Ctrl+R, typed before the window has caught up; the upgrade lets the window's events through.
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier));
        QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyRelease, Qt::Key_R, Qt::ControlModifier));
        bool sawUpgrade = false;
        db::upgrade::pointHook = [&](db::upgrade::Point p) {
            if (p == db::upgrade::Point::BackupKept)
                sawUpgrade = true;
        };
        fbt::answerNext(Answer::Ok);  // brought up to date
        fbt::answerNext(Answer::Ok);  // the file was opened again
        fbt::answerNext(Answer::Yes); // Repair Database?
        fx->session().entries().CatchUp();
        db::upgrade::pointHook = nullptr;
        QVERIFY(sawUpgrade);
        QVERIFY2(!texts().join('|').contains("UN-INTERRUPTED"), qPrintable(texts().join('|')));
        QTRY_VERIFY(texts().join('|').contains("Repaired and Compacted"));
        const QStringList said = texts();
        QVERIFY2(said.value(0).contains("has been brought up to date"), qPrintable(said.join('|')));
        QVERIFY(said.value(1).startsWith("Another program replaced the catalogue file"));
        QCOMPARE(said.value(2), QString("This must be an UN-INTERRUPTED process."));
        QCOMPARE(said.value(3), QString("Repaired and Compacted The Reelquist Successfully."));
        QCOMPARE(fx->endProgramCalls(), 0);
        QCOMPARE(fx->scalar("SELECT count(*) FROM Main").toInt(), 40);
        QCOMPARE(fx->scalar("PRAGMA user_version").toInt(), db::upgrade::kLatestVersion);
    }

    // What is held is handed on in order, and a box shown meanwhile takes its answer.
    void heldInputIsHandedOnInOrder()
    {
        QWidget window;
        QStringList got;
        struct Keys : QObject {
            QStringList *got;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::KeyPress)
                    *got << static_cast<QKeyEvent *>(e)->text();
                return false;
            }
        } keys;
        keys.got = &got;
        window.installEventFilter(&keys);
        {
            const InputHold hold;
            for (const char *k : {"a", "b"})
                QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, k));
            QCoreApplication::processEvents();
            QVERIFY(got.isEmpty());
            {
                const InputHold::Pause answering;
                QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "box"));
                QCoreApplication::processEvents();
            }
            QCOMPARE(got, QStringList{"box"});
        }
        QCoreApplication::processEvents();
        QCOMPARE(got, QStringList({"box", "a", "b"}));
    }
};

QTEST_MAIN(TstCommandsWait)
#include "tst_commands_wait.moc"
