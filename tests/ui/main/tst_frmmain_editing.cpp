// Moving through entries, editing and saving them, the media number rules and
// the keys of the fields and of the window.
#include "support/Films.h"
#include "support/TestSupport.h"

#include "session/CatalogueSession.h"

#include "app/ModMain.h"
#include "widgets/Help.h"
#include "db/Connection.h"
#include <QElapsedTimer>
#include "ui/main/FrmMain.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QAbstractItemView>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QtTest>

using namespace testsupport;
using feedback::Answer;
namespace fbt = feedback::testing;

namespace {

const QList<db::Film> &kFilms = films::threeClassics();

// Turns one token into key events: "kp+" and "kp-" send keypad plus and minus, "kpN" sends keypad
// digit N by offsetting Qt::Key_0 (so "kp4" gives Key_0 + 4, Key_4), a few names send single
// editing keys, "ctrl+v" sends the paste shortcut, and anything else is typed as plain text. The
// two "kp" signs must be tested before the general "kp" prefix; otherwise mid(2) of "kp+" is "+",
// toInt() gives 0, and keypad 0 would be sent.
void type(QWidget *w, const QString &token)
{
    if (token == "kp+") QTest::keyClick(w, Qt::Key_Plus, Qt::KeypadModifier);
    else if (token == "kp-") QTest::keyClick(w, Qt::Key_Minus, Qt::KeypadModifier);
    else if (token.startsWith("kp")) QTest::keyClick(w, Qt::Key(Qt::Key_0 + token.mid(2).toInt()), Qt::KeypadModifier);
    else if (token == "bs") QTest::keyClick(w, Qt::Key_Backspace);
    else if (token == "del") QTest::keyClick(w, Qt::Key_Delete);
    else if (token == "end") QTest::keyClick(w, Qt::Key_End);
    else if (token == "left") QTest::keyClick(w, Qt::Key_Left);
    else if (token == "ctrl+v") QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
    else QTest::keyClicks(w, token);
}

// Reads one column of the Main row that has the given media number. The number is passed as a
// bound value, but the column name is spliced into the SQL with arg(), so callers pass only fixed
// column names.
QString stored(Fixture &fx, const char *column, const char *mediaNo)
{
    return fx.scalar(QString("SELECT %1 FROM Main WHERE MediaNo = ?").arg(column), {QString(mediaNo)}).toString();
}

} // namespace

// Every slot builds its own catalogue, through open() or a hand-built Fixture. cleanup() drops it
// after each test and after each data row, so no test sees the window or data of an earlier one.
class TstFrmMainEditing : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> fx;
    // Taken from the fixture and cleared together with it in cleanup().
    FrmMain *w = nullptr;

    // Replacing fx releases any earlier fixture first. Passing {} opens a catalogue with no
    // entries.
    FrmMain *open(const QList<db::Film> &films = kFilms)
    {
        fx = openCatalogue(films);
        w = fx->main();
        return w;
    }
    // Brazil is the second of the three titles, so one Next from the first entry reaches it. A
    // failing QCOMPARE here returns only from this helper. reset() clears the boxes and beeps
    // recorded so far, so the caller's counts start at zero.
    void showBrazil() // the middle entry in title order
    {
        w->CmdNext->click();
        QCOMPARE(w->txtTitle->text(), QString("Brazil"));
        fbt::reset();
    }

private slots:
    // The media number takes no paste by any route: its menu offers none and a
    // drop is refused, as the paste keys are.
    void mediaNumberMenuOffersNoPaste()
    {
        // The slot name and comment above describe the media number field refusing a paste by
        // every route.
        open();
        // Puts text on the clipboard, so a Paste entry cannot be disabled just because there is
        // nothing to paste.
        QApplication::clipboard()->setText(QStringLiteral("999"));
        // Starts true, so the check passes only if a menu opens and the last action titled Paste
        // in it is disabled. A menu with no Paste entry at all also leaves this true.
        bool pasteOffered = true;
        // Queued with a zero delay, so it runs once the menu is up while sendEvent below is still
        // delivering the event.
        QTimer::singleShot(0, [&] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                // Drops '&' access-key marks so "&Paste" matches. startsWith also accepts a title
                // with a shortcut after it.
                for (QAction *a : menu->actions())
                    if (a->text().remove(QLatin1Char('&')).startsWith(QLatin1String("Paste")))
                        pasteOffered = a->isEnabled();
                // Closing the menu lets sendEvent return to the test.
                menu->close();
            }
        });
        // The local point and the global point describe the same spot inside the field.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), w->txtMediaNo->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(w->txtMediaNo, &event);
        QVERIFY(!pasteOffered);
        // The drag-and-drop route is refused as well.
        QVERIFY(!w->txtMediaNo->acceptDrops());
    }

    // Releasing the fixture closes the catalogue and its window before the next test function or
    // data row.
    void cleanup()
    {
        fx.reset();
        w = nullptr;
    }

    // ---- suggestions -------------------------------------------------------

    void typingSuggestsTheActorsThatBeginWithIt_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("suggested");
        // Matching ignores case ("ma" finds "mary Astor") but keeps accents. "zo" finds Zoë and
        // Zoe but not Žofia, "zoë" finds only Zoë, and "Mel Gibson" never appears. The order of
        // each list is part of the expectation.
        QTest::newRow("case ignored") << "ma" << QStringList{"Marlon Brando", "mary Astor", "Max von Sydow"};
        QTest::newRow("plain letters") << "zo" << QStringList{"Zoë Kravitz", "Zoe Saldana", "Zorro"};
        QTest::newRow("accented letter") << "zoë" << QStringList{"Zoë Kravitz"};
        QTest::newRow("accented first") << "é" << QStringList{"Émile Zola"};
        QTest::newRow("whole name") << "emma stone" << QStringList{"Emma Stone"};
        QTest::newRow("nothing") << "qq" << QStringList{};
    }
    void typingSuggestsTheActorsThatBeginWithIt()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, suggested);
        // Built by hand instead of through open(), because the actor list has to be passed to
        // lay() as its second argument.
        fx = std::make_unique<Fixture>();
        fx->lay(kFilms, {"Zorro", "Mel Gibson", "Émile Zola", "mary Astor", "Zoe Saldana", "Emma Stone",
                         "Max von Sydow", "Žofia Nowak", "Zoë Kravitz", "Marlon Brando"});
        w = fx->openMain();
        QComboBox *box = w->CmbActor1;
        // Cleared so the completer filters on the typed characters alone.
        box->lineEdit()->clear();
        for (const QChar c : typed) // keyClicks takes ASCII only
            QTest::sendKeyEvent(QTest::Click, box->lineEdit(), Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
        // The completion model holds only the rows that currently match the typed prefix.
        QAbstractItemModel *shown = box->completer()->completionModel();
        QStringList got;
        for (int i = 0; i < shown->rowCount(); ++i)
            got << shown->index(i, 0).data().toString();
        QCOMPARE(got, suggested);
        if (suggested.isEmpty())
            return;
        // Choosing a suggestion puts that list entry in the box.
        emit box->completer()->activated(shown->index(suggested.size() - 1, 0));
        // Both checks must hold: the choice selects the matching list item in the combo, not only
        // its text.
        QCOMPARE(box->currentText(), suggested.last());
        QCOMPARE(box->itemText(box->currentIndex()), suggested.last());
    }

    // ---- navigation --------------------------------------------------------

    void movesStopAtTheEndsWithTheirMessagesAndBeeps()
    {
        open();
        // Prev on the first entry stays on Alien, shows its message and beeps once.
        w->CmdPrev->click();
        QCOMPARE(w->txtTitle->text(), QString("Alien"));
        QCOMPARE(w->lblMsgBar1->text(), QString("First Record"));
        QCOMPARE(fbt::beeps(), 1);
        // Next from the first entry moves without beeping; the count stays at 1.
        w->CmdNext->click();
        QCOMPARE(w->lblMsgBar1->text(), QString("Next Record"));
        QCOMPARE(w->txtTitle->text(), QString("Brazil"));
        // The first Next reaches Casablanca. The second, already at the end, adds the beep that
        // makes 2.
        w->CmdNext->click();
        w->CmdNext->click();
        QCOMPARE(w->txtTitle->text(), QString("Casablanca"));
        QCOMPARE(w->lblMsgBar1->text(), QString("Last Record"));
        QCOMPARE(fbt::beeps(), 2);
        w->CmdPrev->click();
        QCOMPARE(w->lblMsgBar1->text(), QString("Previous Record"));
        // Last beeps both times (2 to 4) and First beeps too (5). Prev and Next beep only at an
        // end.
        w->CmdLast->click();
        w->CmdLast->click(); // always beeps, even when already there
        QCOMPARE(fbt::beeps(), 4);
        w->CmdFirst->click();
        QCOMPARE(w->txtTitle->text(), QString("Alien"));
        QCOMPARE(w->lblMsgBar1->text(), QString("First Record"));
        QCOMPARE(fbt::beeps(), 5);
        // None of these moves raises a box.
        QCOMPARE(fbt::boxes().size(), 0);
        // Access keys and the page keys reach the same commands.
        QTest::keyClick(w->txtMediaNo, Qt::Key_N, Qt::AltModifier);
        QTRY_COMPARE(w->txtTitle->text(), QString("Brazil")); // an access key clicks after a short flash
        w->txtTitle->setFocus();
        // PageDown and PageUp in the title act as Next and Prev.
        QTest::keyClick(w->txtTitle, Qt::Key_PageDown);
        QCOMPARE(w->txtTitle->text(), QString("Casablanca"));
        QTest::keyClick(w->txtTitle, Qt::Key_PageUp);
        QCOMPARE(w->txtTitle->text(), QString("Brazil"));
    }

    void emptyCatalogueHasNoCurrentRecord()
    {
        open({});
        // With no entries, First shows a critical error box and beeps once.
        w->CmdFirst->click();
        QCOMPARE(fbt::lastBox().text, QString("No Current Record!"));
        QCOMPARE(fbt::lastBox().title, QString("ERROR"));
        QCOMPARE(fbt::lastBox().icon, feedback::Icon::Critical);
        QCOMPARE(fbt::beeps(), 1);
        fbt::reset();
        // Next shows the same box but adds no beep.
        w->CmdNext->click();
        QCOMPARE(fbt::boxes().size(), 1);
        QCOMPARE(fbt::lastBox().text, QString("No Current Record!"));
        QCOMPARE(fbt::beeps(), 0);
        fbt::reset();
        // Update shows an information box instead, then puts the focus on Add.
        w->CmdUpdate->click();
        QCOMPARE(fbt::lastBox().text, QString("No Records to Update, click the Add button to add a record."));
        QCOMPARE(fbt::lastBox().icon, feedback::Icon::Information);
        QCOMPARE(fbt::lastBox().title, QString("The Reelquist"));
        QCOMPARE(QApplication::focusWidget(), w->CmdAdd);
        QCOMPARE(w->txtTitle->text(), QString());
    }

    void bookmarkReturnsOnceAndSurvivesADeletedEntry()
    {
        open();
        CatalogueSession &g = session();
        // Sets the bookmark straight on the session state to the current row, Alien. Position,
        // held and enabled are all set, so the Bookmark button has something to act on.
        g.entries().setBookmarkPosition(g.entries().mainRecordset().bookmark()); // Alien, as a go-to would hold it
        g.entries().setBookmarkHeld(true);
        g.entries().setBookmarkEnabled(true);
        w->CmdLast->click();
        // An unsaved title edit that the jump back is expected to drop without a question.
        w->txtTitle->setText("edited"); // the button does not ask
        // Returns to Alien, disables the button and releases the hold, all without a box.
        w->CmdBookmark->click();
        QCOMPARE(w->txtTitle->text(), QString("Alien"));
        QVERIFY(!w->CmdBookmark->isEnabled());
        QVERIFY(!g.entries().bookmarkHeld());
        QCOMPARE(fbt::boxes().size(), 0);

        // A bookmark whose entry was deleted lands nowhere, and still lets go.
        w->CmdNext->click();
        g.entries().setBookmarkPosition(g.entries().mainRecordset().bookmark());
        g.entries().setBookmarkHeld(true);
        g.entries().setBookmarkEnabled(true);
        fx->sql("DELETE FROM Main WHERE MediaNo = '000002'");
        // The click still disables the button and releases the hold, and raises no box. Which
        // entry is shown afterwards is not checked.
        w->CmdBookmark->click();
        QVERIFY(!w->CmdBookmark->isEnabled());
        QVERIFY(!g.entries().bookmarkHeld());
        QCOMPARE(fbt::boxes().size(), 0);

        // Turning the option off disables the button and keeps the position.
        g.entries().setBookmarkEnabled(true);
        g.entries().setBookmarkHeld(true);
        // The menu option reports the bookmark as off and disables the button, but leaves the held
        // flag as it was.
        w->mnuOptionsBookmark->trigger();
        QVERIFY(!w->CmdBookmark->isEnabled());
        QVERIFY(g.entries().bookmarkHeld());
        QCOMPARE(w->lblMsgBar1->text(), QString("Bookmark is Off"));
    }

    // ---- saving ------------------------------------------------------------

    void movingOrClosingAsksToSave_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("answer");
        // Seven paths times two answers gives fourteen rows. The answer travels as an int and is
        // cast back to Answer when it is used.
        for (const char *path : {"First", "Last", "Next", "Previous", "PageUp", "PageDown", "Close"}) {
            QTest::newRow(qPrintable(QString("%1, Yes").arg(path))) << path << int(Answer::Yes);
            QTest::newRow(qPrintable(QString("%1, No").arg(path))) << path << int(Answer::No);
        }
    }
    void movingOrClosingAsksToSave()
    {
        QFETCH(QString, path);
        QFETCH(int, answer);
        open();
        showBrazil();
        w->txtTitle->setFocus();
        // The title field keeps the caret at the end of "Brazil", so the result is "Brazil X", the
        // text the Yes rows expect to find stored.
        QTest::keyClicks(w->txtTitle, " X");
        // An edit both marks the entry and makes Update the default button.
        QVERIFY(w->RecordChanged);
        QCOMPARE(w->defaultButton(), w->CmdUpdate);
        // Queues the reply for the next question box raised by the window.
        fbt::answerNext(Answer(answer));
        if (path == "First") w->CmdFirst->click();
        else if (path == "Last") w->CmdLast->click();
        else if (path == "Next") w->CmdNext->click();
        else if (path == "Previous") w->CmdPrev->click();
        else if (path == "PageUp") QTest::keyClick(w->txtTitle, Qt::Key_PageUp);
        else if (path == "PageDown") QTest::keyClick(w->txtTitle, Qt::Key_PageDown);
        else QVERIFY(w->close());
        // value(0) gives a default box when none was recorded, so the checks below fail cleanly
        // instead of indexing out of range.
        const auto box = fbt::boxes().value(0);
        QCOMPARE(box.text, QString("Changes have been made to record\r\nSave Changes?"));
        QCOMPARE(box.title, QString("Update Record"));
        QCOMPARE(box.icon, feedback::Icon::Question);
        QCOMPARE(box.buttons, feedback::Buttons::YesNo);
        QCOMPARE(box.defaultButton, Answer::Yes);
        // Yes writes "Brazil X" and No keeps "Brazil". Either way the flag is cleared.
        QCOMPARE(stored(*fx, "Title", "000002"), answer == int(Answer::Yes) ? QString("Brazil X") : QString("Brazil"));
        QVERIFY(!w->RecordChanged);
        // Closing ends the program once. A move asks exactly once and leaves the edited title
        // behind.
        if (path == "Close") {
            QCOMPARE(fx->endProgramCalls(), 1);
        } else {
            QCOMPARE(fbt::boxes().size(), 1);
            QVERIFY(w->txtTitle->text() != "Brazil X");
        }
    }

    void showingAnEntryAlwaysClearsTheEdit()
    {
        open();
        // An edit typed back to the stored text: the fields need no refill.
        w->txtTitle->setFocus();
        // Typing "x" and deleting it leaves the stored text, yet the entry is marked.
        QTest::keyClicks(w->txtTitle, "x");
        QTest::keyClick(w->txtTitle, Qt::Key_Backspace);
        QVERIFY(w->RecordChanged);
        // Re-sorting by media number shows the same entry again, and that showing clears the flag
        // even though no field changes. The Next below therefore asks nothing.
        w->mnuViewMediaNo->trigger(); // the same entry comes first in this order too
        QCOMPARE(w->txtTitle->text(), QString("Alien"));
        QVERIFY(!w->RecordChanged);
        w->CmdNext->click();
        QCOMPARE(fbt::boxes().size(), 0);
    }

    void updateWritesAtOnceOrRefillsWithoutAnEdit()
    {
        open();
        showBrazil();
        // Only the first 15 characters are stored: "Science Fiction Comedy" (22) becomes "Science
        // Fiction".
        w->CmbCategory->setEditText("Science Fiction Comedy"); // 22 characters
        w->txtTitle->setText("Brazil, director's cut"); // a quote stored as typed
        // Update writes at once, with no question, shows a message and beeps once.
        w->CmdUpdate->click();
        QCOMPARE(fbt::boxes().size(), 0);
        QCOMPARE(w->lblMsgBar1->text(), QString("Record Updated"));
        QCOMPARE(fbt::beeps(), 1);
        QCOMPARE(stored(*fx, "Category", "000002"), QString("Science Fiction"));
        QCOMPARE(stored(*fx, "Title", "000002"), QString("Brazil, director's cut"));
        QVERIFY(!w->RecordChanged);
        w->CmdNext->click(); // nothing pending: no question
        QCOMPARE(fbt::boxes().size(), 0);

        // Without an edit: the fields come back from the row, nothing written.
        w->CmdPrev->click();
        w->lblMsgBar1->setText("before");
        {
            // Blocking the title's signals keeps this change from marking the entry.
            const QSignalBlocker quiet(w->txtTitle); // changed behind the window's back
            w->txtTitle->setText("not an edit");
        }
        // With the entry unmarked, Update only refills the fields from the stored row. The title
        // returns to the saved text and the message bar keeps "before".
        w->CmdUpdate->click();
        QCOMPARE(w->txtTitle->text(), QString("Brazil, director's cut"));
        QCOMPARE(w->lblMsgBar1->text(), QString("before"));
        QVERIFY(!w->RecordChanged);
    }

    void editEventsMarkTheEntryEvenWithoutAChange()
    {
        open();
        w->txtTitle->setFocus();
        QTest::keyClicks(w->txtTitle, "x");
        QTest::keyClick(w->txtTitle, Qt::Key_Backspace);
        QVERIFY(w->RecordChanged);
        // Answering No lets Next move on after a single question, and the move clears the flag.
        fbt::answerNext(Answer::No);
        w->CmdNext->click();
        QCOMPARE(fbt::boxes().size(), 1);
        QVERIFY(!w->RecordChanged); // showing an entry is never an edit

        w->txtDescription->setFocus();
        // In the description even a caret move marks the entry.
        QTest::keyClick(w->txtDescription, Qt::Key_Left);
        QVERIFY(w->RecordChanged);
        // Enter presses Update, the default button now; Ctrl+Enter starts a line.
        QTest::keyClick(w->txtDescription, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(w->txtDescription->toPlainText().contains('\n'));
        // Plain Return presses Update, which the mark made the default, and the stored description
        // keeps the line break.
        QTest::keyClick(w->txtDescription, Qt::Key_Return);
        QCOMPARE(w->lblMsgBar1->text(), QString("Record Updated"));
        QVERIFY(stored(*fx, "Description", "000002").contains('\n'));
    }

    void keysThatCannotEditTheDescriptionMarkNothing_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("changed");
        // Tab, Shift+Tab, lone modifiers and the field's own access key leave the entry unmarked.
        // Caret keys such as Left, Down and Home mark it.
        QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier) << false;
        QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << false;
        QTest::newRow("Shift alone") << int(Qt::Key_Shift) << int(Qt::NoModifier) << false;
        QTest::newRow("Ctrl alone") << int(Qt::Key_Control) << int(Qt::NoModifier) << false;
        QTest::newRow("Alt alone") << int(Qt::Key_Alt) << int(Qt::NoModifier) << false;
        QTest::newRow("its own access key") << int(Qt::Key_E) << int(Qt::AltModifier) << false;
        QTest::newRow("Left") << int(Qt::Key_Left) << int(Qt::NoModifier) << true;
        QTest::newRow("Down") << int(Qt::Key_Down) << int(Qt::NoModifier) << true;
        QTest::newRow("Home") << int(Qt::Key_Home) << int(Qt::NoModifier) << true;
    }
    void keysThatCannotEditTheDescriptionMarkNothing()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, changed);
        open();
        w->txtDescription->setFocus();
        QTest::keyClick(w->txtDescription, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(w->RecordChanged, changed);
    }

    void tabbingThroughAndAccessKeysAskNothing()
    {
        open();
        w->txtMediaNo->setFocus();
        // Nine Tabs from the media number field end on the Year field, so Tab in the description
        // moves the focus and types nothing.
        for (int i = 0; i < 9; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w->entryFields()[size_t(db::Col::Year)]); // out of the description
        // Shift+Tab comes back into the description without marking the entry.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), w->txtDescription);
        QVERIFY(!w->RecordChanged);

        // An edit saved with Alt+U, then Alt+N: nothing left to ask about.
        QTest::keyClicks(w->txtDescription, "x");
        QVERIFY(w->RecordChanged);
        // Sends Alt down, the letter with Alt held, and Alt up: the whole sequence of an access
        // key typed by hand.
        const auto accessKey = [this](Qt::Key letter) {
            QTest::keyPress(w->txtDescription, Qt::Key_Alt);
            QTest::keyClick(w->txtDescription, letter, Qt::AltModifier);
            QTest::keyRelease(w->txtDescription, Qt::Key_Alt, Qt::AltModifier);
        };
        // Alt+U saves. QTRY waits for the delayed click.
        accessKey(Qt::Key_U);
        QTRY_COMPARE(w->lblMsgBar1->text(), QString("Record Updated")); // an access key clicks after a short flash
        QVERIFY(!w->RecordChanged);
        // Alt+N then moves without a question, because the save left nothing pending.
        accessKey(Qt::Key_N);
        QTRY_COMPARE(w->txtTitle->text(), QString("Brazil"));
        QCOMPARE(fbt::boxes().size(), 0);
    }

    void aFailedWriteKeepsTheEdits()
    {
        open();
        showBrazil();
        // With query_only set on the session's connection, every write fails.
        session().connection().execute("PRAGMA query_only = 1"); // the file refuses every write
        w->txtTitle->setText("Brazil X");
        w->CmdUpdate->click();
        // Exactly one critical box, and its text carries the database's own error wording.
        // QVERIFY2 prints the text when a check fails.
        QCOMPARE(fbt::boxes().size(), 1);
        QVERIFY2(fbt::lastBox().text.contains("could not be saved"), qPrintable(fbt::lastBox().text));
        QVERIFY2(fbt::lastBox().text.contains("readonly"), qPrintable(fbt::lastBox().text));
        QCOMPARE(fbt::lastBox().icon, feedback::Icon::Critical);
        QVERIFY(w->lblMsgBar1->text() != "Record Updated");
        QCOMPARE(w->txtTitle->text(), QString("Brazil X"));
        QVERIFY(w->RecordChanged);
        QCOMPARE(stored(*fx, "Title", "000002"), QString("Brazil"));

        // Moving on with Yes does not throw the edits away either; nor does closing.
        fbt::answerNext(Answer::Yes);
        w->CmdNext->click();
        QCOMPARE(w->txtTitle->text(), QString("Brazil X"));
        QVERIFY(w->RecordChanged);
        // Closing with Yes is refused too, and the program is not ended.
        fbt::answerNext(Answer::Yes);
        QVERIFY(!w->close());
        QCOMPARE(fx->endProgramCalls(), 0);

        // Once the file can be written again, Update stores them.
        session().connection().execute("PRAGMA query_only = 0");
        w->CmdUpdate->click();
        QCOMPARE(w->lblMsgBar1->text(), QString("Record Updated"));
        QCOMPARE(stored(*fx, "Title", "000002"), QString("Brazil X"));
    }

    void aCatalogueHeldByAnotherProgramLosesNothing()
    {
        open();
        showBrazil();
        // A second connection to the same file holds an exclusive transaction, so the window's
        // write cannot get the lock.
        db::Connection other; // another program, in the middle of writing
        other.open(fx->catalogue());
        other.execute("BEGIN EXCLUSIVE");
        w->txtTitle->setText("Brazil X");
        QElapsedTimer waited;
        waited.start();
        w->CmdUpdate->click();
        // The Update waits at least 2500 ms for the lock before it reports the file as in use, and
        // the edit is kept.
        QVERIFY(waited.elapsed() >= 2500); // it waited a little before giving up
        QVERIFY2(fbt::lastBox().text.contains("in use by another program"), qPrintable(fbt::lastBox().text));
        QVERIFY(w->RecordChanged);
        QCOMPARE(w->txtTitle->text(), QString("Brazil X"));
        // Rolling back releases the lock, so the next Update succeeds.
        other.execute("ROLLBACK");
        other.close();
        w->CmdUpdate->click();
        QCOMPARE(w->lblMsgBar1->text(), QString("Record Updated"));
        QCOMPARE(stored(*fx, "Title", "000002"), QString("Brazil X"));
    }

    // ---- media number --------------------------------------------------------

    void mediaNumberKeysAndFocus_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("whileEditing");
        QTest::addColumn<QString>("afterLeaving");
        QTest::addColumn<bool>("changed");
        // While focused, the field shows the number without leading zeros ("123"). On leaving it
        // is padded to six digits ("000123"). Entering and leaving with no key does not mark the
        // entry.
        QTest::newRow("in and out") << QStringList{} << "123" << "000123" << false;
        // Focus selects the whole number, so the first digit replaces it.
        QTest::newRow("typing replaces") << QStringList{"5"} << "5" << "000005" << true;
        QTest::newRow("keypad digits") << QStringList{"kp4", "kp2"} << "42" << "000042" << true;
        // Each keypad plus steps up by one: 123, 124, 125, 126.
        QTest::newRow("keypad plus three times") << QStringList{"kp+", "kp+", "kp+"} << "126" << "000126" << true;
        // A step key counts as typing, so leaving after it marks the entry.
        QTest::newRow("equals steps up") << QStringList{"="} << "124" << "000124" << true;
        QTest::newRow("minus") << QStringList{"-"} << "122" << "000122" << true;
        // "0" replaces the number, and the two minus presses leave it at 0.
        QTest::newRow("minus stops at zero") << QStringList{"0", "kp-", "kp-"} << "0" << "000000" << true;
        // End moves the caret and the other keys insert nothing, yet the entry is marked.
        QTest::newRow("letters and blanks never typed") << QStringList{"end", "a", " ", "."} << "123" << "000123" << true;
        // The clipboard's "777" never arrives, but the entry is still marked.
        QTest::newRow("keyboard paste refused") << QStringList{"ctrl+v"} << "123" << "000123" << true;
        // End, then backspace, turns 123 into 12, and "9" makes it 129.
        QTest::newRow("editing keys") << QStringList{"end", "bs", "9"} << "129" << "000129" << true;
        // 999999 plus one is 1000000. It already has more than six digits, so padding leaves it as
        // it is.
        QTest::newRow("seven digits stay whole") << QStringList{"999999", "kp+"} << "1000000" << "1000000" << true;
    }
    void mediaNumberKeysAndFocus()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, whileEditing);
        QFETCH(QString, afterLeaving);
        QFETCH(bool, changed);
        open({film("000123", "Alien")});
        // Something to paste, so a refused paste would show.
        QGuiApplication::clipboard()->setText("777");
        w->txtTitle->setFocus(); // the first visit of the field selects nothing
        // The title got the focus first, so this entry into the field selects the whole number.
        w->txtMediaNo->setFocus(Qt::MouseFocusReason);
        QCOMPARE(w->txtMediaNo->text(), QString("123"));
        QCOMPARE(w->txtMediaNo->selectedText(), QString("123"));
        for (const QString &k : keys)
            type(w->txtMediaNo, k);
        QCOMPARE(w->txtMediaNo->text(), whileEditing);
        // Leaving the field is what pads the number and settles the mark.
        w->txtTitle->setFocus(Qt::TabFocusReason);
        QCOMPARE(w->txtMediaNo->text(), afterLeaving);
        QCOMPARE(w->RecordChanged, changed);
        QCOMPARE(fbt::boxes().size(), 0);
    }

    void clickingIntoTheFieldSelectsTheNumber()
    {
        open({film("000018", "Alien"), film("000019", "Brazil")});
        w->txtTitle->setFocus(); // the first visit has been made
        // A click near the left edge gives the field focus and selects its number, shown unpadded
        // as "18".
        QTest::mouseClick(w->txtMediaNo, Qt::LeftButton, {}, QPoint(4, w->txtMediaNo->height() / 2));
        QCOMPARE(QApplication::focusWidget(), w->txtMediaNo);
        QCOMPARE(w->txtMediaNo->selectedText(), QString("18"));
        // "5" replaces the selection, and Tab pads it to 000005.
        type(w->txtMediaNo, "5");
        QTest::keyClick(w->txtMediaNo, Qt::Key_Tab);
        QCOMPARE(w->txtMediaNo->text(), QString("000005"));
        // Clicked into again it is selected again; a click once inside places the caret as usual.
        QTest::mouseClick(w->txtMediaNo, Qt::LeftButton, {}, QPoint(4, w->txtMediaNo->height() / 2));
        QCOMPARE(w->txtMediaNo->selectedText(), QString("5"));
        // A click near the right edge, while the field already has focus, only places the caret
        // and clears the selection.
        QTest::mouseClick(w->txtMediaNo, Qt::LeftButton, {}, QPoint(w->txtMediaNo->width() - 4, w->txtMediaNo->height() / 2));
        QVERIFY(!w->txtMediaNo->hasSelectedText());
        // The access key selects it too.
        w->txtTitle->setFocus();
        // Alt+M moves the focus into the field and selects the number as well.
        QTest::keyClick(w->txtTitle, Qt::Key_M, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), w->txtMediaNo);
        QCOMPARE(w->txtMediaNo->selectedText(), QString("5"));
    }

    void startingInTheFieldSelectsNothing()
    {
        open({film("000123", "Alien")});
        // The window starts with the focus in the media number box.
        QCOMPARE(QApplication::focusWidget(), w->txtMediaNo);
        QCOMPARE(w->txtMediaNo->text(), QString("123"));
        QVERIFY(!w->txtMediaNo->hasSelectedText());
        QVERIFY(!w->txtMediaNo->FirstMediaNoFocus);
        QVERIFY(!w->RecordChanged);
        w->txtTitle->setFocus();
        QCOMPARE(w->txtMediaNo->text(), QString("000123"));
        QVERIFY(!w->RecordChanged);
    }

    void anInvalidNumberKeepsTheFocus()
    {
        open({film("000123", "Alien")});
        w->txtTitle->setFocus();
        w->txtMediaNo->setFocus();
        // Backspace on the selected number empties the field.
        type(w->txtMediaNo, "bs");
        // Leaving an empty field shows an information box with only OK and keeps the focus in the
        // field.
        w->txtTitle->setFocus();
        QCOMPARE(fbt::lastBox().text, QString("Please enter a valid number."));
        QCOMPARE(fbt::lastBox().icon, feedback::Icon::Information);
        QCOMPARE(fbt::lastBox().buttons, feedback::Buttons::OkOnly);
        QCOMPARE(QApplication::focusWidget(), w->txtMediaNo);
        QCOMPARE(w->txtMediaNo->text(), QString("0")); // entering the field again reads it as a number
        // Nor can the window close while the box holds no number.
        w->txtMediaNo->setText("12abc");
        QVERIFY(!w->close());
        QCOMPARE(fx->endProgramCalls(), 0);
        QCOMPARE(fbt::lastBox().text, QString("Please enter a valid number."));
    }

    void duplicateNumbersAreReportedForNewEntries()
    {
        // The catalogue holds both a padded and an unpadded 42.
        open({film("000042", "Alien"), film("42", "Unpadded")});
        // Add mode is switched on directly, since the duplicate look-up runs only for new entries.
        w->session().entries().setInAddMode(true); // the look-up belongs to new entries only
        w->txtTitle->setFocus();
        w->txtMediaNo->setText("124"); // as add mode proposes it
        w->txtMediaNo->setFocus();
        // The title was visited first, so focusing selects "124" and typing "42" replaces it.
        type(w->txtMediaNo, "42");
        // Leaving pads to 000042, which is already stored. The result is a box with no icon and
        // one beep.
        w->txtTitle->setFocus();
        QCOMPARE(w->txtMediaNo->text(), QString("000042"));
        QCOMPARE(fbt::lastBox().text, QString("Duplicate MediaNo Number!"));
        QCOMPARE(fbt::lastBox().icon, feedback::Icon::None);
        QCOMPARE(fbt::beeps(), 1);
        fbt::reset();
        // A quote in a pasted number is looked up like any other text.
        w->txtMediaNo->setFocus();
        // A number containing a quote yields the invalid-number box first and no beep.
        w->txtMediaNo->setText("4'2");
        w->txtTitle->setFocus();
        QVERIFY(!fbt::boxes().isEmpty());
        QCOMPARE(fbt::boxes().first().text, QString("Please enter a valid number."));
        QCOMPARE(fbt::beeps(), 0);
    }

    // ---- rating, description, combo boxes, window keys -------------------------

    void ratingTypesStarsAndHalfStars()
    {
        open();
        w->txtRating->setFocus();
        w->txtRating->clear();
        // The expected five characters are built from stars and the character 0xBD. That string
        // alone fixes how these keys map.
        QTest::keyClicks(w->txtRating, "3/ xyz");
        QCOMPARE(w->txtRating->text(), QString("*") + QChar(0xBD) + QChar(0xBD) + "**");
        // Backspace removes one character, and the typing marks the entry.
        QTest::keyClick(w->txtRating, Qt::Key_Backspace);
        QCOMPARE(w->txtRating->text().size(), 4);
        QVERIFY(w->RecordChanged);
    }

    void descriptionCountsDownAndStopsAtItsLimit()
    {
        open();
        w->txtDescription->setPlainText(QString());
        // The count label shows only while the description has focus.
        QVERIFY(w->lblDescriptionCount->isHidden());
        w->txtDescription->setFocus();
        QVERIFY(w->lblDescriptionCount->isVisible());
        // The limit is 275: three letters leave 272, and a 300-character insert is cut to 275,
        // leaving 0. Further typing is refused.
        QCOMPARE(w->lblDescriptionCount->text(), QString("275 characters"));
        QTest::keyClicks(w->txtDescription, "abc");
        QCOMPARE(w->lblDescriptionCount->text(), QString("272 characters"));
        w->txtDescription->insertPlainText(QString(300, 'x')); // a paste
        QCOMPARE(w->txtDescription->toPlainText().size(), 275);
        QCOMPARE(w->lblDescriptionCount->text(), QString("0 characters"));
        QTest::keyClicks(w->txtDescription, "y");
        QCOMPARE(w->txtDescription->toPlainText().size(), 275);
        w->txtTitle->setFocus();
        QVERIFY(w->lblDescriptionCount->isHidden());

        // A longer stored description is shown whole.
        fx->sql("UPDATE Main SET Description = ? WHERE MediaNo = '000002'", {QString(280, 'd')});
        // The typing above marked the entry, so Next asks; No drops the edit.
        fbt::answerNext(Answer::No);
        w->CmdNext->click();
        QCOMPARE(w->txtDescription->toPlainText().size(), 280);
        w->txtDescription->setFocus();
        QCOMPARE(w->lblDescriptionCount->text(), QString("-5 characters"));
    }

    void aShownDescriptionStartsAtItsTop()
    {
        QList<db::Film> films = kFilms;
        for (db::Film &f : films)
            f[db::Col::Description] = QString("%1 begins. ").arg(f[db::Col::Title]) + QString("More and more. ").repeated(17);
        open(films);
        // The first pass moves the focus to the title before Next. The second clicks Next while
        // the description still has the focus.
        for (int i = 0; i < 2; ++i) {
            // Scrolled down with the caret at the end, then moved on from it.
            w->txtDescription->setFocus();
            w->txtDescription->moveCursor(QTextCursor::End);
            QVERIFY(w->txtDescription->verticalScrollBar()->value() > 0);
            if (i == 0)
                w->txtTitle->setFocus(); // moved on from another field
            w->CmdNext->click();
            // Confirms the text now belongs to the newly shown entry.
            QVERIFY(w->txtDescription->toPlainText().startsWith(w->txtTitle->text() + " begins."));
            // The new entry is scrolled to its top, and focusing it puts the caret at 0 without
            // scrolling.
            QCOMPARE(w->txtDescription->verticalScrollBar()->value(), 0);
            w->txtDescription->setFocus();
            QCOMPARE(w->txtDescription->textCursor().position(), 0);
            QCOMPARE(w->txtDescription->verticalScrollBar()->value(), 0);
        }
    }

    void pageKeysInAComboGiveAnEmptyOneABlank()
    {
        open({film("000001", "Alien", "Horror"), film("000002", "Brazil", "")});
        w->CmbCategory->setFocus();
        // Kept to show that the blank below is edit text only and does not change the selected
        // list item.
        const int listIndex = w->CmbCategory->currentIndex();
        // PageDown from the combo moves to Brazil. Its empty category shows as a single space, and
        // the entry is marked.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        QCOMPARE(w->txtTitle->text(), QString("Brazil"));
        QCOMPARE(w->CmbCategory->currentText(), QString(" "));
        QCOMPARE(w->CmbCategory->currentIndex(), listIndex);
        QVERIFY(w->RecordChanged);

        // In add mode the page keys move nowhere.
        fbt::answerNext(Answer::No);
        w->CmdFirst->click();
        // In add mode PageDown stays on the current entry.
        w->session().entries().setInAddMode(true);
        w->txtTitle->setFocus();
        QTest::keyClick(w->txtTitle, Qt::Key_PageDown);
        QCOMPARE(w->txtTitle->text(), QString("Alien"));
        w->session().entries().setInAddMode(false);
        // Outside add mode, Esc only sets the cancel request and moves nowhere.
        QTest::keyClick(w->txtTitle, Qt::Key_Escape); // outside add mode Esc is only noted
        QVERIFY(w->session().progress().cancelRequested());
        QCOMPARE(w->txtTitle->text(), QString("Alien"));
    }

    void anOpenSuggestionListLeavesTheWindowItsKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("addMode");
        QTest::newRow("PageDown") << "PageDown" << false;
        QTest::newRow("PageUp") << "PageUp" << false;
        QTest::newRow("Enter presses Update") << "Enter" << false;
        QTest::newRow("Enter presses Insert") << "Enter" << true;
    }
    void anOpenSuggestionListLeavesTheWindowItsKeys()
    {
        QFETCH(QString, key);
        QFETCH(bool, addMode);
        open();
        showBrazil();
        if (addMode) {
            // In add mode a new entry titled "Zulu" is started.
            w->CmdAdd->click();
            w->txtTitle->setFocus();
            QTest::keyClicks(w->txtTitle, "Zulu");
        }
        w->CmbCategory->setFocus();
        // Selecting all first means the typing replaces the category.
        w->CmbCategory->lineEdit()->selectAll();
        QTest::keyClicks(w->CmbCategory->lineEdit(), "dra"); // "Drama" is suggested
        QWidget *suggestions = w->CmbCategory->completer()->popup();
        // The popup appears a little later, hence the QTRY.
        QTRY_VERIFY(suggestions->isVisible());
        // Answers Yes to the question a move raises.
        fbt::answerNext(Answer::Yes);
        // The key goes to the open popup. The popup closes and the key still reaches the window.
        QTest::keyClick(suggestions, key == "PageDown" ? Qt::Key_PageDown
                                     : key == "PageUp" ? Qt::Key_PageUp
                                                       : Qt::Key_Return);
        QVERIFY(!suggestions->isVisible());
        if (addMode) {
            // Enter inserts the new row with the category as typed ("dra", not "Drama"), and the
            // catalogue grows to four rows without a box.
            QCOMPARE(fx->scalar("SELECT Category FROM Main WHERE Title = 'Zulu'").toString(), QString("dra"));
            QCOMPARE(fx->scalar("SELECT COUNT(*) FROM Main").toInt(), 4);
            QVERIFY(fbt::boxes().isEmpty());
            return;
        }
        // Saved as typed, either by Update on Enter or by Yes to the move's question.
        QCOMPARE(stored(*fx, "Category", "000002"), QString("dra")); // as typed
        if (key == "Enter") {
            QCOMPARE(w->lblMsgBar1->text(), QString("Record Updated"));
            QVERIFY(fbt::boxes().isEmpty());
        } else {
            QCOMPARE(fbt::boxes().size(), 1); // asked, as every move asks
            QCOMPARE(w->txtTitle->text(), key == "PageDown" ? QString("Casablanca") : QString("Alien"));
        }
    }

    void aTypedListValueIsKeptAsTyped_data()
    {
        QTest::addColumn<bool>("closeSuggestionsFirst");
        QTest::newRow("left with the suggestions open") << false;
        QTest::newRow("left after closing them") << true;
    }
    void aTypedListValueIsKeptAsTyped()
    {
        QFETCH(bool, closeSuggestionsFirst);
        open();
        showBrazil();
        w->CmbCategory->setFocus();
        w->CmbCategory->lineEdit()->selectAll();
        QTest::keyClicks(w->CmbCategory->lineEdit(), "drama"); // the list holds "Drama"
        QWidget *suggestions = w->CmbCategory->completer()->popup();
        QTRY_VERIFY(suggestions->isVisible());
        // The first row leaves with Tab from the open popup. The second closes the popup with Esc
        // and then tabs.
        if (closeSuggestionsFirst) {
            QTest::keyClick(suggestions, Qt::Key_Escape);
            QVERIFY(!suggestions->isVisible());
            QTest::keyClick(w->CmbCategory->lineEdit(), Qt::Key_Tab);
        } else {
            QTest::keyClick(suggestions, Qt::Key_Tab);
        }
        QVERIFY(!w->CmbCategory->hasFocus());
        // Either way the lower-case text stays and is not replaced by the list's "Drama".
        QCOMPARE(w->CmbCategory->currentText(), QString("drama"));
        w->CmdUpdate->click();
        QCOMPARE(stored(*fx, "Category", "000002"), QString("drama"));
    }

    void f1OpensTheMainTopicEverywhere()
    {
        open();
        QList<int> contexts;
        // showHelp() yields a replaceable handler. This one checks the help file name and records
        // each context asked for.
        showHelp() = [&](QWidget *, const QString &file, int context) {
            QVERIFY(file.endsWith("TheReelquist.hlp"));
            contexts << context;
        };
        w->txtTitle->setFocus();
        // F1 outside add mode, F1 in add mode and the Help menu are the three requests.
        QTest::keyClick(w->txtTitle, Qt::Key_F1);
        w->session().entries().setInAddMode(true);
        QTest::keyClick(w->txtTitle, Qt::Key_F1);
        w->session().entries().setInAddMode(false);
        w->mnuHelpHelp->trigger();
        // Lets any work queued by the menu action run before the count is checked.
        QCoreApplication::processEvents();
        // All three ask for the same context.
        QCOMPARE(contexts, QList<int>({10, 10, 10}));
        // Help on help does not go through the handler, so the count stays at three.
        DisplayHelpOnHelp(w, 9998);
        QCOMPARE(contexts.size(), 3);
    }
};

// Generates main(), which runs every private slot. The moc include is needed because the Q_OBJECT
// class is defined in this .cpp file.
QTEST_MAIN(TstFrmMainEditing)
#include "tst_frmmain_editing.moc"
