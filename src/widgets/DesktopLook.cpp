#include "widgets/DesktopLook.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QWidget>

namespace look {

QFont designedFont(double designedPointSize, bool bold, bool italic, const QString &family)
{
    QFont f = QApplication::font();
    const double ratio = designedPointSize / kDesignedPointSize;
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * ratio);
    else if (f.pixelSize() > 0)
        f.setPixelSize(std::max(1, int(std::lround(f.pixelSize() * ratio))));
    if (!family.isEmpty())
        f.setFamilies({family});
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

void sizeToDesign(QWidget *window, QSize designed)
{
    QSize wanted = designed.expandedTo(window->minimumSizeHint());
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // The frame and title bar are the window manager's; leave them room.
        const QRect avail = screen->availableGeometry();
        wanted = wanted.boundedTo(QSize(avail.width() - 16, avail.height() - 40));
    }
    window->resize(wanted);
}

namespace {

QString captionOf(const QLabel *label)
{
    QString text = label->text();
    // "&&" is a literal ampersand; a single one marks the access key.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    text = text.trimmed();
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text;
}

bool isInput(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w)
        || qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QTextEdit *>(w)
        || qobject_cast<const QAbstractSpinBox *>(w);
}

} // namespace

void nameForScreenReaders(QWidget *window)
{
    for (QLabel *label : window->findChildren<QLabel *>()) {
        QWidget *buddy = label->buddy();
        if (buddy && buddy->accessibleName().isEmpty())
            buddy->setAccessibleName(captionOf(label));
    }
    const QList<QWidget *> all = window->findChildren<QWidget *>();
    for (QWidget *w : all)
        if (isInput(w) && w->accessibleName().isEmpty() && !w->toolTip().isEmpty())
            w->setAccessibleName(w->toolTip());
    // A combo box's typing part is announced as the box.
    for (QWidget *w : all)
        if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->lineEdit()
            && combo->lineEdit()->accessibleName().isEmpty())
            combo->lineEdit()->setAccessibleName(combo->accessibleName());
}

QColor readableOn(const QColor &background, const QColor &wanted, const QPalette &palette)
{
    // Lightness apart by less than a third of the scale reads poorly.
    if (std::abs(background.lightness() - wanted.lightness()) >= 85)
        return wanted;
    return palette.color(QPalette::WindowText);
}

} // namespace look
