#pragma once

#include <QImage>
#include <QSize>

class QLabel;
class QString;
class QWidget;

// The top-to-bottom colour gradient the splash and About windows stand on:
// H rows, the first exactly the start colour, each next one a single-precision
// step of (end - start) / H further, components rounded half to even.
QImage gradientImage(QSize size, float startRed, float startGreen, float startBlue, float endRed, float endGreen,
                     float endBlue);

// Paints the gradient as the window's persistent background.
void PaintGradient(QWidget *window, float startRed, float startGreen, float startBlue, float endRed, float endGreen,
                   float endBlue);

// The program's logo, drawn rather than shipped.
QImage logoImage(int side);

// A label of these windows in the serif they were drawn in, at a size and
// weight taken relative to the desktop's font (the design's 8.25 pt is the
// desktop's own size).
QLabel *serifLabel(QWidget *parent, const char *name, const QString &text, double pt, bool bold);
