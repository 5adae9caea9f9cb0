/*
 * Turns picture bytes or images into covers ready to store, each a main image with its thumbnail,
 * and moves covers between the catalogue and folders of files. decode checks size, format and
 * completeness before any pixel is read, then decodes within a bound. fromBytes keeps a small
 * JPEG, PNG or GIF byte for byte and passes everything else to fromImage, which re-encodes it as
 * JPEG for photographs or PNG otherwise. read, readThumbnail, write and remove each run one
 * prepared statement through run, which throws a DbError on failure. exportFolder names each file
 * after its film's media number; importFolder matches file names to films of one import.
 */
#include "db/Covers.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/FolderFiles.h"
#include "db/Statements.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QDir>
#include <QSaveFile>
#include <QSet>
#include <QSqlQuery>

namespace db::covers {
namespace {

// Formats kept byte for byte when small: every program that shows pictures reads them.
bool keptAsGiven(const QByteArray &format)
{
    return format == "jpeg" || format == "png" || format == "gif";
}

// Returns an empty array when the writer fails, which fromImage takes as failure; quality -1
// leaves the writer's default.
QByteArray encoded(const QImage &image, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        return {};
    return bytes;
}

// A photograph has many colours and no transparency; a drawing, a logo or a
// scan of text has few, and keeps its edges only without JPEG's blur.
bool looksLikePhoto(const QImage &image)
{
    // Transparency rules out JPEG, so such a picture is stored as PNG.
    if (image.hasAlphaChannel())
        return false;
    QSet<QRgb> colours;
    // Samples a grid of about 64 by 64 points: a 1000 by 600 picture gives steps of 15 and 9, so
    // 67 by 67 samples. More than 256 distinct colours counts as a photograph.
    const int stepX = std::max(1, image.width() / 64), stepY = std::max(1, image.height() / 64);
    for (int y = 0; y < image.height(); y += stepY)
        for (int x = 0; x < image.width(); x += stepX) {
            colours.insert(image.pixel(x, y));
            if (colours.size() > 256)
                return true;
        }
    return false;
}

QByteArray thumbnailOf(const QImage &image)
{
    QImage small = image;
    // Only shrinks into kThumbnailBox, never enlarges.
    if (image.width() > kThumbnailBox.width() || image.height() > kThumbnailBox.height())
        small = image.scaled(kThumbnailBox, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return small.hasAlphaChannel() ? encoded(small, "png", -1) : encoded(small.convertToFormat(QImage::Format_RGB32), "jpeg", 80);
}

// What the reader makes of the bytes, before any pixel is read.
struct Probe {
    QByteArray format;
    QSize size;
};

Probe probe(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Both come from the header alone; the size is invalid when the format does not state it.
    return {reader.format(), reader.size()};
}

// A JPEG cut short: the decoder would fill what is missing with grey and
// give no error. Its last scan must be followed by the end marker (a scan's
// data never holds the marker's bytes: FF is always followed by 00 there).
bool endsShort(const QByteArray &format, const QByteArray &bytes)
{
    if (format != "jpeg")
        return false;
    // A missing end marker gives -1, which is below any scan found. An end marker only before the
    // last scan, such as one belonging to an embedded preview, also counts as cut short.
    const qsizetype lastScan = bytes.lastIndexOf(QByteArrayView("\xFF\xDA", 2));
    return lastScan < 0 || bytes.lastIndexOf(QByteArrayView("\xFF\xD9", 2)) < lastScan;
}

void bindAll(QSqlQuery &q, const QVariantList &values)
{
    for (const QVariant &v : values)
        q.addBindValue(v);
}

// Binds the values in order as positional parameters and throws with what on failure; the returned
// query is ready for next().
QSqlQuery run(Connection &c, const QString &sql, const QVariantList &values, const QString &what)
{
    QSqlQuery q = c.prepare(sql);
    bindAll(q, values);
    if (!q.exec())
        throwQueryError(q, what);
    return q;
}

} // namespace

QImage decode(const QByteArray &bytes, QSize bound, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return QImage();
    };
    if (bytes.isEmpty())
        return fail(QStringLiteral("The file is empty."));
    // The shift turns bytes into megabytes for the message.
    if (bytes.size() > kLargestInput)
        return fail(QStringLiteral("The file is larger than %1 MB.").arg(kLargestInput >> 20));
    // The allocation limit is process-wide, so it is set only when it differs.
    if (QImageReader::allocationLimit() != kDecoderMegabytes)
        QImageReader::setAllocationLimit(kDecoderMegabytes);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation stored with the picture, so the decoded image stands the right way
    // up.
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return fail(QStringLiteral("It is not a picture this program can read."));
    const QSize size = reader.size();
    // Checks the header's size before decoding, so an oversized picture never has its pixels
    // allocated. A size that cannot be read falls through to the next check.
    if (size.isValid()
        && (size.width() > kLargestSide || size.height() > kLargestSide || size.width() < 1 || size.height() < 1
            || qint64(size.width()) * size.height() > kLargestPixels))
        return fail(QStringLiteral("The picture is too large (%1 by %2 pixels).").arg(size.width()).arg(size.height()));
    if (!size.isValid())
        return fail(QStringLiteral("The picture is damaged or incomplete (its size cannot be read)."));
    if (endsShort(reader.format(), bytes))
        return fail(QStringLiteral("The picture is damaged or incomplete (it ends before its last part)."));
    // Large pictures are decoded straight to the size needed where the format can.
    if (bound.isValid() && size.isValid() && (size.width() > bound.width() || size.height() > bound.height()))
        reader.setScaledSize(size.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return fail(QStringLiteral("The picture is damaged or incomplete (%1).").arg(reader.errorString()));
    // For formats that ignore the scaled size, the full decode is shrunk here instead.
    if (bound.isValid() && (image.width() > bound.width() || image.height() > bound.height()))
        image = image.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QString notAnImage(const QString &name)
{
    return QStringLiteral("'%1' cannot be used as a cover.").arg(name);
}

Prepared fromBytes(const QByteArray &bytes)
{
    QString error;
    const QImage image = decode(bytes, QSize(kLongSide, kLongSide), &error);
    if (image.isNull())
        return {std::nullopt, error};
    const Probe p = probe(bytes);
    // Smallness is judged from the bytes' own header, not from the decoded image, which decode may
    // already have shrunk.
    const bool small = p.size.isValid() && std::max(p.size.width(), p.size.height()) <= kLongSide;
    // Kept bytes get their thumbnail from the decoded image.
    if (small && keptAsGiven(p.format) && bytes.size() <= kKeptAsGivenBytes)
        return {Cover{bytes, QString::fromLatin1(p.format), thumbnailOf(image)}, {}};
    return fromImage(image);
}

Prepared fromImage(const QImage &given)
{
    if (given.isNull())
        return {std::nullopt, QStringLiteral("There is no picture.")};
    QImage image = given;
    // Shrinks into a kLongSide square, keeping proportions.
    if (image.width() > kLongSide || image.height() > kLongSide)
        image = image.scaled(QSize(kLongSide, kLongSide), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    Cover c;
    if (looksLikePhoto(image)) {
        // A grainy photograph can come out large at the usual quality: a
        // coarser one is still a good cover, and keeps the catalogue small.
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        // Stops at the first quality whose result fits kPhotoBytes; if none fits, the result at 65
        // is kept. A failed encoding is empty, so it fits, stops the loop, and is caught by the
        // emptiness check below.
        for (int quality : {kPhotoQuality, 75, 65}) {
            c.image = encoded(rgb, "jpeg", quality);
            if (c.image.size() <= kPhotoBytes)
                break;
        }
        c.format = QStringLiteral("jpeg");
    } else {
        c.image = encoded(image, "png", -1);
        c.format = QStringLiteral("png");
    }
    if (c.image.isEmpty())
        return {std::nullopt, QStringLiteral("The picture could not be stored.")};
    c.thumbnail = thumbnailOf(image);
    return {c, {}};
}

bool tableExists(Connection &c)
{
    // True when the statement gives any row.
    QSqlQuery q = run(c, sql::kCoversTableExists, {}, QStringLiteral("The catalogue could not be read"));
    return q.next();
}

std::optional<Cover> read(Connection &c, qint64 filmId)
{
    QSqlQuery q = run(c, sql::kCoverById, {kLargestInput, filmId}, QStringLiteral("The cover could not be read"));
    if (!q.next())
        return std::nullopt;
    // Column 0 is the format and column 1 the image; the thumbnail is left empty here.
    return Cover{q.value(1).toByteArray(), q.value(0).toString(), {}};
}

QByteArray readThumbnail(Connection &c, qint64 filmId)
{
    QSqlQuery q = run(c, sql::kThumbnailById, {kLargestInput, filmId}, QStringLiteral("The cover could not be read"));
    return q.next() ? q.value(0).toByteArray() : QByteArray();
}

void write(Connection &c, qint64 filmId, const Cover &cover)
{
    run(c, sql::kWriteCover, {filmId, cover.format, cover.image, cover.thumbnail},
        QStringLiteral("The cover could not be stored"));
}

void remove(Connection &c, qint64 filmId)
{
    run(c, sql::kDeleteCover, {filmId}, QStringLiteral("The cover could not be removed"));
}

QString folderBeside(const QString &csvPath)
{
    // For "/x/films.old.csv" this gives "/x/films.old covers".
    const QFileInfo csv(csvPath);
    return csv.dir().filePath(csv.completeBaseName() + QStringLiteral(" covers"));
}

qint64 exportFolder(Connection &c, const QList<qint64> &filmIds, const QString &folder)
{
    // Both statements give the media number, the format and the image bytes as columns 0 to 2.
    QSqlQuery q = c.prepare(filmIds.isEmpty() ? sql::kAllCoversWithMediaNo : sql::kCoverWithMediaNo);
    qint64 written = 0;
    QSet<QString> names;
    const auto writeOne = [&] {
        const QString mediaNo = q.value(0).toString().trimmed();
        const QString format = q.value(1).toString();
        // A name any file system takes: the number's letters and digits only.
        QString base;
        for (QChar ch : mediaNo)
            if (ch.isLetterOrNumber() || ch == QLatin1Char('-'))
                base += ch;
        if (base.isEmpty())
            return;
        QString name = base;
        // Names are compared case-folded, so after "A12" a second "a12" is written as "a12 (2)".
        for (int n = 2; names.contains(name.toCaseFolded()); ++n)
            name = QStringLiteral("%1 (%2)").arg(base).arg(n);
        names.insert(name.toCaseFolded());
        // Formats other than jpeg, png and gif get the extension "img".
        const QString ext = format == QLatin1String("jpeg") ? QStringLiteral("jpg")
                            : QStringList{QStringLiteral("png"), QStringLiteral("gif")}.contains(format)
                                ? format
                                : QStringLiteral("img");
        // The folder is made only once a cover is about to be written, so an export with no covers
        // leaves no folder behind.
        if (!QDir().mkpath(folder))
            throw DbError(ErrUnspecified, QStringLiteral("The folder '%1' could not be made.").arg(folder));
        // QSaveFile writes a temporary file and replaces the target only on commit. A file already
        // there with that name is replaced.
        QSaveFile f(QDir(folder).filePath(name + QLatin1Char('.') + ext));
        const QByteArray bytes = q.value(2).toByteArray();
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
            throw DbError(ErrUnspecified, QStringLiteral("The cover '%1' could not be written: %2")
                                              .arg(f.fileName(), f.errorString()));
        ++written;
    };
    if (filmIds.isEmpty()) {
        if (!q.exec())
            throwQueryError(q, QStringLiteral("The covers could not be read"));
        while (q.next())
            writeOne();
    } else {
        // An id without a cover gives no row and is skipped. finish() releases the result before
        // the next binding.
        for (qint64 id : filmIds) {
            q.bindValue(0, id);
            if (!q.exec())
                throwQueryError(q, QStringLiteral("The covers could not be read"));
            if (q.next())
                writeOne();
            q.finish();
        }
    }
    return written;
}

FolderImport importFolder(Connection &c, const QString &folder, qint64 firstFilmId,
                          const std::function<bool()> &keepGoing)
{
    FolderImport result;
    // Only plain files inside the folder, none of the catalogue's, bounded before they are read.
    const FolderFiles files(folder, c.path());
    const QStringList names = files.names();
    if (names.isEmpty())
        return result;
    QSqlQuery find = c.prepare(sql::kImportedFilmByMediaNo);
    for (const QString &name : names) {
        // Checked before each file: a stop returns the counts so far with stopped set.
        if (keepGoing && !keepGoing()) {
            result.stopped = true;
            return result;
        }
        // The file's base name is taken as the media number: "A12.jpg" looks for "A12".
        find.bindValue(0, QFileInfo(name).completeBaseName());
        find.bindValue(1, firstFilmId);
        if (!find.exec())
            throwQueryError(find, QStringLiteral("The films could not be read"));
        const qint64 id = find.next() ? find.value(0).toLongLong() : -1;
        find.finish();
        if (id < 0)
            continue; // no film of this import has that number
        const std::optional<QByteArray> bytes = files.read(name, kLargestInput);
        // A file that cannot be read within kLargestInput, or that fromBytes refuses, is counted
        // as refused.
        const Prepared p = bytes ? fromBytes(*bytes) : Prepared{};
        if (!p.cover) {
            ++result.refused;
            continue;
        }
        write(c, id, *p.cover);
        ++result.taken;
    }
    return result;
}

} // namespace db::covers
