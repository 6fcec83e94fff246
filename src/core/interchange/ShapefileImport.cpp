#include "interchange/ShapefileImport.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "calc/NumberText.h"
#include "editing/LinkOperations.h"
#include "geometry/Geographic.h"
#include "geometry/Transforms.h"
#include "model/Network.h"
#include "model/WindowSettings.h"

namespace zan {
namespace {

constexpr std::int32_t kShapeFileCode = 9994;
constexpr std::int32_t kShapeVersion = 1000;
constexpr std::size_t kHeaderBytes = 100;
constexpr std::size_t kRecordHeaderBytes = 8;
constexpr double kPlaneLimit = 512000;
constexpr double kStoredLongLatLimit = 1800000000;
constexpr double kElevationLimit = 100000; // elevations are stored when strictly inside +-this
constexpr double kElevationUnits = 1e4;
constexpr double kDegree = std::numbers::pi / 180.0;

// Layers the import puts its nodes on.
constexpr std::uint8_t kPointLayer = 1;
constexpr std::uint8_t kLineEndLayer = 2;
constexpr std::uint8_t kVertexLayer = 3;
constexpr std::uint8_t kOwnerLayer = 4;

// A batch of records is parsed, converted and then built; it closes at about this many points or
// records, so that the projection runs on long runs of points and the scratch arrays stay small.
constexpr std::size_t kBatchPoints = 65536;
constexpr std::size_t kBatchRecords = 4096;
// Bytes read from the file at a time (a longer record is read whole).
constexpr std::size_t kReadBlock = std::size_t{1} << 20;
// Longer shape point lists of one link go to the heap.
constexpr std::size_t kMaxArenaShapes = 1 << 20;
// Points of a batch worth a second thread for the projection.
constexpr std::size_t kThreadedProjection = 8192;

// ---- byte access: 32-bit integers big- and little-endian, 64-bit little-endian doubles ----

std::int32_t BigInt32(const unsigned char* p) {
    return static_cast<std::int32_t>((std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                                     (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]});
}

std::int32_t LittleInt32(const unsigned char* p) {
    return static_cast<std::int32_t>((std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) |
                                     (std::uint32_t{p[1]} << 8) | std::uint32_t{p[0]});
}

double LittleDouble(const unsigned char* p) {
    std::uint64_t u = 0;
    for (int i = 7; i >= 0; --i)
        u = (u << 8) | p[i];
    return std::bit_cast<double>(u);
}

enum class TShapeFamily { none, point, multipoint, polyline, polygon };

TShapeFamily FamilyOf(std::int32_t type) {
    switch (type) {
    case 1:
    case 11:
    case 21:
        return TShapeFamily::point;
    case 8:
    case 18:
    case 28:
        return TShapeFamily::multipoint;
    case 3:
    case 13:
    case 23:
        return TShapeFamily::polyline;
    case 5:
    case 15:
    case 25:
        return TShapeFamily::polygon;
    default:
        return TShapeFamily::none;
    }
}

// Types whose records carry Z values (the M types' measures are not read).
bool HasZ(std::int32_t type) {
    return type == 11 || type == 13 || type == 15 || type == 18;
}

void ParseHeader(const unsigned char* p, TShapeHeader& header) {
    header.FileCode = BigInt32(p);
    header.FileLength = BigInt32(p + 24);
    header.Version = LittleInt32(p + 28);
    header.ShapeType = LittleInt32(p + 32);
    header.Xmin = LittleDouble(p + 36);
    header.Ymin = LittleDouble(p + 44);
    header.Xmax = LittleDouble(p + 52);
    header.Ymax = LittleDouble(p + 60);
}

// A file read front to back through one buffer that holds at least the piece asked for.
class TShapeStream {
public:
    bool Open(const std::string& path) {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        if (error)
            return false;
        file_.reset(std::fopen(path.c_str(), "rb"));
        if (!file_)
            return false;
        size_ = size;
        return true;
    }
    std::uint64_t Size() const { return size_; }
    std::uint64_t Position() const { return position_; }

    // The next n bytes, the position moving past them; null when the file ends first. The bytes stay
    // valid until the next call.
    const unsigned char* Take(std::size_t n) {
        if (end_ - begin_ < n && !Fill(n))
            return nullptr;
        const unsigned char* at = buffer_.data() + begin_;
        begin_ += n;
        position_ += n;
        return at;
    }

private:
    bool Fill(std::size_t n) {
        const std::size_t held = end_ - begin_;
        if (begin_ > 0 && held > 0)
            std::memmove(buffer_.data(), buffer_.data() + begin_, held);
        begin_ = 0;
        end_ = held;
        if (buffer_.size() < n)
            buffer_.resize(std::max(n, kReadBlock));
        else if (buffer_.empty())
            buffer_.resize(kReadBlock);
        while (end_ < n) {
            const std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_.get());
            if (got == 0)
                return false;
            end_ += got;
        }
        return true;
    }

    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
    std::vector<unsigned char> buffer_;
    std::size_t begin_ = 0, end_ = 0; // unread bytes
    std::uint64_t position_ = 0;      // file offset of the next unread byte
    std::uint64_t size_ = 0;
};

// One record of a batch: its points are [firstPoint, firstPoint + pointCount) of the batch's arrays
// and its parts' starts [firstPart, firstPart + partCount) of partStart (relative to its first point).
struct TRecordEntry {
    std::int64_t number = 0;
    TShapeFamily family = TShapeFamily::none;
    std::size_t firstPoint = 0, pointCount = 0;
    std::size_t firstPart = 0, partCount = 0;
};

// A point converted to the plane, with the values a node or shape point made for it stores.
struct TConverted {
    double X = 0, Y = 0; // exact plane position, clamped to the plane
    std::int32_t ix = 0, iy = 0;
    double longScaled = 0, latScaled = 0; // source values x 1e7, rounded (64-bit range)
    std::int32_t long_ = 0, lat = 0;      // what the point stores
    bool fits = false;                    // both scaled values are storable
    std::int32_t elev = 0;
};

// Points made by this import, found by their scaled source coordinates and layer. Without it the
// Linear method, whose nodes keep no longitude or latitude, could never join two polylines at a
// shared end; with it, every method shares ends exactly by source coordinates.
class TMadePoints {
public:
    TNetworkPoint* Find(double x, double y, std::uint8_t layer) const {
        if (slots_.empty())
            return nullptr;
        const std::uint64_t kx = Bits(x), ky = Bits(y);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = Hash(kx, ky, layer) & mask;; i = (i + 1) & mask) {
            const Entry& e = slots_[i];
            if (e.point == nullptr)
                return nullptr;
            if (e.kx == kx && e.ky == ky && e.layer == layer)
                return e.point;
        }
    }
    void Add(double x, double y, std::uint8_t layer, TNetworkPoint* point) {
        if ((count_ + 1) * 2 > slots_.size())
            Grow();
        Put({Bits(x), Bits(y), point, layer});
        ++count_;
    }

private:
    // Entries sit in the slots themselves: a search costs one visit to memory, not two.
    struct Entry {
        std::uint64_t kx = 0, ky = 0;
        TNetworkPoint* point = nullptr; // null for a free slot
        std::uint8_t layer = 0;
    };
    // The bit pattern of a value, with -0 read as 0 (both scale from a source 0).
    static std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v + 0.0); }
    static std::size_t Hash(std::uint64_t kx, std::uint64_t ky, std::uint8_t layer) {
        std::uint64_t h = kx * 0x9E3779B97F4A7C15ull;
        h ^= (ky + layer) * 0xC2B2AE3D27D4EB4Full;
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 32;
        return static_cast<std::size_t>(h);
    }
    void Put(const Entry& e) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = Hash(e.kx, e.ky, e.layer) & mask;
        while (slots_[i].point != nullptr)
            i = (i + 1) & mask;
        slots_[i] = e;
    }
    void Grow() {
        std::vector<Entry> old(std::max<std::size_t>(1024, slots_.size() * 2));
        old.swap(slots_);
        for (const Entry& e : old) {
            if (e.point != nullptr)
                Put(e);
        }
    }
    std::vector<Entry> slots_;
    std::size_t count_ = 0;
};

// Why an import ended early.
enum class TStop { none, badFile, full, cancelled };

class TShapeImporter {
public:
    TShapeImporter(TNetwork& net, TWindowSettings& window, const TShapeProgress& progress,
                   TShapeImportResult& result)
        : net_(net), hash_(net.Hash), window_(window), progress_(progress), result_(result) {}

    // False when the settings cannot convert points (a scale of 0, a value that is not a number, an
    // undefined projection).
    bool SetUp() {
        const TGeoParameters& g = window_.Geo;
        method_ = g.ProjectionMethod;
        xt_ = g.ShapeXTranslate;
        yt_ = g.ShapeYTranslate;
        yScale_ = g.ShapeYScale;
        xScale_ = window_.ShapeImport.ShapeXScale;
        auto usable = [](double s) { return std::isfinite(s) && s != 0; };
        if (method_ < 0 || method_ > 3 || !std::isfinite(xt_) || !std::isfinite(yt_) || !usable(yScale_))
            return false;
        if (method_ == 0 && !usable(xScale_))
            return false;
        if (method_ >= 2) {
            // The projection's pivot is the centre the translations name, at the plane's origin.
            projection_ = std::make_unique<TProjProjection>(method_, -xt_, -yt_, yScale_);
            if (!projection_->Valid())
                return false;
        }
        searchTable_ = hash_.PointCount() > 0;
        return true;
    }

    // Reads the records after the main header; the stream stands at the first record.
    void Run(TShapeStream& stream, const TShapeHeader& header) {
        fileType_ = header.ShapeType;
        const std::uint64_t headerBytes =
            header.FileLength > 0 ? static_cast<std::uint64_t>(header.FileLength) * 2 : 0;
        if (headerBytes < kHeaderBytes) {
            stop_ = TStop::badFile;
            return;
        }
        const std::uint64_t limit = std::min(headerBytes, stream.Size());
        if (!searchTable_)
            SizeCells(header);
        hash_.BeginLoad();
        try {
            while (stop_ == TStop::none && stream.Position() < limit) {
                if (!ReadRecord(stream, limit))
                    stop_ = TStop::badFile;
                if (stop_ != TStop::none || records_.size() >= kBatchRecords || x_.size() >= kBatchPoints)
                    BuildBatch();
            }
            BuildBatch();
        } catch (...) {
            hash_.EndLoad();
            throw;
        }
        hash_.EndLoad();
    }

    TStop Stop() const { return stop_; }
    // Whether the network needs the interpolation of longitudes and latitudes afterwards: it had
    // points before (some may lack them), or a point was made without them.
    bool PointsWithoutLongLat() const { return searchTable_ || madeWithoutLongLat_; }

private:
    // An empty network gets the cell size that the extent of the file's box on the plane needs
    // (as the grid would grow to on the way), so that the cells are not rebuilt in the middle of a
    // large import. The box is only a hint: with a wrong one the grid rebalances as it fills.
    void SizeCells(const TShapeHeader& header) {
        double left = kPlaneLimit, right = -kPlaneLimit, top = kPlaneLimit, bottom = -kPlaneLimit;
        const double xs[] = {header.Xmin, (header.Xmin + header.Xmax) / 2, header.Xmax};
        const double ys[] = {header.Ymin, (header.Ymin + header.Ymax) / 2, header.Ymax};
        for (const double x : xs) {
            for (const double y : ys) {
                double X = std::numeric_limits<double>::quiet_NaN(), Y = X;
                if (std::isfinite(x) && std::isfinite(y))
                    ConvertOne(x, y, X, Y);
                if (!std::isfinite(X) || !std::isfinite(Y))
                    continue;
                left = std::min(left, std::clamp(X, -kPlaneLimit, kPlaneLimit));
                right = std::max(right, std::clamp(X, -kPlaneLimit, kPlaneLimit));
                top = std::min(top, std::clamp(Y, -kPlaneLimit, kPlaneLimit));
                bottom = std::max(bottom, std::clamp(Y, -kPlaneLimit, kPlaneLimit));
            }
        }
        if (left > right || top > bottom)
            return;
        std::int32_t sx = hash_.MyXCellSize, sy = hash_.MyYCellSize;
        auto cells = [&] { return ((right - left) / sx + 2) * ((bottom - top) / sy + 2); };
        while (cells() >= kCellLimit && (sx < kMaxCellSize || sy < kMaxCellSize)) {
            sx = std::min(sx * 2, kMaxCellSize);
            sy = std::min(sy * 2, kMaxCellSize);
        }
        if (sx == hash_.MyXCellSize && sy == hash_.MyYCellSize)
            return;
        // The table has no points: the window's extents stay as they are.
        const std::array<std::int32_t, 4> extents{window_.XMin, window_.YMin, window_.XMax, window_.YMax};
        hash_.RebuildWithCells(sx, sy, window_);
        window_.XMin = extents[0];
        window_.YMin = extents[1];
        window_.XMax = extents[2];
        window_.YMax = extents[3];
    }

    // ---- reading ----

    bool ReadRecord(TShapeStream& stream, std::uint64_t limit) {
        if (limit - stream.Position() < kRecordHeaderBytes)
            return false;
        const unsigned char* head = stream.Take(kRecordHeaderBytes);
        if (head == nullptr)
            return false;
        const std::int64_t words = BigInt32(head + 4);
        if (words < 2)
            return false;
        const auto length = static_cast<std::uint64_t>(words) * 2;
        if (length > limit - stream.Position())
            return false;
        const unsigned char* content = stream.Take(static_cast<std::size_t>(length));
        if (content == nullptr)
            return false;
        const std::int32_t type = LittleInt32(content);
        if (type == 0) {
            ++result_.records;
            ++result_.nullShapes;
            return true;
        }
        // Every shape of a file is of the file's type; another type cannot be read reliably.
        if (type != fileType_)
            return false;
        TRecordEntry entry;
        entry.number = result_.records + 1;
        entry.family = FamilyOf(type);
        entry.firstPoint = x_.size();
        entry.firstPart = partStart_.size();
        const bool z = HasZ(type);
        switch (entry.family) {
        case TShapeFamily::point: {
            if (length < 20)
                return false;
            AddPoint(LittleDouble(content + 4), LittleDouble(content + 12),
                     z && length >= 28 ? LittleDouble(content + 20) : 0.0);
            break;
        }
        case TShapeFamily::multipoint: {
            if (length < 40)
                return false;
            const std::int64_t n = LittleInt32(content + 36);
            if (n < 0 || 40 + 16 * static_cast<std::uint64_t>(n) > length)
                return false;
            const auto count = static_cast<std::size_t>(n);
            const bool withZ = z && 56 + 24 * static_cast<std::uint64_t>(n) <= length;
            Reserve(count);
            for (std::size_t i = 0; i < count; ++i) {
                const unsigned char* at = content + 40 + 16 * i;
                AddPoint(LittleDouble(at), LittleDouble(at + 8),
                         withZ ? LittleDouble(content + 56 + 16 * count + 8 * i) : 0.0);
            }
            break;
        }
        case TShapeFamily::polyline:
        case TShapeFamily::polygon: {
            if (length < 44)
                return false;
            const std::int64_t p = LittleInt32(content + 36);
            const std::int64_t n = LittleInt32(content + 40);
            if (p < 0 || n < 0 ||
                44 + 4 * static_cast<std::uint64_t>(p) + 16 * static_cast<std::uint64_t>(n) > length)
                return false;
            const auto parts = static_cast<std::size_t>(p);
            const auto count = static_cast<std::size_t>(n);
            const std::size_t pointsAt = 44 + 4 * parts;
            const std::size_t zAt = pointsAt + 16 * count + 16;
            const bool withZ = z && zAt + 8 * static_cast<std::uint64_t>(count) <= length;
            // Part starts within the points and never going back.
            std::int64_t previous = 0;
            for (std::size_t j = 0; j < parts; ++j) {
                const std::int64_t s = std::clamp<std::int64_t>(LittleInt32(content + 44 + 4 * j), 0, n);
                previous = std::max(previous, s);
                partStart_.push_back(static_cast<std::size_t>(previous));
            }
            Reserve(count);
            for (std::size_t i = 0; i < count; ++i) {
                const unsigned char* at = content + pointsAt + 16 * i;
                AddPoint(LittleDouble(at), LittleDouble(at + 8),
                         withZ ? LittleDouble(content + zAt + 8 * i) : 0.0);
            }
            break;
        }
        case TShapeFamily::none:
            return false;
        }
        entry.pointCount = x_.size() - entry.firstPoint;
        entry.partCount = partStart_.size() - entry.firstPart;
        records_.push_back(entry);
        ++result_.records;
        return true;
    }

    void Reserve(std::size_t more) {
        const std::size_t want = x_.size() + more;
        if (want > x_.capacity()) {
            const std::size_t grown = std::max(want, 2 * x_.capacity());
            x_.reserve(grown);
            y_.reserve(grown);
            z_.reserve(grown);
        }
    }
    void AddPoint(double x, double y, double z) {
        x_.push_back(x);
        y_.push_back(y);
        z_.push_back(z);
    }

    // ---- converting ----

    // The plane positions of every point of the batch into X_, Y_; NaN where a point cannot be placed
    // (a source value that is not finite, a conversion that overflows or a projection that fails).
    void ConvertBatch() {
        const std::size_t n = x_.size();
        X_.resize(n);
        Y_.resize(n);
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        for (std::size_t i = 0; i < n; ++i) {
            const double x = x_[i], y = y_[i];
            if (!std::isfinite(x) || !std::isfinite(y)) {
                X_[i] = Y_[i] = nan;
                continue;
            }
            switch (method_) {
            case 0:
                X_[i] = (x + xt_) * xScale_;
                Y_[i] = (y + yt_) * yScale_;
                break;
            case 1:
                X_[i] = std::cos(y * kDegree) * -yScale_ * (x + xt_);
                Y_[i] = (y + yt_) * yScale_;
                break;
            default:
                X_[i] = x;
                Y_[i] = y;
                break;
            }
        }
        if (method_ >= 2) {
            // Points that were not finite stay so: PROJ is given the others only.
            projX_.clear();
            projY_.clear();
            projIndex_.clear();
            for (std::size_t i = 0; i < n; ++i) {
                if (std::isfinite(X_[i])) {
                    projIndex_.push_back(i);
                    projX_.push_back(X_[i]);
                    projY_.push_back(Y_[i]);
                }
            }
            Project(projX_.data(), projY_.data(), projX_.size());
            for (std::size_t k = 0; k < projIndex_.size(); ++k) {
                X_[projIndex_[k]] = projX_[k];
                Y_[projIndex_[k]] = projY_[k];
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (!std::isfinite(X_[i]) || !std::isfinite(Y_[i]))
                X_[i] = Y_[i] = nan;
        }
    }

    // The projection of n points in place, the second half on a second thread with a projection of
    // its own when there are many.
    void Project(double* x, double* y, std::size_t n) {
        if (n < kThreadedProjection) {
            projection_->ForwardMany(x, y, n);
            return;
        }
        if (!second_)
            second_ = std::make_unique<TProjProjection>(method_, -xt_, -yt_, yScale_);
        const std::size_t half = n / 2;
        std::thread helper;
        try {
            helper = std::thread([&] { second_->ForwardMany(x + half, y + half, n - half); });
        } catch (const std::system_error&) {
            projection_->ForwardMany(x, y, n);
            return;
        }
        projection_->ForwardMany(x, y, half);
        helper.join();
    }

    bool Placeable(std::size_t i) const { return !std::isnan(X_[i]); }

    TConverted Converted(std::size_t i) const { return Convert(x_[i], y_[i], z_[i], X_[i], Y_[i]); }

    TConverted Convert(double x, double y, double z, double X, double Y) const {
        TConverted c;
        c.X = std::clamp(X, -kPlaneLimit, kPlaneLimit);
        c.Y = std::clamp(Y, -kPlaneLimit, kPlaneLimit);
        c.ix = PlaneCoordinate(c.X);
        c.iy = PlaneCoordinate(c.Y);
        c.longScaled = RoundHalfEven(x * kLongLatUnits);
        c.latScaled = RoundHalfEven(y * kLongLatUnits);
        const bool longFits = std::fabs(c.longScaled) <= kStoredLongLatLimit;
        const bool latFits = std::fabs(c.latScaled) <= kStoredLongLatLimit;
        c.fits = longFits && latFits;
        c.long_ = longFits ? RealToInt32(c.longScaled) : 0;
        c.lat = latFits ? RealToInt32(c.latScaled) : 0;
        if (z > -kElevationLimit && z < kElevationLimit)
            c.elev = RealToInt32(z * kElevationUnits);
        return c;
    }

    // ---- placing points ----

    // The point for `c` on `layer`: one made earlier by this import from the same source values, an
    // existing one the table finds by longitude and latitude in the cell of the position (shape
    // points only when shapeOk), or a new node. Null when the table can take no more nodes.
    TNetworkPoint* Place(const TConverted& c, std::uint8_t layer, bool shapeOk, bool& made) {
        made = false;
        if (TNetworkPoint* p = made_.Find(c.longScaled, c.latScaled, layer))
            return p;
        // Linear nodes keep no longitude or latitude: a (0, 0) search would find them all.
        if (searchTable_ && c.fits && !(method_ == 0 && c.long_ == 0 && c.lat == 0)) {
            TNode* n = nullptr;
            TShapePoint* sp = nullptr;
            if (hash_.SearchLongLat(c.ix, c.iy, c.long_, c.lat, layer, n, sp, shapeOk))
                return n != nullptr ? static_cast<TNetworkPoint*>(n) : sp;
        }
        TNode* node = NewNode(c, layer);
        if (node == nullptr)
            return nullptr;
        made_.Add(c.longScaled, c.latScaled, layer, node);
        made = true;
        return node;
    }

    // A node from the network's template at the converted position.
    TNode* NewNode(const TConverted& c, std::uint8_t layer) {
        THashEntry* cell = nullptr;
        TNode* node = hash_.InsertNode(c.ix, c.iy, 0, true, cell);
        if (node == nullptr) {
            // The grid is full where the node goes: spread it and try once more.
            hash_.Rebalance(window_);
            node = hash_.InsertNode(c.ix, c.iy, 0, true, cell);
            if (node == nullptr)
                return nullptr;
        }
        hash_.SetRealPosition(*node, c.X, c.Y);
        node->Layer = layer;
        Locate(*node, c);
        ++result_.nodesMade;
        return node;
    }

    void Locate(TNetworkPoint& p, const TConverted& c) {
        if (method_ != 0) {
            p.long_ = c.long_;
            p.lat = c.lat;
        }
        if (p.long_ == 0 || p.lat == 0)
            madeWithoutLongLat_ = true;
        p.elev = c.elev;
        if (THashEntry* cell = hash_.Address(c.ix, c.iy))
            cell->updatelonglat(p);
    }

    // "N12", "L12", "L12-2".
    void Name(TText& label, char prefix, std::int64_t record, std::size_t part) {
        name_.assign(1, prefix);
        std::array<char, 24> digits{};
        char* end = std::to_chars(digits.data(), digits.data() + digits.size(), record).ptr;
        name_.append(digits.data(), end);
        if (part > 1) {
            name_ += '-';
            end = std::to_chars(digits.data(), digits.data() + digits.size(), part).ptr;
            name_.append(digits.data(), end);
        }
        label.AssignIn(hash_.Arena(), name_);
    }

    // ---- building ----

    void BuildBatch() {
        if (records_.empty()) {
            ClearBatch();
            return;
        }
        ConvertBatch();
        for (const TRecordEntry& r : records_) {
            if (stop_ == TStop::full)
                break;
            switch (r.family) {
            case TShapeFamily::point:
            case TShapeFamily::multipoint:
                BuildPoints(r);
                break;
            case TShapeFamily::polyline:
                BuildPolyline(r);
                break;
            case TShapeFamily::polygon:
                BuildPolygon(r);
                break;
            case TShapeFamily::none:
                break;
            }
        }
        ClearBatch();
        if (stop_ == TStop::none && progress_ && !progress_(result_.records))
            stop_ = TStop::cancelled;
    }

    void ClearBatch() {
        records_.clear();
        x_.clear();
        y_.clear();
        z_.clear();
        partStart_.clear();
    }

    void BuildPoints(const TRecordEntry& r) {
        for (std::size_t i = r.firstPoint; i < r.firstPoint + r.pointCount; ++i) {
            if (!Placeable(i)) {
                ++result_.badPoints;
                continue;
            }
            bool made = false;
            TNetworkPoint* p = Place(Converted(i), kPointLayer, false, made);
            if (p == nullptr) {
                stop_ = TStop::full;
                return;
            }
            if (made) {
                TNode* node = p->AsNode();
                Name(node->alabel, 'N', r.number, 1);
                node->NInteger = static_cast<std::int32_t>(
                    std::min<std::int64_t>(r.number, std::numeric_limits<std::int32_t>::max()));
            }
        }
    }

    // Points [first, last] of the record that can be placed, into valid_; the others are counted.
    void CollectPlaceable(std::size_t first, std::size_t last) {
        valid_.clear();
        for (std::size_t i = first; i <= last; ++i) {
            if (Placeable(i))
                valid_.push_back(i);
            else
                ++result_.badPoints;
        }
    }

    // The points of part j of the record: [begin, end) of the batch's arrays.
    std::pair<std::size_t, std::size_t> PartRange(const TRecordEntry& r, std::size_t j) const {
        const std::size_t s = partStart_[r.firstPart + j];
        const std::size_t e = j + 1 < r.partCount ? partStart_[r.firstPart + j + 1] : r.pointCount;
        return {r.firstPoint + s, r.firstPoint + e};
    }

    void BuildPolyline(const TRecordEntry& r) {
        for (std::size_t j = 0; j < r.partCount && stop_ != TStop::full; ++j) {
            const auto [begin, end] = PartRange(r, j);
            if (begin == end) {
                ++result_.partsSkipped;
                continue;
            }
            CollectPlaceable(begin, end - 1);
            if (valid_.empty()) {
                ++result_.partsSkipped;
                continue;
            }
            const TConverted first = Converted(valid_.front());
            const TConverted last = Converted(valid_.back());
            bool made = false;
            TNetworkPoint* pa = Place(first, kLineEndLayer, false, made);
            TNetworkPoint* pb = pa != nullptr ? Place(last, kLineEndLayer, false, made) : nullptr;
            if (pa == nullptr || pb == nullptr) {
                stop_ = TStop::full;
                return;
            }
            TNode* a = pa->AsNode();
            TNode* b = pb->AsNode();
            if (a == b || FindLinkBetween(net_, *a, *b) != nullptr) {
                ++result_.partsSkipped;
                continue;
            }
            TLink* l1 = nullptr;
            TLink* l2 = nullptr;
            TLinkValues* link =
                hash_.InsertLink(*a, *b, l1, l2, net_.LinkDef.AttributeCount(net_.InitialLink.LType), true);
            // A link made now is drawn and comes and goes with its end nodes, as a plotted one.
            link->IsDrawnL = true;
            link->IsNodeDelete = true;
            link->Mark = false;
            Name(link->alabel, 'L', r.number, j + 1);
            ++result_.linksMade;
            // Interior points in order, leaving out those on the previous kept position and, at the
            // end, those on the last point.
            kept_.clear();
            std::int32_t px = first.ix, py = first.iy;
            for (std::size_t k = 1; k + 1 < valid_.size(); ++k) {
                const std::size_t i = valid_[k];
                const std::int32_t ix = PlaneCoordinate(std::clamp(X_[i], -kPlaneLimit, kPlaneLimit));
                const std::int32_t iy = PlaneCoordinate(std::clamp(Y_[i], -kPlaneLimit, kPlaneLimit));
                if (ix == px && iy == py)
                    continue;
                kept_.push_back(i);
                px = ix;
                py = iy;
            }
            while (!kept_.empty()) {
                const std::size_t i = kept_.back();
                if (PlaneCoordinate(std::clamp(X_[i], -kPlaneLimit, kPlaneLimit)) != last.ix ||
                    PlaneCoordinate(std::clamp(Y_[i], -kPlaneLimit, kPlaneLimit)) != last.iy)
                    break;
                kept_.pop_back();
            }
            // The shape point list in the network's arena, as a network file gives it.
            if (!kept_.empty() && link->ShapePoints.capacity() == 0 && kept_.size() <= kMaxArenaShapes)
                link->ShapePoints.UseStorage(hash_.Arena(), static_cast<std::uint32_t>(kept_.size()));
            for (const std::size_t i : kept_) {
                const TConverted c = Converted(i);
                TShapePoint* sp = hash_.InsertShapePoint(c.ix, c.iy, *link,
                                                         static_cast<std::int32_t>(link->ShapePoints.size()));
                if (sp == nullptr)
                    continue; // off the grid: cannot happen within the plane
                hash_.SetRealPosition(*sp, c.X, c.Y);
                Locate(*sp, c);
                ++result_.shapePoints;
            }
        }
    }

    void BuildPolygon(const TRecordEntry& r) {
        for (std::size_t j = 0; j < r.partCount && stop_ != TStop::full; ++j) {
            const auto [begin, end] = PartRange(r, j);
            // The ring's last point closes it and is left out.
            if (end - begin < 2)
                continue;
            CollectPlaceable(begin, end - 2);
            ring_.clear();
            ringSource_.clear();
            for (const std::size_t i : valid_) {
                bool made = false;
                TNetworkPoint* v = Place(Converted(i), kVertexLayer, true, made);
                if (v == nullptr) {
                    stop_ = TStop::full;
                    return;
                }
                ring_.push_back(v);
                ringSource_.push_back(i);
            }
            DropRepeatedVertices();
            if (ring_.size() < 2)
                continue;
            if (!MakeOwner(r)) {
                stop_ = TStop::full;
                return;
            }
        }
    }

    // A point visited twice by a ring is one vertex of its polygon (the first visit).
    void DropRepeatedVertices() {
        sorted_.assign(ring_.begin(), ring_.end());
        std::sort(sorted_.begin(), sorted_.end());
        if (std::adjacent_find(sorted_.begin(), sorted_.end()) == sorted_.end())
            return;
        std::size_t out = 0;
        seen_.clear();
        for (std::size_t k = 0; k < ring_.size(); ++k) {
            if (std::find(seen_.begin(), seen_.end(), ring_[k]) != seen_.end())
                continue;
            // seen_ stays small unless a ring repeats many points; a sorted insert keeps it searchable.
            seen_.insert(std::upper_bound(seen_.begin(), seen_.end(), ring_[k]), ring_[k]);
            ring_[out] = ring_[k];
            ringSource_[out] = ringSource_[k];
            ++out;
        }
        ring_.resize(out);
        ringSource_.resize(out);
    }

    // The owner of the ring in ring_: a new node on the owner layer at the polygon's centroid (with
    // two vertices, the converted midpoint of the two), owning the vertices in order.
    bool MakeOwner(const TRecordEntry& r) {
        const std::size_t i0 = ringSource_[0], i1 = ringSource_[1];
        const double mx = (x_[i0] + x_[i1]) / 2, my = (y_[i0] + y_[i1]) / 2, mz = (z_[i0] + z_[i1]) / 2;
        double X = std::numeric_limits<double>::quiet_NaN(), Y = X;
        if (ring_.size() >= 3) {
            polygon_.Clear();
            for (TNetworkPoint* v : ring_)
                polygon_.Add(v);
            X = polygon_.Centroid(true);
            Y = polygon_.Centroid(false);
            polygon_.Clear();
        } else {
            ConvertOne(mx, my, X, Y);
        }
        if (!std::isfinite(X) || !std::isfinite(Y)) {
            // The midpoint could not be converted: the first vertex's position.
            X = X_[i0];
            Y = Y_[i0];
        }
        const TConverted c = Convert(mx, my, mz, X, Y);
        TNode* owner = NewNode(c, kOwnerLayer);
        if (owner == nullptr)
            return false;
        owner->long_ = 0;
        owner->lat = 0;
        madeWithoutLongLat_ = true;
        for (TNetworkPoint* v : ring_) {
            owner->MyPolygonList.Add(v);
            v->YourPolygonList.Add(owner);
        }
        owner->UpdateRectangleOnly();
        Name(owner->alabel, 'N', r.number, 1);
        ++result_.polygons;
        return true;
    }

    void ConvertOne(double x, double y, double& X, double& Y) const {
        switch (method_) {
        case 0:
            X = (x + xt_) * xScale_;
            Y = (y + yt_) * yScale_;
            break;
        case 1:
            X = std::cos(y * kDegree) * -yScale_ * (x + xt_);
            Y = (y + yt_) * yScale_;
            break;
        default: {
            TRealPoint at;
            if (projection_->Forward(x, y, at)) {
                X = at.x;
                Y = at.y;
            }
            break;
        }
        }
    }

    TNetwork& net_;
    THashTable& hash_;
    TWindowSettings& window_;
    const TShapeProgress& progress_;
    TShapeImportResult& result_;

    std::int32_t method_ = 0;
    double xt_ = 0, yt_ = 0, xScale_ = 1, yScale_ = 1;
    std::unique_ptr<TProjProjection> projection_;
    std::unique_ptr<TProjProjection> second_; // the second thread's
    bool searchTable_ = false;                // the network had points before: look for them too
    bool madeWithoutLongLat_ = false;
    std::int32_t fileType_ = 0;
    TStop stop_ = TStop::none;
    TMadePoints made_;

    std::vector<TRecordEntry> records_;  // the batch's records
    std::vector<double> x_, y_, z_;      // source coordinates of the batch's points
    std::vector<std::size_t> partStart_; // part starts of the batch's records
    std::vector<double> X_, Y_;          // their plane positions, NaN where not placeable
    std::vector<double> projX_, projY_;
    std::vector<std::size_t> projIndex_;
    // Scratch of one part.
    std::vector<std::size_t> valid_, kept_, ringSource_;
    std::vector<TNetworkPoint*> ring_, sorted_, seen_;
    TMyPolygonList polygon_;
    std::string name_;
};

// Longitudes and latitudes of the points that have none (polygon owners, and points the network had
// without them), by the least-squares interpolation over the import's range.
void InterpolateLongLat(TNetwork& net, TWindowSettings& window) {
    TGeoParameters& g = window.Geo;
    const std::int32_t method = g.ProjectionMethod;
    g.ProjectionMethod = 0;
    try {
        ComputeLongLatFromXY(net, window);
    } catch (...) {
        g.ProjectionMethod = method;
        throw;
    }
    g.ProjectionMethod = method;
}

// What every import that changed the network ends with: the interpolation (methods 1 to 3, when
// some point lacks a longitude or latitude), the network's cells rebuilt around the new points, and
// the network marked modified.
void FinishImport(TNetwork& net, TWindowSettings& window, TShapeImportResult& result, bool interpolate) {
    result.changed = result.nodesMade + result.linksMade + result.shapePoints > 0;
    if (!result.changed)
        return;
    net.Modified = true;
    if (window.Geo.ProjectionMethod != 0 && interpolate)
        InterpolateLongLat(net, window);
    Transform(net, window, TransformAction::DoNothing);
}

double RoundToHundredths(double v) {
    return RoundHalfEven(v * 100) / 100;
}

} // namespace

bool ReadShapeHeader(const std::string& path, TShapeHeader& header) {
    TShapeStream stream;
    if (!stream.Open(path) || stream.Size() < kHeaderBytes)
        return false;
    const unsigned char* p = stream.Take(kHeaderBytes);
    if (p == nullptr)
        return false;
    TShapeHeader read;
    ParseHeader(p, read);
    if (read.FileCode != kShapeFileCode)
        return false;
    header = read;
    return true;
}

TShapeImportResult ImportShapefile(TNetwork& net, TWindowSettings& window, const std::string& path,
                                   const TShapeProgress& progress) {
    TShapeImportResult result;
    TShapeStream stream;
    if (!stream.Open(path) || stream.Size() < kHeaderBytes)
        return result;
    const unsigned char* p = stream.Take(kHeaderBytes);
    if (p == nullptr)
        return result;
    TShapeHeader header;
    ParseHeader(p, header);
    if (header.FileCode != kShapeFileCode || header.Version != kShapeVersion ||
        FamilyOf(header.ShapeType) == TShapeFamily::none)
        return result;

    TShapeImporter importer(net, window, progress, result);
    if (!importer.SetUp()) {
        result.settingsRejected = true;
        return result;
    }
    try {
        importer.Run(stream, header);
    } catch (...) {
        FinishImport(net, window, result, true);
        throw;
    }
    FinishImport(net, window, result, importer.PointsWithoutLongLat());
    result.ok = importer.Stop() == TStop::none || importer.Stop() == TStop::cancelled;
    result.cancelled = importer.Stop() == TStop::cancelled;
    result.networkFull = importer.Stop() == TStop::full;
    return result;
}

bool SuggestShapeSettings(const std::string& path, TWindowSettings& window) {
    TShapeHeader header;
    if (!ReadShapeHeader(path, header))
        return false;
    const double cx = (header.Xmin + header.Xmax) / 2;
    const double cy = (header.Ymin + header.Ymax) / 2;
    if (!std::isfinite(cx) || !std::isfinite(cy))
        return false;
    TGeoParameters& g = window.Geo;
    TShapeImportSettings& s = window.ShapeImport;
    g.ShapeXTranslate = RoundToHundredths(-cx) + 0.0;
    g.ShapeYTranslate = RoundToHundredths(-cy) + 0.0;
    const bool degrees = header.Xmin >= -180 && header.Xmax <= 180 && header.Ymin >= -90 && header.Ymax <= 90;
    // A scale that rounds to 0 would put every point at one place: it is kept unrounded.
    auto rounded = [](double v) {
        const double r = RoundToHundredths(v);
        return r != 0 ? r : v;
    };
    if (degrees) {
        const double perDegree = s.MilesPerDegLat * s.ShapeScale;
        g.ShapeYScale = rounded(-perDegree);
        s.ShapeXScale = rounded(std::cos(cy * kDegree) * perDegree);
    } else {
        const double extent = std::max(header.Xmax - header.Xmin, header.Ymax - header.Ymin);
        if (extent > 0 && std::isfinite(extent)) {
            // North is up on screen with a negative Y scale, as for a box in degrees; a positive
            // one would show the file upside down.
            const double scale = rounded(32000 / extent);
            s.ShapeXScale = scale;
            g.ShapeYScale = -scale;
        }
    }
    return true;
}

double ComputeMilesPerDegLat(double xTranslate, double yTranslate) {
    const double lon = -xTranslate;
    const double lat = -yTranslate;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    if (!std::isfinite(lon) || !std::isfinite(lat) || lat < -90 || lat + 1 > 90)
        return nan;
    // The projection is centred on the point's own meridian: one degree north is straight up.
    const TRealPoint centre = TransverseMercatorMiles(lon, lat, lon);
    const TRealPoint north = TransverseMercatorMiles(lon, lat + 1, lon);
    const double miles = std::hypot(north.x - centre.x, north.y - centre.y);
    return std::isfinite(miles) ? RoundToHundredths(miles) : nan;
}

std::string ShapeImportSummary(const TShapeImportResult& result) {
    if (result.settingsRejected)
        return kTransformValuesError;
    std::string text = std::to_string(result.records) + " records read: " + std::to_string(result.nodesMade) +
                       " nodes, " + std::to_string(result.linksMade) + " links, " +
                       std::to_string(result.shapePoints) + " shape points, " +
                       std::to_string(result.polygons) + " polygons made";
    if (result.badPoints > 0)
        text += "; " + std::to_string(result.badPoints) + " points skipped (coordinates not finite)";
    // A failure is reported by the caller, with the program's message.
    if (result.networkFull)
        text += "; stopped: the network can take no more nodes";
    else if (result.cancelled)
        text += "; stopped";
    return text;
}

} // namespace zan
