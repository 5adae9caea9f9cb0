#pragma once

#include <QLineEdit>
#include <QValidator>

// Limits what can be typed or pasted into a box; text the program sets (an
// entry or a stored title being shown) is never cut, and a longer one can
// still be shortened.
class TypingLimit : public QValidator {
public:
    TypingLimit(int limit, QLineEdit *box) : QValidator(box), m_limit(limit)
    {
        connect(box, &QLineEdit::textChanged, this, [this](const QString &t) { m_last = t; });
    }
    State validate(QString &input, int &) const override
    {
        return input.size() > m_limit && input.size() > m_last.size() ? Invalid : Acceptable;
    }

private:
    int m_limit;
    QString m_last; // the text before this edit
};
