/*
 * Turns stored label font descriptions into Qt fonts and back. Both SlotQFont overloads end in the
 * sized one, which first makes sure the face substitutes are registered, so every font built here
 * can fall back to an installed face. The unsized overload derives the pixel size from the stored
 * height. LogFontOf goes the other way and turns a font picker's QFont into a stored description.
 */
#include "render/LabelFonts.h"

#include <QFontDatabase>
#include <QStringList>

#include <algorithm>
#include <cmath>

#include "display/Labels.h"

namespace zan {

void InstallFontSubstitutes() {
    // A function-local static is initialised only once, on the first call, so the lambda registers
    // the substitutes a single time; every later call only reads `done`.
    static const bool done = [] {
        const QStringList sans{QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
        const QStringList serif{QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")};
        const QStringList mono{QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")};
        // Each listed face gets the whole list, so Qt tries the Liberation face before the DejaVu
        // one.
        for (const char* face :
             {"Arial", "Helvetica", "MS Sans Serif", "Tahoma", "Verdana", "Segoe UI", "Calibri", "System"})
            QFont::insertSubstitutions(QString::fromLatin1(face), sans);
        for (const char* face : {"Times New Roman", "Times", "MS Serif", "Georgia", "Cambria"})
            QFont::insertSubstitutions(QString::fromLatin1(face), serif);
        for (const char* face : {"Courier New", "Courier", "Consolas", "Lucida Console"})
            QFont::insertSubstitutions(QString::fromLatin1(face), mono);
        return true;
    }();
    (void)done;
}

QFont SlotQFont(const TLogFont& font, int pixelSize) {
    InstallFontSubstitutes();
    QFont f(QString::fromLatin1(font.FaceName.data(), static_cast<int>(font.FaceName.size())));
    f.setPixelSize(std::max(1, pixelSize));
    // Weights above 550 become bold and the rest normal: 600 and 700 are drawn bold, 400 and 500
    // normal, and no weight in between is kept.
    f.setWeight(font.Weight > 550 ? QFont::Bold : QFont::Normal);
    f.setItalic(font.Italic);
    f.setUnderline(font.Underline);
    f.setStrikeOut(font.StrikeOut);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QFont SlotQFont(const TLogFont& font) {
    // The sign of Height is dropped and only its size used; it is widened to 64 bits so negating
    // the smallest int cannot overflow. For example, -13 gives 13 pixels, 0 gives 1 and 5000 gives
    // 400.
    const std::int64_t h = font.Height < 0 ? -std::int64_t{font.Height} : font.Height;
    return SlotQFont(font, static_cast<int>(std::clamp<std::int64_t>(h, 1, 400)));
}

TLogFont LogFontOf(const QFont& font) {
    TLogFont f;
    // Only the first 32 Latin-1 bytes of the family are kept.
    f.FaceName = font.family().toLatin1().left(32).toStdString();
    // A point-sized font gets its height from FontHeightOfPoints; a pixel-sized one is stored as
    // minus its pixel count, which is at least 1.
    if (font.pointSizeF() > 0)
        f.Height = FontHeightOfPoints(font.pointSizeF());
    else
        f.Height = -std::max(1, font.pixelSize());
    f.Weight = font.bold() ? 700 : 400;
    f.Italic = font.italic();
    f.Underline = font.underline();
    f.StrikeOut = font.strikeOut();
    return f;
}

} // namespace zan
