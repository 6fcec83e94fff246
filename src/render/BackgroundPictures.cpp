/*
 * Loads, caches and draws the background pictures placed under a network, in two families: raster
 * images and vector (SVG) pictures, each with numbered slots from 1 to kBackgroundSlots. TPicture
 * decodes one picture, using libjpeg for JPEG data, Qt's SVG renderer for vector pictures and
 * QImageReader for any other raster data, and on screen it keeps a scaled copy for repaints.
 * TBackgroundPictures holds the pictures and the names they were loaded under. It loads them, or
 * reuses them when the window's settings change, and draws every slot mapped to device
 * coordinates. Names that fail to load are returned so the caller can report them.
 */
#include "render/BackgroundPictures.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImageReader>
#include <QSvgRenderer>
#include <QTransform>

#include <cmath>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "render/Renderer.h"

namespace zan {

namespace {

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back to the
// decoder, which gives up. Warnings (a truncated or slightly damaged stream) are not printed.
struct TJpegError {
    // Must stay the first member: libjpeg hands back only the jpeg_error_mgr pointer, and
    // JpegErrorExit casts it to the whole struct.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void JpegErrorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<TJpegError*>(cinfo->err)->jump, 1);
}

void JpegQuiet(j_common_ptr) {}

struct TJpegDecoder {
    jpeg_decompress_struct cinfo;
    TJpegError error;
};

// Decodes a JPEG into `image` (32-bit, blue-green-red-unused in memory, as QImage::Format_RGB32 is on
// little-endian machines). Only plain C objects live between setjmp and a possible longjmp; the
// image is owned by the caller.
bool DecodeJpeg(const QByteArray& data, QImage& image) {
    auto d = std::make_unique<TJpegDecoder>();
    jpeg_decompress_struct& cinfo = d->cinfo;
    cinfo.err = jpeg_std_error(&d->error.mgr);
    d->error.mgr.error_exit = JpegErrorExit;
    d->error.mgr.output_message = JpegQuiet;
    // setjmp returns nonzero when a fatal libjpeg error jumps back here; the decoder is destroyed
    // and decoding fails.
    if (setjmp(d->error.jump) != 0) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // Non-CMYK data is decoded straight into QImage's byte order for this machine. CMYK is decoded
    // as four channels and converted per row below.
    cinfo.out_color_space =
        cmyk ? JCS_CMYK : (QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB);
    // The pixel count is checked before jpeg_start_decompress and before the image buffer is
    // allocated.
    if (std::int64_t{cinfo.image_width} * cinfo.image_height > kMaxPicturePixels || cinfo.image_width == 0 ||
        cinfo.image_height == 0) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_start_decompress(&cinfo);
    image = QImage(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height),
                   QImage::Format_RGB32);
    // Any output that is not four bytes per pixel is rejected, since rows are written straight
    // into the 32-bit image.
    if (image.isNull() || cinfo.output_components != 4) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = image.scanLine(static_cast<int>(cinfo.output_scanline));
        // A short read stops the loop, and the rows already read are kept.
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1)
            break;
        if (cmyk) {
            // Adobe's CMYK JPEGs store inverted values: each channel times K gives the colour.
            unsigned char* p = row;
            // Each pixel is converted in place: its four bytes are read before the QRgb over the
            // same bytes is written. With k = 128, a channel of 200 gives 100.
            QRgb* out = reinterpret_cast<QRgb*>(row);
            for (JDIMENSION x = 0; x < cinfo.output_width; ++x, p += 4) {
                const int k = p[3];
                out[x] = qRgb(p[0] * k / 255, p[1] * k / 255, p[2] * k / 255);
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Recognises JPEG data by its first three bytes only; anything else is left to Qt's readers.
bool IsJpeg(const QByteArray& data) {
    return data.size() >= 3 && static_cast<unsigned char>(data[0]) == 0xFF &&
           static_cast<unsigned char>(data[1]) == 0xD8 && static_cast<unsigned char>(data[2]) == 0xFF;
}

// Uses the current rounding mode, which by default rounds halves to even.
std::int64_t Round(double v) {
    return static_cast<std::int64_t>(std::nearbyint(v));
}

// On the screen a scaled copy is kept for zoom states where it stays this small; closer in, only
// the visible part of the picture is scaled at each repaint.
constexpr std::int64_t kMaxScaledPixels = std::int64_t{1} << 26;

} // namespace

// A heading followed by one name per line, in the order given.
std::string MissingPicturesText(const std::vector<std::string>& names) {
    std::string text = "These background pictures could not be loaded and are not shown:";
    for (const std::string& name : names)
        text += "\n" + name;
    return text;
}

TPicture::~TPicture() = default;

std::unique_ptr<TPicture> TPicture::Decode(const QByteArray& data, TPictureFamily family) {
    std::unique_ptr<TPicture> p(new TPicture);
    // A vector picture's size is its SVG default size, which must be at least 1 by 1 and within
    // the pixel limit.
    if (family == TPictureFamily::metafile) {
        auto svg = std::make_unique<QSvgRenderer>();
        if (!svg->load(data) || !svg->isValid())
            return nullptr;
        const QSize size = svg->defaultSize();
        if (size.width() < 1 || size.height() < 1 ||
            std::int64_t{size.width()} * size.height() > kMaxPicturePixels)
            return nullptr;
        p->width_ = size.width();
        p->height_ = size.height();
        p->svg_ = std::move(svg);
        return p;
    }
    if (IsJpeg(data)) {
        if (!DecodeJpeg(data, p->image_))
            return nullptr;
    } else {
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // Qt's allocation limit is in megabytes; this allows four bytes for each of
        // kMaxPicturePixels.
        reader.setAllocationLimit(static_cast<int>(kMaxPicturePixels * 4 / (1024 * 1024)));
        const QSize size = reader.size();
        // Formats that report their size are rejected before decoding; the others rely on the
        // allocation limit.
        if (size.isValid() && std::int64_t{size.width()} * size.height() > kMaxPicturePixels)
            return nullptr;
        if (!reader.read(&p->image_))
            return nullptr;
        // Raster pictures end up in one of two formats: premultiplied ARGB when they have alpha,
        // RGB32 otherwise.
        p->image_ = p->image_.convertToFormat(
            p->image_.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    }
    if (p->image_.isNull() || p->image_.width() < 1 || p->image_.height() < 1)
        return nullptr;
    p->width_ = p->image_.width();
    p->height_ = p->image_.height();
    return p;
}

std::unique_ptr<TPicture> TPicture::Load(const std::string& path, TPictureFamily family) {
    QFile file(QString::fromLocal8Bit(path.c_str()));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const qint64 size = file.size();
    // Empty files and files of 2^31 bytes or more are refused before reading.
    if (size <= 0 || size > (qint64{1} << 31) - 1)
        return nullptr;
    return Decode(file.readAll(), family);
}

// The copy is cached by the signed size, and a negative size means mirrored on that axis:
// Scaled(-100, 50) returns a 100 by 50 copy flipped left to right. Smooth scaling is used when
// shrinking along either axis, fast scaling when only enlarging. A vector picture is rendered
// afresh at the size, on a transparent background.
const QImage& TPicture::Scaled(int w, int h) {
    if (scaled_.isNull() || w != scaledW_ || h != scaledH_) {
        const int aw = std::abs(w), ah = std::abs(h);
        if (svg_) {
            scaled_ = QImage(aw, ah, QImage::Format_ARGB32_Premultiplied);
            scaled_.fill(Qt::transparent);
            QPainter p(&scaled_);
            svg_->render(&p, QRectF(0, 0, aw, ah));
        } else if (aw == width_ && ah == height_) {
            scaled_ = image_;
        } else {
            scaled_ = image_.scaled(aw, ah, Qt::IgnoreAspectRatio,
                                    aw < width_ || ah < height_ ? Qt::SmoothTransformation
                                                                : Qt::FastTransformation);
        }
        if (w < 0 || h < 0)
            scaled_ = scaled_.mirrored(w < 0, h < 0);
        scaledW_ = w;
        scaledH_ = h;
    }
    return scaled_;
}

// A negative target width or height mirrors the picture. Targets under one pixel, or with nothing
// inside the clip, are skipped. On screen, if the box is at most kMaxScaledPixels, the cached copy
// at box size is used and only its visible part is copied.
void TPicture::Draw(QPainter& painter, const QRectF& target, const QRect& clip, bool onScreen) {
    const QRectF box = target.normalized();
    const QRectF visible = box.intersected(QRectF(clip));
    if (visible.isEmpty() || box.width() < 1 || box.height() < 1)
        return;
    const bool mirrorX = target.width() < 0, mirrorY = target.height() < 0;
    const int w = static_cast<int>(Round(box.width())), h = static_cast<int>(Round(box.height()));
    if (onScreen && std::int64_t{w} * h <= kMaxScaledPixels) {
        // Whole device pixels: the copy is scaled to the box, and only its visible part is copied.
        const QImage& scaled = Scaled(mirrorX ? -w : w, mirrorY ? -h : h);
        const QPointF origin = box.topLeft();
        // The visible area is moved into the scaled copy's own coordinates, which start at the
        // box's top-left corner.
        const QRectF source = visible.translated(-origin);
        painter.drawImage(visible, scaled, source);
        return;
    }
    painter.save();
    QTransform t;
    t.translate(target.left(), target.top());
    // Maps picture pixels onto the target; a negative target size gives a negative scale, which
    // mirrors.
    t.scale(target.width() / width_, target.height() / height_);
    painter.setTransform(t, true);
    if (svg_) {
        svg_->render(&painter, QRectF(0, 0, width_, height_));
    } else if (onScreen) {
        // Far in: the source pixels under the visible area, scaled as they are drawn.
        bool invertible = false;
        // The visible area is mapped back into picture pixels and rounded outward to whole pixels,
        // so only that part is drawn.
        const QRectF source =
            t.inverted(&invertible).mapRect(visible).intersected(QRectF(0, 0, width_, height_));
        if (invertible && !source.isEmpty()) {
            const QRect whole = source.toAlignedRect();
            painter.drawImage(QRectF(whole), image_, QRectF(whole));
        }
    } else {
        // Off screen, the whole image is drawn through the transform.
        painter.drawImage(QRectF(0, 0, width_, height_), image_);
    }
    painter.restore();
}

std::unique_ptr<TPicture>& TBackgroundPictures::Entry(TPictureSlot slot) const {
    auto& family = slot.family == TPictureFamily::jpeg ? jpeg_ : vector_;
    return family[static_cast<std::size_t>(std::clamp(slot.slot, 0, kBackgroundSlots))];
}

std::string& TBackgroundPictures::NameOf(TPictureSlot slot) {
    auto& names = slot.family == TPictureFamily::jpeg ? jpegNames_ : vectorNames_;
    return names[static_cast<std::size_t>(std::clamp(slot.slot, 0, kBackgroundSlots))];
}

// The slot is emptied first, so a failed load leaves it without a picture. The name is kept
// whenever the slot is valid and the name is neither empty nor "Clipboard". A relative name is
// tried against folder first and then as given.
bool TBackgroundPictures::Load(TPictureSlot slot, const std::string& name, const std::string& folder) {
    auto& entry = Entry(slot);
    entry.reset();
    NameOf(slot).clear();
    if (slot.slot < 1 || slot.slot > kBackgroundSlots || name.empty() || name == "Clipboard")
        return false;
    NameOf(slot) = name;
    const QString path = QString::fromLocal8Bit(name.c_str());
    if (!folder.empty() && QFileInfo(path).isRelative())
        entry = TPicture::Load(
            QDir(QString::fromLocal8Bit(folder.c_str())).filePath(path).toLocal8Bit().toStdString(),
            slot.family);
    if (entry == nullptr)
        entry = TPicture::Load(name, slot.family);
    return entry != nullptr;
}

// A name is stored only together with a picture; a null picture clears the slot's name.
void TBackgroundPictures::Set(TPictureSlot slot, std::unique_ptr<TPicture> picture, const std::string& name) {
    if (slot.slot < 1 || slot.slot > kBackgroundSlots)
        return;
    NameOf(slot) = picture ? name : std::string();
    Entry(slot) = std::move(picture);
}

// Applies new slot names while keeping pictures already loaded. A slot reuses the picture of its
// own old slot if that slot has the same name, or else the first old slot with that name. Only
// when no old slot matches is the file loaded again. If two slots now want a file that only one
// held, the second loads its own copy. A "Clipboard" picture survives only through this reuse,
// since Load refuses that name, and it is never reported missing.
std::vector<std::string> TBackgroundPictures::Reconcile(const TBackgrounds& b, const std::string& folder) {
    std::vector<std::string> missing;
    for (const TPictureFamily f : {TPictureFamily::jpeg, TPictureFamily::metafile}) {
        auto& pictures = f == TPictureFamily::jpeg ? jpeg_ : vector_;
        auto& names = f == TPictureFamily::jpeg ? jpegNames_ : vectorNames_;
        const auto& wanted = f == TPictureFamily::jpeg ? b.BackgroundName : b.WBackgroundName;
        // The old pictures and names are set aside, and the slots are emptied so each is filled
        // anew below.
        auto oldPictures = std::move(pictures);
        auto oldNames = names;
        for (auto& p : pictures)
            p.reset();
        for (auto& n : names)
            n.clear();
        for (int k = 1; k <= kBackgroundSlots; ++k) {
            const auto i = static_cast<std::size_t>(k);
            const std::string& name = wanted[i];
            if (name.empty())
                continue;
            // The same slot first (two slots may hold the same file), then any slot with that name.
            std::size_t from = 0;
            if (oldPictures[i] && oldNames[i] == name)
                from = i;
            for (std::size_t j = 1; from == 0 && j < oldNames.size(); ++j)
                if (oldPictures[j] && oldNames[j] == name)
                    from = j;
            if (from != 0) {
                pictures[i] = std::move(oldPictures[from]);
                names[i] = name;
            } else if (!Load({f, k}, name, folder) && name != "Clipboard") {
                missing.push_back(name);
            }
        }
    }
    return missing;
}

// Loads every slot of both families from disk, without reuse. An empty name just empties its slot.
std::vector<std::string> TBackgroundPictures::LoadAll(const TBackgrounds& b, const std::string& folder) {
    std::vector<std::string> missing;
    for (int k = 1; k <= kBackgroundSlots; ++k) {
        const auto i = static_cast<std::size_t>(k);
        for (const TPictureFamily f : {TPictureFamily::jpeg, TPictureFamily::metafile}) {
            const std::string& name = f == TPictureFamily::jpeg ? b.BackgroundName[i] : b.WBackgroundName[i];
            if (!Load({f, k}, name, folder) && !name.empty() && name != "Clipboard")
                missing.push_back(name);
        }
    }
    return missing;
}

void TBackgroundPictures::Clear() {
    for (auto& p : jpeg_)
        p.reset();
    for (auto& p : vector_)
        p.reset();
    jpegNames_ = {};
    vectorNames_ = {};
}

TPicture* TBackgroundPictures::Picture(TPictureSlot slot) const {
    if (slot.slot < 1 || slot.slot > kBackgroundSlots)
        return nullptr;
    return Entry(slot).get();
}

std::optional<TPictureSize> TBackgroundPictures::SizeOf(TPictureSlot slot) const {
    const TPicture* p = Picture(slot);
    if (p == nullptr)
        return std::nullopt;
    return TPictureSize{p->Width(), p->Height()};
}

// Computes a picture's box in logical units from its left, top and scale, then rounds it to device
// units. For example, a width of 100 at scale 2 from left 10 ends at 210, or at 211 for a vector
// picture. Boxes that are not finite or are outside drawableLimit give no result.
std::optional<QRectF> TBackgroundPictures::DeviceBox(const TWindowSettings& window, const TRedrawOptions& o,
                                                     TPictureSlot slot) const {
    const TPicture* p = Picture(slot);
    if (p == nullptr)
        return std::nullopt;
    const TBackgrounds& b = window.Backgrounds;
    const auto k = static_cast<std::size_t>(slot.slot);
    const bool jpeg = slot.family == TPictureFamily::jpeg;
    const double xs = jpeg ? b.BackXScale[k] : b.WBackXScale[k];
    const double ys = jpeg ? b.BackYScale[k] : b.WBackYScale[k];
    const double ox = static_cast<double>(std::int64_t{window.XScroll} - o.horzbarpos);
    const double oy = static_cast<double>(std::int64_t{window.YScroll} - o.vertbarpos);
    // Computed in reals: a huge scale or position must fail the range test, not wrap around.
    double left = std::nearbyint(jpeg ? b.BackLeft[k] : b.WBackLeft[k]) + ox;
    double top = std::nearbyint(jpeg ? b.BackTop[k] : b.WBackTop[k]) + oy;
    double right = std::nearbyint(p->Width() * xs) + left;
    double bottom = std::nearbyint(p->Height() * ys) + top;
    if (!jpeg) {
        // A vector picture covers its last unit too; mirrored, the box moves one unit back.
        right += 1;
        bottom += 1;
        // With a scale of -1, left 10 and width 100, a vector box first runs from 10 to -89 and
        // then moves to 9 and -90; the negative width makes TPicture::Draw mirror it.
        if (xs < 0) {
            left -= 1;
            right -= 1;
        }
        if (ys < 0) {
            top -= 1;
            bottom -= 1;
        }
    }
    const double limit = static_cast<double>(o.drawableLimit);
    for (const double v : {left, top, right, bottom})
        if (!std::isfinite(v) || v < -limit || v > limit)
            return std::nullopt;
    const double f = o.factor;
    const double dl = std::nearbyint(left * f), dt = std::nearbyint(top * f);
    return QRectF(dl, dt, std::nearbyint(right * f) - dl, std::nearbyint(bottom * f) - dt);
}

void TBackgroundPictures::Draw(QPainter& painter, const TWindowSettings& window,
                               const TRedrawOptions& options, const QRect& clip) const {
    const auto family = [&](TPictureFamily f) {
        // Slots are drawn from the highest down, so slot 1 ends up on top of its family.
        for (int k = kBackgroundSlots; k >= 1; --k) {
            const std::optional<QRectF> box = DeviceBox(window, options, {f, k});
            if (!box || box->width() == 0 || box->height() == 0)
                continue;
            Entry({f, k})->Draw(painter, *box, clip, options.OnScreen());
        }
    };
    painter.save();
    // Smooth transforms are turned on only off screen; on screen the scaling is chosen in
    // TPicture::Scaled.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !options.OnScreen());
    // JpegFirst puts the raster family underneath the vector family; otherwise the vector family
    // goes underneath.
    if (window.Backgrounds.JpegFirst) {
        family(TPictureFamily::jpeg);
        family(TPictureFamily::metafile);
    } else {
        family(TPictureFamily::metafile);
        family(TPictureFamily::jpeg);
    }
    painter.restore();
}

} // namespace zan
