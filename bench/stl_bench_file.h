#pragma once
// The binary STL file of the import benchmarks: a wavy height field over 0..100 x 0..100 of
// 2 * 708 * 707 = 1001112 triangles, written once per process under /tmp and removed at exit.

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace benchstl {

// The process's peak resident memory so far, in megabytes (run one benchmark per process to
// read it for that benchmark).
inline double peakResidentMegabytes()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

const int kColumns = 708;
const int kRows = 707;
const double kSize = 100.0;

inline double heightAt(double x, double y) { return 3.0 * std::sin(0.15 * x) * std::cos(0.11 * y) + 0.02 * x; }

inline const std::string &heightFieldStl()
{
    static const std::string path = [] {
        const std::string p = "/tmp/velmora-mesh-import-bench-" + std::to_string(long(getpid())) + ".stl";
        static std::string removeAtExit;
        removeAtExit = p;
        std::atexit([] { std::remove(removeAtExit.c_str()); });
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        char header[80] = {0};
        out.write(header, 80);
        const std::uint32_t count = std::uint32_t(2 * kColumns * kRows);
        out.write(reinterpret_cast<const char *>(&count), 4);
        auto corner = [](int i, int j, float *p) {
            const double x = kSize * i / kColumns, y = kSize * j / kRows;
            p[0] = float(x);
            p[1] = float(y);
            p[2] = float(heightAt(x, y));
        };
        std::vector<char> record(50, 0);
        for (int j = 0; j < kRows; ++j) {
            for (int i = 0; i < kColumns; ++i) {
                float c[4][3];
                corner(i, j, c[0]);
                corner(i + 1, j, c[1]);
                corner(i + 1, j + 1, c[2]);
                corner(i, j + 1, c[3]);
                const int tri[2][3] = {{0, 1, 2}, {0, 2, 3}};
                for (const auto &t : tri) {
                    float values[12] = {0, 0, 1};
                    for (int k = 0; k < 3; ++k)
                        for (int a = 0; a < 3; ++a)
                            values[3 + 3 * k + a] = c[t[k]][a];
                    std::memcpy(record.data(), values, 48);
                    out.write(record.data(), 50);
                }
            }
        }
        return p;
    }();
    return path;
}

}  // namespace benchstl
