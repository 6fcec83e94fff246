// Label font slots as Qt fonts. Networks store the face names of the fonts their authors had
// (mostly "Arial"); where the system lacks a face, Qt takes the substitutes InstallFontSubstitutes
// registers: metric-compatible faces first (Liberation), then the DejaVu family every Linux
// desktop has.
#pragma once

#include <QFont>

#include "model/WindowSettings.h"

namespace zan {

// Registers the substitutes of the common stored faces once per program; later calls do nothing.
void InstallFontSubstitutes();

// The slot's font at `pixelSize` pixels of character height (its |Height| on the screen at 1:1),
// with its weight, italic, underline and strike-out; text antialiased.
QFont SlotQFont(const TLogFont& font, int pixelSize);
// The slot's font at its own height (as lists show it).
QFont SlotQFont(const TLogFont& font);

// A slot description from what a font picker chose: the family, a height from the point size on
// a 96 dots-per-inch screen, weight 700 when bold else 400, italic, underline, strike-out.
TLogFont LogFontOf(const QFont& font);

} // namespace zan
