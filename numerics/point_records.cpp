#include "numerics/point_records.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/file_size.h"

namespace {

// A non-finite value is written as `replacement`.
double finiteOr(double value, double replacement) { return std::isfinite(value) ? value : replacement; }

void writeVectorItem(std::ostream &out, const char *key, const Vector &v) {
    if (v.n <= 0)
        return;
    out << key;
    writeVector(out, v);
}

// The key matches keyword when both agree on the keyword's first `length` characters.
bool keyMatches(const std::string &key, const char *keyword, std::size_t length) {
    return key.size() >= length && key.compare(0, length, keyword, length) == 0;
}

// Unit length when longer than 1e-8, otherwise empty.  A vector whose squared length overflows
// is first divided by its largest component.
void normalizeOrClear(Vector &v) {
    double length = norm(v);
    if (!std::isfinite(length)) {
        double largest = 0.0;
        for (int i = 0; i < v.n; ++i)
            largest = std::fmax(largest, std::fabs(v[i]));
        if (std::isfinite(largest)) {
            v.divideBy(largest);
            length = norm(v);
        }
    }
    if (std::isfinite(length) && length > 1e-8)
        v.normalize();
    else
        v.resize(0);
}

// Resets the fields the text record sets.
void clearTextFields(MessPunkt &p) {
    p.Point.resize(0);
    p.uv.resize(0);
    p.Normal.resize(0);
    p.SurfNormal.resize(0);
    p.ot.resize(0);
    p.Tangent.resize(0);
    p.group = -1;
    p.weight = 0.0;
    p.AbsErr = 0.0;
    p.dist2 = 1e10;
}

// Reads the items of one line.  Ends at the line's end, at a key without "=", or at a
// value that does not read.  False when the line gives a point that does not read or has fewer
// than three components.
bool readItems(MessPunkt &p, std::istringstream &items) {
    for (;;) {
        items >> std::ws;
        std::string key;
        std::getline(items, key, '=');
        if (items.fail() || items.eof())
            return true;  // no "=" follows: nothing more to read on this line
        bool ok = true;
        if (keyMatches(key, "Point", 1)) {
            p.Point.resize(0);
            if (readVector(items, p.Point).fail())
                return false;  // the Vector reader has said why
            if (p.Point.n > 0 && p.Point.n < 3) {
                std::cout << "point record: a point of " << p.Point.n << " component" << (p.Point.n > 1 ? "s" : "")
                          << " gives no point" << std::endl;
                return false;
            }
        } else if (keyMatches(key, "uv", 2)) {
            p.uv.resize(0);
            ok = !readVector(items, p.uv).fail();
        } else if (keyMatches(key, "Normal", 1)) {
            p.Normal.resize(0);
            ok = !readVector(items, p.Normal).fail();
            normalizeOrClear(p.Normal);
        } else if (keyMatches(key, "ot", 2)) {
            p.ot.resize(0);
            ok = !readVector(items, p.ot).fail();
            normalizeOrClear(p.ot);
        } else if (keyMatches(key, "Tangent", 7)) {
            p.Tangent.resize(0);
            ok = !readVector(items, p.Tangent).fail();
            normalizeOrClear(p.Tangent);
        } else if (keyMatches(key, "AbsErr", 6)) {
            ok = !(items >> p.AbsErr).fail();
        } else if (keyMatches(key, "weight", 6)) {
            ok = !(items >> p.weight).fail();
        } else if (keyMatches(key, "SurfNormal", 10)) {
            p.SurfNormal.resize(0);
            ok = !readVector(items, p.SurfNormal).fail();
        } else if (keyMatches(key, "dist", 4)) {
            ok = !(items >> p.dist2).fail();
        } else if (keyMatches(key, "group", 5)) {
            ok = !(items >> p.group).fail();
        }
        // An unknown key reads no value: the text after its "=" is taken as the next key.
        if (!ok)
            return true;
    }
}

// The cache path: the stem of path and the suffix.
std::string cachePath(const char *path, const char *suffix) {
    std::string stem(path);
    stripExtension(stem);
    return stem + suffix;
}

bool openForWriting(std::ofstream &out, const std::string &path) {
    out.open(path, std::ios::out | std::ios::binary | std::ios::trunc);
    return out.is_open() && out.good();
}

// The uv cache entry of one point.
void writeUvBytes(const Vector &uv, std::ostream &out) {
    const bool pair = uv.n == 2;
    writeDoubleBinary(out, pair ? uv.data[0] : 0.0);
    writeDoubleBinary(out, pair ? uv.data[1] : 0.0);
}

// Writes the cache of count points reached through point(i) (a Vector).
template <class Entry>
bool writeCache(const std::string &path, int count, Entry entry) {
    std::ofstream out;
    if (!openForWriting(out, path))
        return false;
    for (int i = 0; i < count; ++i)
        entry(i, out);
    out.close();
    return !out.fail();
}

// Capacity for `more` further records, kept within the int range.
void reserveMore(CMessPunktArray &points, std::int64_t more) {
    std::int64_t wanted = points.count + more;
    if (wanted > INT_MAX / 2)
        wanted = INT_MAX / 2;
    if (wanted > points.capacity)
        points.reserve(static_cast<int>(wanted));
}

// The points of the caches.  S is the point cache's size; the parameter cache is read
// when it exists.  False, with the array at its former count, when a size is not a whole
// number of records or the data ends early.
bool readCaches(CMessPunktArray &points, const char *path, std::int64_t S, int every) {
    const std::string pointCache = cachePath(path, ".point");
    const std::string uvCache = cachePath(path, ".uv");
    if (S % 24 != 0) {
        std::cout << "readPointFile: point cache " << pointCache << " of " << S
                  << " bytes holds no whole number of points" << std::endl;
        return false;
    }
    const std::int64_t U = fileSize(uvCache.c_str());
    if (U != -1 && U % 8 != 0) {
        std::cout << "readPointFile: parameter cache " << uvCache << " of " << U
                  << " bytes holds no whole number of parameters" << std::endl;
        return false;
    }

    const int former = points.count;
    std::ifstream in(pointCache, std::ios::in | std::ios::binary);
    if (!in.is_open())
        return false;
    const std::int64_t total = S / 24;
    reserveMore(points, total / every);
    for (std::int64_t i = 0; i < total; ++i) {
        double x = 0.0, y = 0.0, z = 0.0;
        readDoubleBinary(in, x);
        readDoubleBinary(in, y);
        readDoubleBinary(in, z);
        if (in.fail()) {
            std::cout << "readPointFile: point cache " << pointCache << " ends early" << std::endl;
            points.count = former;
            return false;
        }
        if (i % every != 0)
            continue;
        MessPunkt p;
        p.Point = Vector(x, y, z);
        p.uv = Vector(0.0, 0.0);
        p.auxVector.resize(2);
        p.weight = 1.0;
        if (points.append(p) < 0) {
            points.count = former;
            return false;
        }
    }

    if (U > 0) {
        std::ifstream uvIn(uvCache, std::ios::in | std::ios::binary);
        const std::int64_t pairs = U / 16;
        int next = former;
        for (std::int64_t j = 0; j < pairs && next < points.count && uvIn.good(); ++j) {
            double u = 0.0, v = 0.0;
            readDoubleBinary(uvIn, u);
            readDoubleBinary(uvIn, v);
            if (uvIn.fail())
                break;
            if (j % every != 0)
                continue;
            points.items[next].uv = Vector(u, v);
            ++next;
        }
    }
    return true;
}

bool readTextPoints(CMessPunktArray &points, const char *path, int every) {
    std::ifstream in(path);
    if (!in.is_open() || !in.good())
        return false;
    const std::int64_t S = fileSize(path);
    reserveMore(points, (S > 0 ? S : 0) / 20 / every);
    MessPunkt work;
    long long counter = 0;
    while (in.peek() != std::char_traits<char>::eof()) {
        readMessPunkt(work, in);
        if (work.Point.n == 0)
            continue;
        work.uv.resize(2);
        work.auxVector.resize(2);
        ++counter;
        if (counter % every == 0)
            points.append(work);
    }
    return true;
}

}  // namespace

std::ostream &writeMessPunkt(std::ostream &out, const MessPunkt &p) {
    out << "Point=";
    writeVector(out, p.Point);
    writeVectorItem(out, " uv=", p.uv);
    writeVectorItem(out, " Normal=", p.Normal);
    writeVectorItem(out, " ot=", p.ot);
    writeVectorItem(out, " Tangent=", p.Tangent);
    writeVectorItem(out, " SurfNormal=", p.SurfNormal);
    out << " group=" << p.group;
    out << " AbsErr=" << finiteOr(p.AbsErr, 0.0);
    out << " weight=" << finiteOr(p.weight, 1.0);
    out << " dist2=" << finiteOr(p.dist2, 0.0);
    return out;
}

std::istream &readMessPunkt(MessPunkt &p, std::istream &in) {
    clearTextFields(p);
    std::string line;
    std::getline(in, line);
    std::istringstream items(line);
    if (!readItems(p, items))
        clearTextFields(p);  // nothing of a line whose point does not read

    if (p.Normal.n == 3 && p.Tangent.n == 3 && p.ot.n == 0)
        p.ot = crossProduct(p.Tangent, p.Normal);
    p.boundaryCode = 9;
    return in;
}

bool readPointFile(CMessPunktArray &points, const char *path, int every) {
    if (path == nullptr || *path == '\0')
        return false;
    if (every < 1)
        every = 1;
    const std::int64_t S = fileSize(cachePath(path, ".point").c_str());
    if (S != -1)
        return readCaches(points, path, S, every);
    return readTextPoints(points, path, every);
}

bool writePointCache(const CMessPunktArray &points, const char *path) {
    const bool written = writeCache(cachePath(path, ".point"), points.count,
                                    [&](int i, std::ostream &out) { writePointBytes(points.items[i].Point, out); });
    return writeUvCache(points, path) && written;
}

bool writeUvCache(const CMessPunktArray &points, const char *path) {
    return writeCache(cachePath(path, ".uv"), points.count,
                      [&](int i, std::ostream &out) { writeUvBytes(points.items[i].uv, out); });
}

bool writeSubsetPointCache(const CMessPunktSubset &points, const char *path) {
    const bool written = writeCache(cachePath(path, ".point"), points.size(),
                                    [&](int i, std::ostream &out) { writePointBytes(points[i].Point, out); });
    return writeSubsetUvCache(points, path) && written;
}

bool writeSubsetUvCache(const CMessPunktSubset &points, const char *path) {
    return writeCache(cachePath(path, ".uv"), points.size(),
                      [&](int i, std::ostream &out) { writeUvBytes(points[i].uv, out); });
}

void stripExtension(std::string &path) {
    const std::string::size_type dot = path.rfind('.');
    if (dot != std::string::npos)
        path.erase(dot);
}

std::ostream &writeMessPunktBinary(const MessPunkt &p, std::ostream &out) {
    p.Point.writeVectorBinary(out);
    p.uv.writeVectorBinary(out);
    p.Normal.writeVectorBinary(out);
    p.SurfNormal.writeVectorBinary(out);
    p.auxVector.writeVectorBinary(out);
    writeDoubleBinary(out, p.AbsErr);
    writeDoubleBinary(out, p.weight);
    return writeDoubleBinary(out, p.dist2);
}

std::istream &readMessPunktBinary(MessPunkt &p, std::istream &in) {
    p.Point.readVectorBinary(in);
    p.uv.readVectorBinary(in);
    p.Normal.readVectorBinary(in);
    p.SurfNormal.readVectorBinary(in);
    p.auxVector.readVectorBinary(in);
    readDoubleBinary(in, p.AbsErr);
    readDoubleBinary(in, p.weight);
    return readDoubleBinary(in, p.dist2);
}

std::ostream &writePointBytes(const Vector &point, std::ostream &out) {
    for (int c = 0; c < 3; ++c)
        writeDoubleBinary(out, c < point.n ? point.data[c] : 0.0);
    return out;
}
