// The cover in the main window: given by drop, paste or file, it is an edit
// of the entry that Update, Insert and "Save Changes?" treat as the fields;
// Esc in add mode drops it; a damaged picture changes nothing; the keyboard
// reaches it and its menu.
#include "support/Films.h"
#include "support/TestSupport.h"

#include "db/Covers.h"
#include "session/CatalogueSession.h"
#include "ui/main/CoverBox.h"
#include "ui/main/FrmMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QtTest>

using namespace testsupport;
using feedback::Answer;
namespace fbt = feedback::testing;

namespace {

// A picture file of one colour with a band across it.
QString pictureFile(const QString &dir, const QString &name, const QColor &colour, QSize size = {200, 300})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    // The yellow band fills the middle third: rows 100 to 199 of the default 300. A pixel near the
    // top, such as (10, 10), therefore keeps the fill colour that the tests compare.
    QPainter(&image).fillRect(0, size.height() / 3, size.width(), size.height() / 3, Qt::yellow);
    const QString path = dir + '/' + name;
    // QImage picks the format from the suffix, so red.png is written as PNG and blue.jpg as JPEG.
    image.save(path);
    return path;
}

// Reads the whole file as raw bytes, so a stored cover can be compared with exactly what was
// given.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Sends a drag-enter and then a drop to the centre of the target, as a real drag would. The enter
// event must be accepted, or no drop would follow. The helper owns the mime data and deletes it
// after the drop, so callers must not use it again.
void drop(QWidget *target, QMimeData *data)
{
    const QPointF at = QRectF(target->rect()).center();
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent dropped(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    delete data;
}

} // namespace

// Each test opens a fresh three-film catalogue through open(). cleanup() clears the clipboard and
// destroys the fixture, so no cover, pasted picture or window carries over into the next test.
class TstFrmMainCovers : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> fx;
    // Set by open() from the fixture, and set back to null in cleanup() once the fixture is gone.
    FrmMain *w = nullptr;
    // Paths of the two pictures written by open(). Red is a PNG and blue is a JPEG, so a stored
    // cover can be told apart both by its bytes and by its colour.
    QString red, blue;

    // Lays the three classics and writes both pictures into the fixture's directory. It then
    // resets the recorded feedback, so later checks on boxes see only what the test causes. Every
    // test relies on Alien being the first entry shown.
    void open()
    {
        fx = openCatalogue(films::threeClassics());
        w = fx->main();
        red = pictureFile(fx->dir(), "red.png", Qt::red);
        blue = pictureFile(fx->dir(), "blue.jpg", Qt::blue);
        fbt::reset();
        QCOMPARE(w->txtTitle->text(), QString("Alien"));
    }
    // Looks the film up in Main by title and returns the bytes of its row in Covers.
    QByteArray storedCover(const QString &title)
    {
        return fx->scalar("SELECT Image FROM Covers WHERE FilmId = (SELECT FilmId FROM Main WHERE Title = ?)", {title})
            .toByteArray();
    }
    // Counts covers across all films, so a cover stored for the wrong entry still shows up.
    qint64 covers() { return fx->scalar("SELECT count(*) FROM Covers").toLongLong(); }

private slots:
    void cleanup()
    {
        // Cleared first, because a picture left on the clipboard would be there for the next
        // test's Ctrl+V.
        QApplication::clipboard()->clear();
        fx.reset();
        w = nullptr;
    }

    // Six ways in: two by dropping, three by Ctrl+V from the clipboard and one through the menu
    // item that asks for a file.
    void aCoverGivenAnyWayIsAnEditSavedWithTheEntry_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("a file dropped") << "drop file";
        QTest::newRow("a picture dragged from a web browser") << "drop bytes";
        QTest::newRow("a picture pasted") << "paste picture";
        QTest::newRow("a file's path pasted") << "paste path";
        QTest::newRow("a file copied in a file manager, pasted") << "paste file";
        QTest::newRow("Set Cover from File...") << "menu";
    }
    void aCoverGivenAnyWayIsAnEditSavedWithTheEntry()
    {
        QFETCH(QString, way);
        open();
        // Made for every way. drop() deletes it, the clipboard takes ownership when it is set
        // there, and the menu way deletes it unused.
        auto *data = new QMimeData;
        if (way == "drop file") {
            data->setUrls({QUrl::fromLocalFile(red)});
            drop(w->imgCover, data);
        } else if (way == "drop bytes") {
            data->setData("image/png", bytesOf(red));
            // Bytes with a web address beside them, as a browser drags a picture. The stored cover
            // must be the bytes, since a web address alone cannot be used.
            data->setUrls({QUrl("https://example.org/poster.png")});
            drop(w->imgCover, data);
        } else {
            // A pasted picture arrives as decoded pixels rather than file bytes, which is why that
            // way is checked by size after Update.
            if (way == "paste picture")
                data->setImageData(QImage(red));
            else if (way == "paste path")
                data->setText(red);
            else if (way == "paste file")
                data->setUrls({QUrl::fromLocalFile(red)});
            else
                delete data;
            if (way == "menu") {
                // Answers the next file dialog with red's path, so the menu item goes on without a
                // real dialog.
                fbt::chooseFileNext(red);
                w->imgCover->actSetFromFile->trigger();
            } else {
                QApplication::clipboard()->setMimeData(data);
                // The click gives the cover keyboard focus, which Ctrl+V needs in order to reach
                // it.
                QTest::mouseClick(w->imgCover, Qt::LeftButton);
                QVERIFY(w->imgCover->hasFocus());
                QTest::keyClick(w->imgCover, Qt::Key_V, Qt::ControlModifier);
            }
        }
        // No box may appear for any way. On failure the last box's text is printed.
        QVERIFY2(fbt::boxes().isEmpty(), qPrintable(fbt::boxes().isEmpty() ? QString() : fbt::lastBox().text));
        QVERIFY(w->imgCover->hasCover());
        QVERIFY(!w->imgCover->image().isNull());
        QVERIFY(w->RecordChanged);
        // Once the cover counts as an edit, Enter goes to Update instead of Add.
        QCOMPARE(w->defaultButton(), w->CmdUpdate);
        QCOMPARE(covers(), 0); // nothing is stored before Update

        w->CmdUpdate_Click();
        QCOMPARE(w->lblMsgBar1->text(), QString("Record Updated"));
        QVERIFY(!w->RecordChanged);
        QCOMPARE(covers(), 1);
        const QByteArray stored = storedCover("Alien");
        // The picture way stores re-encoded pixels, so only its decoded 200 by 300 size can match.
        if (way.startsWith("paste picture"))
            QCOMPARE(db::covers::decode(stored).size(), QSize(200, 300));
        else
            QCOMPARE(stored, bytesOf(red)); // small: kept as given
        // Only the film shown has it, and it comes back with the film.
        w->CmdNext_Click();
        // Brazil comes next in title order and has no cover, which shows the cover went only to
        // Alien.
        QCOMPARE(w->txtTitle->text(), QString("Brazil"));
        QVERIFY(!w->imgCover->hasCover());
        w->CmdFirst_Click();
        QVERIFY(w->imgCover->hasCover());
        // (10, 10) lies above the yellow band, so red here means the stored picture itself came
        // back.
        QCOMPARE(w->imgCover->image().pixelColor(10, 10), QColor(Qt::red));
    }

    // Gives a stored red cover and then an unsaved blue one, and answers the Save Changes prompt
    // that moving away raises.
    void saveChangesAsksAboutTheCoverAndNoPutsTheStoredOneBack()
    {
        open();
        QVERIFY(w->imgCover->takeFile(red));
        w->CmdUpdate_Click();
        QVERIFY(w->imgCover->takeFile(blue));
        // Queued before Next, so the prompt raised by moving away takes No.
        fbt::answerNext(Answer::No);
        w->CmdNext_Click();
        QCOMPARE(fbt::boxes().size(), 1);
        QCOMPARE(fbt::lastBox().text, QString("Changes have been made to record\r\nSave Changes?"));
        QCOMPARE(storedCover("Alien"), bytesOf(red));
        w->CmdFirst_Click();
        QCOMPARE(w->imgCover->image().pixelColor(10, 10), QColor(Qt::red));

        // Yes stores it; Remove Cover is an edit as well.
        QVERIFY(w->imgCover->takeFile(blue));
        fbt::answerNext(Answer::Yes);
        w->CmdNext_Click();
        QCOMPARE(storedCover("Alien"), bytesOf(blue));
        w->CmdFirst_Click();
        // Removing is an edit like any other: the stored row goes only at Update, which leaves no
        // covers at all.
        w->imgCover->actRemove->trigger();
        QVERIFY(!w->imgCover->hasCover());
        QVERIFY(w->RecordChanged);
        w->CmdUpdate_Click();
        QCOMPARE(covers(), 0);
    }

    // In add mode a cover given is held for the new entry and stored only when Add is clicked
    // again.
    void addModeInsertsTheCoverWithTheNewEntryAndEscDropsIt()
    {
        open();
        QVERIFY(w->imgCover->takeFile(red));
        w->CmdUpdate_Click(); // Alien has a cover
        w->CmdAdd_Click();
        QVERIFY(!w->imgCover->hasCover()); // a new entry starts without one
        QVERIFY(w->imgCover->takeFile(blue));
        // A cover given in add mode does not set RecordChanged.
        QVERIFY(!w->RecordChanged);
        w->txtTitle->setText("Zulu");
        // The second Add click inserts Zulu together with blue as its cover.
        w->CmdAdd_Click();
        QCOMPARE(storedCover("Zulu"), bytesOf(blue));
        QVERIFY(!w->imgCover->hasCover()); // the next new entry starts without one
        // Given and then left by Esc: stored nowhere.
        QVERIFY(w->imgCover->takeFile(red));
        w->txtTitle->setText("Dropped");
        // Esc from whichever field has focus leaves add mode. The caption goes back to &Add, only
        // Alien's and Zulu's two covers remain, and Alien is shown again with its red cover.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(w->CmdAdd->text(), QString("&Add"));
        QCOMPARE(covers(), 2);
        QCOMPARE(w->txtTitle->text(), QString("Alien"));
        QCOMPARE(w->imgCover->image().pixelColor(10, 10), QColor(Qt::red));
    }

    // Four inputs that cannot become a cover, each with words its message must contain.
    void aPictureThatCannotBeUsedChangesNothing_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("says");
        QTest::newRow("a text file") << "text" << "cannot be used as a cover";
        QTest::newRow("a damaged picture") << "damaged" << "damaged";
        QTest::newRow("a picture on the web") << "web" << "Save it to a file first";
        QTest::newRow("a clipboard without a picture") << "empty" << "no picture";
    }
    void aPictureThatCannotBeUsedChangesNothing()
    {
        QFETCH(QString, what);
        QFETCH(QString, says);
        open();
        // A red cover is stored first, so the checks at the end can show that nothing replaced it.
        // The reset drops anything recorded during this setup.
        QVERIFY(w->imgCover->takeFile(red));
        w->CmdUpdate_Click();
        fbt::reset();
        // The file has no suffix. It holds either the first 300 bytes of the JPEG or a line of
        // plain text.
        const QString path = fx->dir() + "/given";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(what == "damaged" ? bytesOf(blue).left(300) : QByteArray("Casablanca, 1942\n"));
        f.close();
        auto *data = new QMimeData;
        if (what == "web")
            data->setUrls({QUrl("https://example.org/poster.jpg")});
        else if (what == "empty")
            data->setText("Casablanca");
        else
            data->setUrls({QUrl::fromLocalFile(path)});
        // Every case is refused with exactly one exclamation box. RecordChanged stays off, and
        // both the shown and the stored cover stay red.
        QVERIFY(!w->imgCover->takeMimeData(data));
        delete data;
        QCOMPARE(fbt::boxes().size(), 1);
        QVERIFY2(fbt::lastBox().text.contains(says), qPrintable(fbt::lastBox().text));
        QCOMPARE(fbt::lastBox().icon, feedback::Icon::Exclamation);
        QVERIFY(!w->RecordChanged);
        QCOMPARE(w->imgCover->image().pixelColor(10, 10), QColor(Qt::red));
        QCOMPARE(storedCover("Alien"), bytesOf(red));
    }

    void aDamagedStoredCoverShowsAPlainPlaceholder()
    {
        open();
        // Only the first 100 bytes of the PNG are stored for Brazil. The entry then has a cover
        // whose image is null, and showing it raises no box.
        fx->sql("INSERT INTO Covers (FilmId, Format, Image) SELECT FilmId, 'png', ? FROM Main WHERE Title = 'Brazil'",
                {bytesOf(red).left(100)});
        w->CmdNext_Click();
        QCOMPARE(w->txtTitle->text(), QString("Brazil"));
        QVERIFY(w->imgCover->hasCover());
        QVERIFY(w->imgCover->image().isNull());
        QVERIFY(fbt::boxes().isEmpty());
        // It can still be saved elsewhere or replaced.
        QVERIFY(w->imgCover->actSaveAs->isEnabled());
        QVERIFY(w->imgCover->takeFile(blue));
        w->CmdUpdate_Click();
        QCOMPARE(storedCover("Brazil"), bytesOf(blue));
    }

    // Checks the cover's accessible name, its place in the tab chain, both context-menu keys, the
    // menu's items, and Save As on a given file.
    void theKeyboardReachesTheCoverAndItsMenu()
    {
        open();
        QCOMPARE(w->imgCover->accessibleName(), QString("Cover"));
        // Tab reaches it after the buttons, and then goes round to the first field.
        w->txtMediaNo->setFocus();
        // Shift+Tab from the first field lands on the cover, so the cover is last in the tab
        // chain.
        QTest::keyClick(w->txtMediaNo, Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_COMPARE(QApplication::focusWidget(), w->imgCover);
        w->imgCover->setFocus();
        // Shift+F10 and the Menu key must each open the same context menu.
        for (const auto &key : {std::pair{Qt::Key_F10, Qt::ShiftModifier}, std::pair{Qt::Key_Menu, Qt::NoModifier}}) {
            QTest::keyClick(w->imgCover, key.first, key.second);
            QTRY_VERIFY(w->imgCover->contextMenu()->isVisible());
            QStringList items;
            for (QAction *a : w->imgCover->contextMenu()->actions())
                if (!a->isSeparator())
                    items << a->text();
            // Separators are left out, so only the four items and their order are compared.
            QCOMPARE(items, (QStringList{"Set Cover from File...", "Paste Cover", "Save Cover As...", "Remove Cover"}));
            QVERIFY(!w->imgCover->actSaveAs->isEnabled()); // no cover yet
            w->imgCover->contextMenu()->hide();
        }
        // Saved as the file it was given.
        QVERIFY(w->imgCover->takeFile(blue));
        const QString copy = fx->dir() + "/Alien.jpg";
        fbt::chooseFileNext(copy);
        // Save As writes the bytes the cover was given, so the copy matches blue.jpg byte for
        // byte.
        w->imgCover->actSaveAs->trigger();
        QCOMPARE(bytesOf(copy), bytesOf(blue));
    }

    void theCoverGrowsWithTheWindow()
    {
        open();
        QVERIFY(w->imgCover->takeFile(red));
        const QSize before = w->imgCover->size();
        // With a cover shown, the box is at least 80 by 120.
        QVERIFY(before.width() >= 80 && before.height() >= 120);
        // To the right of the fields.
        QVERIFY(w->imgCover->geometry().left() > w->txtTitle->geometry().right());
        w->resize(w->size() + QSize(300, 200));
        // Waits, because the layout catches up with a resize only after its events are processed.
        QTRY_VERIFY(w->imgCover->width() > before.width());
        QVERIFY(w->imgCover->height() > before.height());
    }
};

QTEST_MAIN(TstFrmMainCovers)
#include "tst_frmmain_covers.moc"
