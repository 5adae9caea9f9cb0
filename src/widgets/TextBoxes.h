#pragma once

class QLineEdit;

// Selects the whole text of a box, so typing replaces it.
void SelectAllText(QLineEdit *textBox);
// Shows a media number typed without its zeros in the six-digit form.
void FormatMediaNo(QLineEdit *textBox);
