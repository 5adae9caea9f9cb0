// Covers in the catalogue file: how a picture is taken in (kept as given when
// small, scaled once when large, a thumbnail beside it), pictures that are
// damaged or lie about their size, and covers going with their films through
// Delete, Delete All Records and Repair/Compact.
#include "db/CatalogueSchema.h"
#include "db/Connection.h"
#include "db/Covers.h"
#include "db/CsvTransfer.h"
#include "db/Maintenance.h"
#include "db/Recordset.h"
#include "db/Statements.h"
#include "support/Films.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace testsupport;
namespace covers = db::covers;

namespace {

// Saves the image in the named format into memory; the bytes are empty if Qt cannot write that
// format.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    image.save(&b, format);
    return bytes;
}

// Many colours, as a photograph has.
QImage photo(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    // A fixed seed gives the same pixels on every run, so sizes and results repeat; the random
    // blue channel keeps the picture from compressing well.
    QRandomGenerator rng(7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 255) / w, (y * 255) / h, int(rng.bounded(256))));
    return image;
}

// A camera's photograph of a printed sleeve: broad colour washes, a title
// and a few shapes, then the sensor's noise over every pixel.
QImage cameraPhoto(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb(40 + 150 * x / w + int(30 * std::sin(y * 0.004)), 60 + 120 * y / h,
                           180 - 100 * (x + y) / (w + h));
    }
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(230, 200, 90));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRect(w / 5, h / 3, w / 2, w / 2));
        p.fillRect(QRect(w / 10, h / 12, w * 8 / 10, h / 10), QColor(20, 20, 30));
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setPixelSize(h / 14);
        p.setFont(f);
        p.drawText(QRect(w / 10, h / 12, w * 8 / 10, h / 10), Qt::AlignCenter, QStringLiteral("CASABLANCA"));
    }
    // bounded(49) gives 0 to 48, so each channel moves by -24 to +24 and is clamped to 0..255;
    // this noise is what makes a large photograph costly to store.
    QRandomGenerator rng(29);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const auto noisy = [&](int v) { return std::clamp(v + int(rng.bounded(49)) - 24, 0, 255); };
            line[x] = qRgb(noisy(qRed(line[x])), noisy(qGreen(line[x])), noisy(qBlue(line[x])));
        }
    }
    return image;
}

// Two colours, as a drawing or a logo has.
QImage drawing(int w, int h, bool transparent = false)
{
    QImage image(w, h, transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(transparent ? Qt::transparent : Qt::white);
    // A quarter inset square on a plain ground: two colours, so the picture compresses well and is
    // taken as a drawing, not a photograph.
    QPainter p(&image);
    p.fillRect(QRect(w / 4, h / 4, w / 2, h / 2), Qt::darkBlue);
    return image;
}

// QImageReader reads only the header for size, so a picture whose pixels are damaged still reports
// its claimed size; an unreadable one gives an invalid QSize.
QSize sizeOf(const QByteArray &bytes)
{
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    return QImageReader(&b).size();
}

// Gives the format QImageReader detects from the bytes themselves, in lowercase such as "png" or
// "jpeg", so it checks what was stored and not the format field.
QByteArray formatOf(const QByteArray &bytes)
{
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    return QImageReader(&b).format();
}

// The bitwise CRC-32 PNG uses for its chunks; 0u - (crc & 1u) is all ones when the low bit is set
// and zero otherwise, so the polynomial is applied without a branch.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Most significant byte first, as PNG lengths and sizes are written.
QByteArray bigEndian(quint32 v)
{
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

// A PNG whose header says it is width by height pixels, with no picture after it.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    // The header chunk's 13 data bytes are width, height and five further header bytes; its CRC
    // covers the chunk type and data but not the length.
    const QByteArray ihdr = QByteArray("IHDR") + bigEndian(width) + bigEndian(height) + QByteArray("\x08\x02\x00\x00\x00", 5);
    // Signature, length, chunk and CRC, then 64 zero bytes where picture data would be, so only
    // the header can be believed.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + bigEndian(13) + ihdr + bigEndian(crc32(ihdr))
           + QByteArray(64, '\0');
}

// The same with a first block of picture data and an end, so that its size
// can be read: the picture behind it is never decoded.
QByteArray pngStartingLike(quint32 width, quint32 height)
{
    // chopped(64) drops the zero padding to leave the signature and header chunk only.
    const QByteArray claimed = pngClaiming(width, height).chopped(64);
    // qCompress puts a four-byte length before the zlib stream; mid(4) leaves the stream, which is
    // what an IDAT chunk holds.
    const QByteArray idat = QByteArray("IDAT") + qCompress(QByteArray(64, '\0')).mid(4);
    // The IDAT length excludes its four-byte type; a zero-length IEND chunk then closes the file
    // so a reader can take it as whole.
    return claimed + bigEndian(quint32(idat.size() - 4)) + idat + bigEndian(crc32(idat)) + bigEndian(0)
           + QByteArray("IEND") + bigEndian(crc32("IEND"));
}

// A JPEG whose frame header says it is width by height pixels, cut short
// after the start of its picture data.
QByteArray jpegClaiming(QByteArray jpeg, quint16 width, quint16 height)
{
    // Finds the baseline frame marker; after two marker bytes, two length bytes and one precision
    // byte come height and then width, each big-endian, which is why offsets 5 to 8 are
    // overwritten.
    const qsizetype frame = jpeg.indexOf(QByteArrayView("\xFF\xC0", 2));
    jpeg[frame + 5] = char(height >> 8);
    jpeg[frame + 6] = char(height);
    jpeg[frame + 7] = char(width >> 8);
    jpeg[frame + 8] = char(width);
    // Keeps 400 bytes after the start-of-scan marker, so the claimed frame is far larger than the
    // data that follows.
    return jpeg.left(jpeg.indexOf(QByteArrayView("\xFF\xDA", 2)) + 400);
}

} // namespace

// Drives the cover functions on bytes alone and on real catalogue files, checking what is stored,
// what is refused and with what reason, and that covers follow their films through deletion,
// repair, export and import.
class TstCovers : public QObject {
    Q_OBJECT

private slots:
    // 10,000 covers stay around a gigabyte: a large photograph is stored at
    // about 100 KB, a small picture as given.
    void aCoverIsSmallWhateverItWasGiven_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("asGiven");
        // 2000 by 3000 is the camera photograph; its 2:3 ratio matches 600 by 900, so the scaled
        // sleeve is exactly 600 by 900.
        const QImage camera = cameraPhoto(2000, 3000);
        const auto jpeg = [](const QImage &image, int quality) {
            QByteArray bytes;
            QBuffer b(&bytes);
            b.open(QIODevice::WriteOnly);
            image.save(&b, "JPEG", quality);
            return bytes;
        };
        const QImage sleeve = camera.scaled(600, 900, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QTest::newRow("a camera's photograph, PNG") << encoded(camera, "PNG") << false;
        QTest::newRow("a camera's photograph, JPEG") << jpeg(camera, 92) << false;
        // The same sleeve at quality 100 and at 85: the first is expected above kKeptAsGivenBytes
        // and so rescaled, the second under it and kept byte for byte.
        QTest::newRow("a small sharp JPEG") << jpeg(sleeve, 100) << false;
        QTest::newRow("a small JPEG") << jpeg(sleeve, 85) << true;
    }
    void aCoverIsSmallWhateverItWasGiven()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, asGiven);
        const covers::Prepared p = covers::fromBytes(bytes);
        QVERIFY2(p.cover, qPrintable(p.error));
        // Logs both sizes so the storage cost shows in the test output.
        qInfo("%lld bytes given, %lld stored", qlonglong(bytes.size()), qlonglong(p.cover->image.size()));
        QCOMPARE(p.cover->format, QStringLiteral("jpeg"));
        // Whatever was given, the stored picture's long side is within kLongSide.
        QVERIFY(std::max(sizeOf(p.cover->image).width(), sizeOf(p.cover->image).height()) <= covers::kLongSide);
        if (asGiven) {
            QVERIFY(bytes.size() <= covers::kKeptAsGivenBytes);
            // Kept as given means byte-identical to the input, and only input no larger than
            // kKeptAsGivenBytes gets this.
            QVERIFY(p.cover->image == bytes);
        } else {
            QVERIFY(bytes.size() > covers::kKeptAsGivenBytes);
            QVERIFY2(p.cover->image.size() <= covers::kPhotoBytes, qPrintable(QString::number(p.cover->image.size())));
        }
    }

    void aPictureIsKeptAsGivenOrScaledOnceWithAThumbnail_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("asGiven");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QSize>("size");
        // Photographs end up as JPEG and drawings as PNG; a BMP is always converted even when
        // small. The 1500 by 2250 photograph scales to a long side of 1000, and 1500 × 1000 / 2250
        // = 666.7 is truncated to 666.
        QTest::newRow("a small JPEG") << encoded(photo(300, 450), "JPEG") << true << "jpeg" << QSize(300, 450);
        QTest::newRow("a small PNG") << encoded(drawing(200, 300), "PNG") << true << "png" << QSize(200, 300);
        QTest::newRow("a small BMP, stored as PNG") << encoded(drawing(200, 300), "BMP") << false << "png"
                                                    << QSize(200, 300);
        QTest::newRow("a large photograph") << encoded(photo(1500, 2250), "PNG") << false << "jpeg"
                                            << QSize(666, 1000);
        QTest::newRow("a large drawing") << encoded(drawing(3000, 1500), "PNG") << false << "png" << QSize(1000, 500);
        QTest::newRow("a large picture with transparency") << encoded(drawing(1200, 1200, true), "PNG") << false
                                                           << "png" << QSize(1000, 1000);
        // 1000 by 1000 needs no scaling, but the noisy PNG is too many bytes, so it is stored
        // again as JPEG at the same size.
        QTest::newRow("a small picture in a large file") << encoded(photo(1000, 1000), "PNG") << false << "jpeg"
                                                         << QSize(1000, 1000);
    }
    void aPictureIsKeptAsGivenOrScaledOnceWithAThumbnail()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, asGiven);
        QFETCH(QString, format);
        QFETCH(QSize, size);
        const covers::Prepared p = covers::fromBytes(bytes);
        QVERIFY2(p.cover, qPrintable(p.error));
        // The stored bytes equal the input exactly when the row says kept as given.
        QCOMPARE(p.cover->image == bytes, asGiven);
        QCOMPARE(p.cover->format, format);
        // The format field must agree with what the stored bytes really are.
        QCOMPARE(QString::fromLatin1(formatOf(p.cover->image)), format);
        QCOMPARE(sizeOf(p.cover->image), size);
        const QSize thumb = sizeOf(p.cover->thumbnail);
        QVERIFY(thumb.isValid());
        // The thumbnail, made beside every stored picture, fits kThumbnailBox in both directions.
        QVERIFY(thumb.width() <= covers::kThumbnailBox.width() && thumb.height() <= covers::kThumbnailBox.height());
        // Storing never grows a file beyond the larger of its own size and kKeptAsGivenBytes.
        QVERIFY(p.cover->image.size() <= std::max<qsizetype>(bytes.size(), covers::kKeptAsGivenBytes));
    }

    void aDamagedOrLyingPictureIsRefusedWithAPlainReason_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QByteArray png = encoded(drawing(200, 300), "PNG");
        QTest::newRow("empty") << QByteArray() << "empty";
        QTest::newRow("text") << QByteArray("Casablanca, 1942\n") << "not a picture";
        QTest::newRow("a PNG cut short") << png.left(png.size() / 2) << "damaged";
        // The first 60 bytes keep the signature and header, so only the picture data is ruined.
        QTest::newRow("a PNG with its pixels overwritten") << png.left(60) + QByteArray(png.size() - 60, 'x')
                                                          << "damaged";
        // An empty reason matches any message: these rows require only that the picture is refused
        // with some reason.
        QTest::newRow("a PNG claiming 100000 by 100000 pixels") << pngClaiming(100000, 100000) << "";
        QTest::newRow("a PNG claiming 20000 by 20000 pixels") << pngClaiming(20000, 20000) << "";
        // Refused before a pixel is decoded: more pixels than a cover could want.
        QTest::newRow("a PNG of 9000 by 9000 pixels") << pngStartingLike(9000, 9000) << "too large";
        const QByteArray jpeg = encoded(photo(300, 450), "JPEG");
        // 30000 × 300 is only 9,000,000 pixels, and the expected reason for it is damage, not
        // size.
        QTest::newRow("a JPEG claiming 30000 by 30000 pixels, cut short")
            << jpegClaiming(jpeg, 30000, 30000) << "too large";
        // The decoder would fill what is missing with grey and say nothing.
        QTest::newRow("a JPEG claiming 30000 by 300 pixels, cut short")
            << jpegClaiming(jpeg, 30000, 300) << "damaged or incomplete";
        QTest::newRow("a JPEG cut short") << jpeg.left(jpeg.size() * 2 / 3) << "damaged or incomplete";
    }
    void aDamagedOrLyingPictureIsRefusedWithAPlainReason()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const covers::Prepared p = covers::fromBytes(bytes);
        QVERIFY(!p.cover);
        // A refusal must come with a reason for the user.
        QVERIFY(!p.error.isEmpty());
        QVERIFY2(p.error.contains(reason), qPrintable(p.error));
        QString error;
        // decode on the same bytes must also fail and set its error, so neither path accepts what
        // the other refuses.
        QVERIFY(covers::decode(bytes, {}, &error).isNull());
        QVERIFY(!error.isEmpty());
    }

    void aStoredPictureTooLargeToReadIsReadAsDamaged()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("Cinefile.mdb");
        db::createCatalogue(file, films::threeClassics());
        db::Connection c;
        c.open(file);
        // Both blobs are one byte over kLargestInput; zeroblob makes them without building the
        // bytes in memory. FilmId 1 is a film of the three classics.
        c.execute("INSERT INTO Covers (FilmId, Format, Image, Thumbnail) VALUES (1, 'png', zeroblob(?), zeroblob(?))",
                  {covers::kLargestInput + 1, covers::kLargestInput + 1});
        const std::optional<covers::Cover> big = covers::read(c, 1);
        // The cover row is still found, but its oversized picture and thumbnail come back empty.
        QVERIFY(big);
        QVERIFY(big->image.isEmpty());
        QVERIFY(covers::readThumbnail(c, 1).isEmpty());
        QString error;
        // The empty picture then fails to decode with a reason, as damage would.
        QVERIFY(covers::decode(big->image, {}, &error).isNull());
        QVERIFY(!error.isEmpty());
    }

    void coversGoWithTheirFilmsThroughDeleteDeleteAllAndRepair()
    {
        QTemporaryDir dir;
        const db::maintenance::Paths paths = db::maintenance::Paths::in(dir.path() + '/');
        db::createCatalogue(paths.mdb, films::threeClassics());
        // One prepared cover is reused for all three films so stored bytes can be compared with
        // it.
        const covers::Cover cover = *covers::fromBytes(encoded(photo(120, 180), "JPEG")).cover;
        const auto coverIds = [&] {
            QList<qint64> ids;
            for (const QVariantList &r : rowsOf(paths.mdb, "SELECT FilmId FROM Covers ORDER BY FilmId"))
                ids << r[0].toLongLong();
            return ids;
        };
        {
            db::Connection c;
            c.open(paths.mdb);
            for (qint64 id : {1, 2, 3})
                covers::write(c, id, cover);
            QCOMPARE(covers::read(c, 2)->image, cover.image);
            QCOMPARE(covers::readThumbnail(c, 2), cover.thumbnail);
            // A film deleted: its cover goes with it, in the same statement's transaction.
            db::Recordset rs;
            // The dependents make the recordset delete the rows that hang on a film along with it,
            // for one film and for all films.
            rs.dependents = {db::sql::kWithAFilm, db::sql::kWithEveryFilm};
            rs.open(c, QLatin1String(db::viewForField("Title")->sql), db::CursorType::Keyset, db::LockType::Optimistic);
            rs.moveFirst();
            // The first key is the film at the top of the Title order, the one deleteCurrent
            // removes.
            const qint64 first = rs.keys().value(0);
            rs.deleteCurrent();
            QVERIFY(!covers::read(c, first));
            QCOMPARE(coverIds().size(), 2);
        }
        // A film deleted by a program that knows no covers leaves its cover; Repair/Compact removes it.
        const qint64 orphan = coverIds().first();
        {
            db::Connection c;
            c.open(paths.mdb);
            // Deleting straight from Main bypasses the recordset, so the cover row is left behind.
            c.execute("DELETE FROM Main WHERE FilmId = ?", {orphan});
        }
        const auto repair = [&] { repairCompact(paths); };
        const qint64 kept = coverIds().last();
        repair();
        QCOMPARE(coverIds(), QList<qint64>{kept});
        // The surviving cover's bytes come through repair unchanged.
        QCOMPARE(rowsOf(paths.mdb, "SELECT Image FROM Covers").value(0).value(0).toByteArray(), cover.image);
        // Delete All Records: every cover goes with every film.
        {
            db::Connection c;
            c.open(paths.mdb);
            db::Recordset all;
            all.dependents = {db::sql::kWithAFilm, db::sql::kWithEveryFilm};
            // Batch-optimistic locking holds each delete until updateBatch, so the whole set is
            // written at once.
            all.open(c, db::sql::kAllEntries, db::CursorType::Keyset, db::LockType::BatchOptimistic);
            all.moveFirst();
            while (!all.eof()) {
                all.deleteCurrent();
                all.moveNext();
            }
            all.updateBatch();
        }
        QVERIFY(coverIds().isEmpty());
    }

    void aCsvRoundTripKeepsTheCoversInAFolderBesideIt()
    {
        QTemporaryDir dir;
        const Exported e = exportWithCovers(dir);
        const QString folder = dir.filePath("films covers");
        // The covers folder is the CSV's base name plus " covers", beside it.
        QCOMPARE(covers::folderBeside(e.csv), folder);
        // Files are named by MediaNo with an extension from the stored format.
        QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{"000002.png", "000003.jpg"}));
        // A picture that cannot be used, and one of a film the file does not hold, are left out.
        QFile bad(folder + "/000001.jpg");
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a picture");
        bad.close();
        // A copy under a MediaNo the CSV does not hold.
        QVERIFY(QFile::copy(folder + "/000002.png", folder + "/999999.png"));

        const QString to = dir.filePath("to.mdb");
        // The target already holds film 000009, which gets its own cover at FilmId 1 before the
        // import.
        db::createCatalogue(to, {film("000009", "Already here")});
        db::Connection c;
        c.open(to);
        covers::write(c, 1, e.png);
        const db::csv::ImportPlan plan = db::csv::planImport(e.csv);
        QCOMPARE(plan.coversFolder, folder);
        // A trial stores nothing, covers included.
        QCOMPARE(db::csv::importFile(c, plan, {}, true).imported, 3);
        QCOMPARE(rowsOf(c, "SELECT COUNT(*) FROM Covers").value(0).value(0).toInt(), 1);
        const db::csv::ImportSummary s = db::csv::importFile(c, plan);
        QCOMPARE(s.imported, 3);
        QCOMPARE(s.coversTaken, 2);
        // Only the unusable 000001.jpg counts as refused; the 999999 picture counts neither as
        // taken nor refused.
        QCOMPARE(s.coversRefused, 1);
        const auto coverOf = [&](const char *mediaNo) {
            // Joins on FilmId so covers are found by MediaNo whatever ids the import gave the
            // films.
            return rowsOf(c, QStringLiteral("SELECT Image FROM Covers JOIN Main USING (FilmId) WHERE MediaNo = '%1'")
                                 .arg(mediaNo))
                .value(0)
                .value(0)
                .toByteArray();
        };
        QCOMPARE(coverOf("000003"), e.jpeg.image);
        QCOMPARE(coverOf("000002"), e.png.image);
        QVERIFY(coverOf("000001").isEmpty());
        QCOMPARE(coverOf("000009"), e.png.image); // the film that was there keeps its own
    }

    // Films and their covers are one import: a cover that cannot be written
    // (the disc full) leaves neither the films nor the covers before it.
    void aCoverThatCannotBeWrittenLeavesNeitherFilmsNorCovers()
    {
        QTemporaryDir dir;
        const Exported e = exportWithCovers(dir);
        const QString to = dir.filePath("to.mdb");
        db::createCatalogue(to, {film("000009", "Already here")});
        db::Connection c;
        c.open(to);
        // The second cover (000003.jpg, after 000002.png) cannot be written.
        c.execute("DROP TABLE Covers");
        c.execute("CREATE TABLE Covers (FilmId INTEGER PRIMARY KEY, Format TEXT NOT NULL CHECK (Format <> 'jpeg'), "
                  "Image BLOB NOT NULL, Thumbnail BLOB)");
        // errorOf returns the message of what the import threw.
        const QString error = errorOf([&] { db::csv::importFile(c, db::csv::planImport(e.csv)); });
        QVERIFY2(error.contains("cover could not be stored"), qPrintable(error));
        // Main holds only the film that was there, and the PNG cover written before the failure is
        // gone too: the whole import was undone.
        QCOMPARE(rowsOf(c, "SELECT COUNT(*) FROM Main").value(0).value(0).toInt(), 1);
        QCOMPARE(rowsOf(c, "SELECT COUNT(*) FROM Covers").value(0).value(0).toInt(), 0);
    }

private:
    // The CSV path and the two prepared covers, so tests can compare what was imported with what
    // was exported.
    struct Exported {
        QString csv;
        covers::Cover jpeg, png;
    };
    // Three films exported to films.csv, two with covers in "films covers" beside it.
    static Exported exportWithCovers(const QTemporaryDir &dir)
    {
        const QString from = dir.filePath("from.mdb");
        Exported e{dir.filePath("films.csv"), *covers::fromBytes(encoded(photo(120, 180), "JPEG")).cover,
                   *covers::fromBytes(encoded(drawing(100, 150), "PNG")).cover};
        db::createCatalogue(from, films::threeClassics());
        db::Connection c;
        c.open(from);
        // Films 1 and 3 get covers and film 2 none, so the export folder must hold exactly two
        // pictures.
        covers::write(c, 1, e.jpeg); // Casablanca, 000003
        covers::write(c, 3, e.png);  // Brazil, 000002
        db::csv::exportView(c, *db::viewForField("Title"), e.csv);
        // qFatal stops the whole run, since no test using this export could mean anything without
        // both pictures.
        if (covers::exportFolder(c, {}, covers::folderBeside(e.csv)) != 2)
            qFatal("the covers were not exported");
        return e;
    }
};

QTEST_MAIN(TstCovers)
#include "tst_covers.moc"
