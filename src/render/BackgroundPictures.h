// Background pictures of one window: raster pictures (JPEG through libjpeg-turbo, PNG and BMP
// through Qt) in the picture slots and SVG pictures in the vector slots, decoded once when a slot is
// loaded. On the screen a picture is drawn from a copy scaled to the zoom in force, made once per
// zoom and mirroring, so panning costs only the visible pixels; plots draw the original (an SVG as
// vectors).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QRect>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/BackgroundFrame.h"
#include "model/WindowSettings.h"

class QSvgRenderer;

namespace zan {

struct TRedrawOptions;

// One decoded picture.
class TPicture {
public:
    ~TPicture();
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    // Decodes file contents: a JPEG (by its signature), else for raster slots any image Qt reads
    // (PNG, BMP, ...), for vector slots an SVG. Returns null when the data is not such a picture,
    // is damaged or is larger than the program accepts.
    static std::unique_ptr<TPicture> Decode(const QByteArray& data, TPictureFamily family);
    // Reads and decodes a file; null when it cannot be read or decoded.
    static std::unique_ptr<TPicture> Load(const std::string& path, TPictureFamily family);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool IsVector() const { return svg_ != nullptr; }

    // Draws the picture stretched into `target` (device pixels; a negative width or height mirrors
    // it on that axis). `onScreen` pictures come from the scaled copy; `clip` bounds what is drawn.
    void Draw(QPainter& painter, const QRectF& target, const QRect& clip, bool onScreen);

private:
    TPicture() = default;
    // The picture at `size` device pixels (mirrored for negative sizes), made when the size changes.
    const QImage& Scaled(int w, int h);

    int width_ = 0, height_ = 0;
    QImage image_;                      // raster pictures
    std::unique_ptr<QSvgRenderer> svg_; // vector pictures
    QImage scaled_;
    int scaledW_ = 0, scaledH_ = 0;
};

// The pixel count above which a picture is not decoded (a damaged or hostile header).
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t{1} << 28;

// What the user is told, once per opening, about pictures that could not be loaded.
std::string MissingPicturesText(const std::vector<std::string>& names);

// The pictures of a window's twenty slots.
class TBackgroundPictures {
public:
    // Loads slot `slot` from its file; "Clipboard" and empty names give no picture. A relative name
    // is looked up in `folder` (the network file's folder) first. Returns whether a picture is
    // loaded.
    bool Load(TPictureSlot slot, const std::string& name, const std::string& folder = {});
    // Puts a picture in a slot (one pasted from the clipboard) under `name`, or empties it.
    void Set(TPictureSlot slot, std::unique_ptr<TPicture> picture, const std::string& name = {});
    // After the slots' names changed (edited, exchanged): pictures whose name moved to another slot
    // go with it, names no slot had are loaded, the rest are freed. Returns the names that could
    // not be loaded.
    std::vector<std::string> Reconcile(const TBackgrounds& b, const std::string& folder = {});
    // Loads every named slot of `b`; returns the names that could not be loaded ("Clipboard"
    // slots stay empty without being reported: what the clipboard holds now is not theirs).
    std::vector<std::string> LoadAll(const TBackgrounds& b, const std::string& folder = {});
    void Clear();

    TPicture* Picture(TPictureSlot slot) const;
    std::optional<TPictureSize> SizeOf(TPictureSlot slot) const;

    // Draws the pictures of `window` in its order (JPEG pictures first when JpegFirst, slots 10 down
    // to 1), offset and scrolled as the options say; a picture is drawn only when every corner of
    // its box lies within the drawable range. `clip` (device pixels) is the area being painted.
    void Draw(QPainter& painter, const TWindowSettings& window, const TRedrawOptions& options,
              const QRect& clip) const;

    // The device rectangle of a slot's picture (mirrored sides give negative sizes), or nothing when
    // the slot is empty or a corner falls outside the drawable range.
    std::optional<QRectF> DeviceBox(const TWindowSettings& window, const TRedrawOptions& options,
                                    TPictureSlot slot) const;

private:
    std::unique_ptr<TPicture>& Entry(TPictureSlot slot) const;

    std::string& NameOf(TPictureSlot slot);

    mutable std::array<std::unique_ptr<TPicture>, kBackgroundSlots + 1> jpeg_, vector_;
    std::array<std::string, kBackgroundSlots + 1> jpegNames_, vectorNames_; // what each was loaded from
};

} // namespace zan
