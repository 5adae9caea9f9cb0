#pragma once

#include <QString>
#include <array>

namespace db {

// The five orders the main window can show the catalogue in.
struct View {
    const char *field;        // view field as the record set carries it
    const char *sql;          // statement of the main record set
    const char *menuName;     // View menu item
    const char *menuCaption;
    const char *shortcut;
    const char *caption;      // text of the view label in the status strip
};

const std::array<View, 5> &views();
// The view whose field matches exactly (case matters), or nullptr.
const View *viewForField(const QString &field);
// The view whose field matches without regard to case, or nullptr.
const View *viewForFieldAnyCase(const QString &field);

} // namespace db
