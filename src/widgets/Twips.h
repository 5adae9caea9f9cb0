#pragma once

#include <cmath>

// A length of the original layout in twips, in pixels (15 twips to one), rounded.
inline int TwipsToPixels(double twips)
{
    return int(std::lround(twips / 15.0));
}
