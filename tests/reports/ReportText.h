#pragma once

// Reading a produced report back: the templates the tests lay, and the text
// of a PDF file as pdftotext lays it out.
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>

namespace reporttext {

// Lays the source tree's templates into dir (never the copies beside the
// program, which a user may have edited).
inline void layTemplates(const QString &dir)
{
    for (const char *name : {"Cinefile1.Rpt", "Cinefile2.Rpt"}) {
        const QString to = dir + QLatin1Char('/') + QLatin1String(name);
        QFile::remove(to);
        QVERIFY(QFile::copy(QStringLiteral(REELQUIST_TEMPLATE_DIR "/") + QLatin1String(name), to));
    }
}

inline QString pdfText(const QString &pdf)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return QStringLiteral("<pdftotext is missing: scripts/setup.sh installs poppler-utils>");
    QProcess p;
    p.start(tool, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000))
        return QStringLiteral("<pdftotext did not finish>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A word of a PDF page and where pdftotext found it, in points from the
// page's top left corner.
struct Word {
    QString text;
    int page = 0;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

inline QList<Word> pdfWords(const QString &pdf)
{
    QList<Word> words;
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return words;
    QProcess p;
    p.start(tool, {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000))
        return words;
    QXmlStreamReader xml(p.readAllStandardOutput());
    int page = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("page")) {
            ++page;
        } else if (xml.name() == QLatin1String("word")) {
            const QXmlStreamAttributes a = xml.attributes();
            Word w;
            w.page = page;
            w.xMin = a.value(QLatin1String("xMin")).toDouble();
            w.yMin = a.value(QLatin1String("yMin")).toDouble();
            w.xMax = a.value(QLatin1String("xMax")).toDouble();
            w.yMax = a.value(QLatin1String("yMax")).toDouble();
            w.text = xml.readElementText();
            words.append(w);
        }
    }
    return words;
}

// The titles found in the text, in the order they first appear there.
inline QStringList orderIn(const QString &text, const QStringList &titles)
{
    QList<std::pair<qsizetype, QString>> found;
    for (const QString &t : titles) {
        const qsizetype at = text.indexOf(t);
        if (at >= 0)
            found.append({at, t});
    }
    std::sort(found.begin(), found.end());
    QStringList out;
    for (const auto &f : found)
        out << f.second;
    return out;
}

} // namespace reporttext
