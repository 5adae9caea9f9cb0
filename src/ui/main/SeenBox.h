#pragma once

#include <QDateEdit>

// The day a film was last seen: a date box in the desktop's short date
// format (with the year in four digits), a calendar below it, T for today,
// Delete or Backspace on the whole text for "not seen". The catalogue keeps
// the day as YYYY-MM-DD; a text another program stored that is no such day
// is kept as it is until a day is chosen.
class SeenBox : public QDateEdit {
    Q_OBJECT
public:
    explicit SeenBox(QWidget *parent = nullptr);

    // YYYY-MM-DD, empty when not seen, or the stored text it could not read.
    QString storedText() const;
    void setStoredText(const QString &text);
    bool isNotSeen() const { return date() == minimumDate(); }

signals:
    // The user changed the day (not when an entry is shown).
    void edited();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    // Tab leaves the box, as it leaves every other box; the arrows move between day, month and year.
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }

private:
    void showThisMonthIfNotSeen();
    QString m_unread; // a stored text that is no day, shown as not seen
    bool m_setting = false;
};
