#pragma once

#include <QLineEdit>
#include <QValidator>

#include <algorithm>

// Limits what can be typed or pasted into a box: a paste keeps its first
// characters that fit, as the platform's own boxes did. Text the program sets
// (an entry or a stored title being shown) is never cut, and a longer one can
// still be shortened.
class TypingLimit : public QValidator {
public:
    TypingLimit(int limit, QLineEdit *box) : QValidator(box), m_limit(limit), m_box(box)
    {
        connect(box, &QLineEdit::textChanged, this, [this](const QString &t) { m_last = t; });
    }
    State validate(QString &input, int &pos) const override
    {
        if (input.size() <= m_limit || input.size() <= m_last.size())
            return Acceptable;
        // A box's undo history is emptied whenever the program sets its text;
        // an edit of the user's is on it while the edit is being checked.
        if (!m_box->isUndoAvailable())
            return Acceptable;
        // What the user put in lies between the text kept before it and the
        // text kept after the caret.
        const qsizetype after = std::clamp<qsizetype>(input.size() - pos, 0, m_last.size());
        qsizetype before = 0;
        const qsizetype beforeMax = std::min(qsizetype(pos), m_last.size() - after);
        while (before < beforeMax && input.at(before) == m_last.at(before))
            ++before;
        if (input.right(after) != m_last.right(after))
            return Invalid;
        const qsizetype kept = before + after;
        const qsizetype room = m_limit - kept;
        if (room <= 0)
            return Invalid; // nothing of it fits
        const qsizetype typed = input.size() - kept;
        input.remove(before + room, typed - room);
        pos = int(before + room);
        return Acceptable;
    }

private:
    int m_limit;
    QLineEdit *m_box;
    QString m_last; // the text before this edit
};
