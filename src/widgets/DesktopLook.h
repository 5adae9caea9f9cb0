#pragma once

#include <QColor>
#include <QFont>
#include <QSize>

class QPalette;
class QWidget;

// The windows were drawn for an 8.25 pt desktop font in twips; these helpers
// carry that design over to whatever font, scale and palette this desktop has.
namespace look {

// The size the windows were designed for; designed sizes are taken relative to it.
inline constexpr double kDesignedPointSize = 8.25;

// The desktop's font at a designed size (8.25 pt gives the desktop's own size),
// with the weight and style the design gives. A family given replaces the
// desktop's (the status strip's serif); its weight is set explicitly, so a
// parent's bold does not leak into it.
QFont designedFont(double designedPointSize, bool bold = false, bool italic = false, const QString &family = {});

// Resizes a window to its designed size, grown to what its layout needs and
// capped to the screen's available area.
void sizeToDesign(QWidget *window, QSize designed);

// Gives every input of a window that has no accessible name its label's text
// (a buddy's caption without the access-key marker), so a screen reader announces it.
void nameForScreenReaders(QWidget *window);

// The wanted text colour when it stays readable on this background, otherwise
// the palette's own text colour (a dark desktop theme).
QColor readableOn(const QColor &background, const QColor &wanted, const QPalette &palette);

} // namespace look
