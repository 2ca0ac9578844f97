// Curve data files.
#include "formats/curve_dat.h"

#include <cstdio>
#include <fstream>

#include "numerics/point_records.h"

int writeCurveDat(CMessPunktArray &points)
{
    const int n = points.size();
    int c = 2;
    // Two points sharing x pick x; fewer than two points also pick x, and one curve then holds
    // them all.
    if (n < 2 || points[0].Point[0] == points[1].Point[0])
        c = 0;
    else if (points[0].Point[1] == points[1].Point[1])
        c = 1;
    int written = 0;
    int k = 0;
    for (int s = 0; s < n; ++k) {
        int e = s + 1;
        while (e < n && points[e].Point[c] == points[s].Point[c])
            ++e;
        const int m = e - s;
        char name[32];
        std::snprintf(name, sizeof(name), "curve%03d.dat", k);
        std::ofstream out(name, std::ios::out | std::ios::trunc);
        out << m << '\n';
        for (int j = s; j < e; ++j) {
            MessPunkt &p = points[j];
            if (p.uv.n < 2)
                p.uv.resize(2);
            // The curve's m points get 0, 1/(m+1), ..., (m-1)/(m+1); for m = 3 that is 0, 0.25 and
            // 0.5.
            p.uv[0] = static_cast<double>(j - s) / (m + 1);
            p.uv[1] = k;
            writeMessPunkt(out, p) << '\n';
        }
        out.close();
        // A file whose stream failed on open or on write is not counted.
        if (!out.fail())
            ++written;
        s = e;
    }
    return written;
}
