#include "widgets/TextBoxes.h"

#include "db/MediaNumber.h"

#include <QLineEdit>

void SelectAllText(QLineEdit *textBox)
{
    textBox->setSelection(0, int(textBox->text().size()));
}

void FormatMediaNo(QLineEdit *textBox)
{
    const QString formatted = medianumber::sixDigitForm(textBox->text());
    if (formatted != textBox->text())
        textBox->setText(formatted);
}
