#include "ui/main/SeenBox.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

namespace {

// The desktop's short date format with four digits of year: "13/12/26" could be any century.
QString dateFormat()
{
    QString f = QLocale().dateFormat(QLocale::ShortFormat);
    if (!f.contains(QLatin1String("yyyy")))
        f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return f;
}

const QDate kNotSeen(1800, 1, 1); // below every day a film was seen: shown as an empty box

} // namespace

SeenBox::SeenBox(QWidget *parent) : QDateEdit(parent)
{
    setDisplayFormat(dateFormat());
    setCalendarPopup(true);
    setMinimumDate(kNotSeen);
    setMaximumDate(QDate(9999, 12, 31));
    setSpecialValueText(QStringLiteral(" ")); // the minimum shows as an empty box
    setDate(kNotSeen);
    // The text inside is the box itself to a screen reader.
    lineEdit()->setAccessibleName(QStringLiteral("Seen"));
    // The calendar's own boxes are named for a screen reader too.
    for (QWidget *w : calendarWidget()->findChildren<QWidget *>())
        if (w->accessibleName().isEmpty()) {
            const QString name = w->objectName() + (w->parentWidget() ? w->parentWidget()->objectName() : QString());
            if (name.contains(QLatin1String("year")))
                w->setAccessibleName(QStringLiteral("Year"));
            else if (name.contains(QLatin1String("month")))
                w->setAccessibleName(QStringLiteral("Month"));
        }
    connect(this, &QDateEdit::dateChanged, this, [this] {
        if (m_setting)
            return;
        m_unread.clear();
        emit edited();
    });
}

QString SeenBox::storedText() const
{
    if (!m_unread.isEmpty())
        return m_unread;
    return isNotSeen() ? QString() : date().toString(Qt::ISODate);
}

void SeenBox::setStoredText(const QString &text)
{
    m_setting = true;
    const QDate day = QDate::fromString(text.trimmed(), Qt::ISODate);
    m_unread = text.isEmpty() || day.isValid() ? QString() : text;
    setDate(day.isValid() ? day : kNotSeen);
    m_setting = false;
}

void SeenBox::keyPressEvent(QKeyEvent *event)
{
    const int k = event->key();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && k == Qt::Key_T) {
        setDate(QDate::currentDate());
        selectAll();
        return;
    }
    const bool wholeText = lineEdit()->selectedText().size() == lineEdit()->text().size();
    if (plain && (k == Qt::Key_Delete || k == Qt::Key_Backspace) && (wholeText || isNotSeen())) {
        setDate(kNotSeen);
        return;
    }
    // A digit typed into the empty box starts from today, so the day, month and year are there to change.
    if (plain && isNotSeen() && !event->text().isEmpty() && event->text().front().isDigit()) {
        setDate(QDate::currentDate());
        selectAll();
    }
    QDateEdit::keyPressEvent(event);
    showThisMonthIfNotSeen();
}

void SeenBox::mousePressEvent(QMouseEvent *event)
{
    QDateEdit::mousePressEvent(event);
    showThisMonthIfNotSeen();
}

void SeenBox::showThisMonthIfNotSeen()
{
    // The calendar of a film never seen opens on this month, not on the empty box's day.
    if (isNotSeen() && calendarWidget()->isVisible())
        calendarWidget()->setCurrentPage(QDate::currentDate().year(), QDate::currentDate().month());
}
