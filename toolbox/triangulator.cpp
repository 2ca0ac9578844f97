#include "toolbox/triangulator.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Delaunay_mesh_criteria_2.h>
#include <CGAL/Delaunay_mesh_face_base_2.h>
#include <CGAL/Delaunay_mesher_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <list>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;

// The output index of a vertex; -1 until the vertex is numbered (added vertices stay -1 until
// the output is written).
struct VertexIndex {
    int value = -1;
};

using VertexBase = CGAL::Triangulation_vertex_base_with_info_2<VertexIndex, Kernel>;
// The nesting level of a face while the domain is marked; -1 until reached.
struct FaceLevel {
    int value = -1;
};

using FaceBase = CGAL::Triangulation_face_base_with_info_2<FaceLevel, Kernel, CGAL::Delaunay_mesh_face_base_2<Kernel>>;
using Tds = CGAL::Triangulation_data_structure_2<VertexBase, FaceBase>;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<Kernel, Tds, CGAL::Exact_predicates_tag>;
using Point = Cdt::Point;
using FaceHandle = Cdt::Face_handle;
using VertexHandle = Cdt::Vertex_handle;

// Faces larger than a given area are bad; the smaller the quality, the larger the face, so the
// mesher splits the largest faces first.  Only the area counts: no angle bound, so refining a
// convex domain always ends.  They are imperatively bad: a merely bad face next to a corner of
// 60 degrees or less is left as it is (the mesher protects such corners), and the whole fan round
// a sharp corner would keep its area; the point budget bounds the work all the same.
class AreaCriteria {
public:
    using Face_handle = FaceHandle;
    using Quality = double;

    explicit AreaCriteria(double maxArea) : maxArea_(maxArea) {}

    class Is_bad {
    public:
        explicit Is_bad(double maxArea) : maxArea_(maxArea) {}

        CGAL::Mesh_2::Face_badness operator()(Quality q) const
        {
            return q < 1.0 ? CGAL::Mesh_2::IMPERATIVELY_BAD : CGAL::Mesh_2::NOT_BAD;
        }

        CGAL::Mesh_2::Face_badness operator()(const Face_handle &face, Quality &q) const
        {
            const Point &a = face->vertex(0)->point();
            const Point &b = face->vertex(1)->point();
            const Point &c = face->vertex(2)->point();
            const double area = std::fabs(CGAL::to_double(CGAL::area(a, b, c)));
            q = area > 0.0 ? maxArea_ / area : 1.0;
            return operator()(q);
        }

    private:
        double maxArea_;
    };

    Is_bad is_bad_object() const { return Is_bad(maxArea_); }

private:
    double maxArea_;
};

using Mesher = CGAL::Delaunay_mesher_2<Cdt, AreaCriteria>;

// Points the refinement adds when the switches give no budget.
const int kDefaultAddedPointCap = 100000;

struct Switches {
    bool planarGraph = false;
    bool refine = false;
    double maxArea = 0.0;
    int budget = -1;
};

// False, with the reason, for anything but the letters z, p, a<number>, S<digits>, each once.
bool parseSwitches(const char *text, Switches &sw, std::string &why)
{
    if (text == nullptr) {
        why = "no switches";
        return false;
    }
    std::string seen;
    const char *c = text;
    while (*c != '\0') {
        const char letter = *c++;
        if (seen.find(letter) != std::string::npos) {
            why = std::string("switch '") + letter + "' given twice";
            return false;
        }
        seen += letter;
        switch (letter) {
            case 'z':
                break;
            case 'p':
                sw.planarGraph = true;
                break;
            case 'a': {
                if (!((*c >= '0' && *c <= '9') || *c == '.')) {
                    why = "switch 'a' needs an area";
                    return false;
                }
                char *end = nullptr;
                const double area = std::strtod(c, &end);
                if (end == c || !std::isfinite(area) || !(area > 0.0)) {
                    why = "switch 'a' needs an area above 0";
                    return false;
                }
                sw.refine = true;
                sw.maxArea = area;
                c = end;
                break;
            }
            case 'S': {
                if (!(*c >= '0' && *c <= '9')) {
                    why = "switch 'S' needs a count";
                    return false;
                }
                long count = 0;
                while (*c >= '0' && *c <= '9') {
                    count = count * 10 + (*c++ - '0');
                    if (count > 1000000000L) {
                        why = "switch 'S' count too large";
                        return false;
                    }
                }
                sw.budget = static_cast<int>(count);
                break;
            }
            default:
                why = std::string("unknown switch '") + letter + "'";
                return false;
        }
    }
    return true;
}

bool finitePairs(const std::vector<double> &values)
{
    return values.size() % 2 == 0 &&
           std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

bool validate(const Switches &sw, const TriangulatorIn &in, std::string &why)
{
    if (!finitePairs(in.points)) {
        why = "point coordinates not finite or not in pairs";
        return false;
    }
    if (!finitePairs(in.holes)) {
        why = "hole coordinates not finite or not in pairs";
        return false;
    }
    const int n = static_cast<int>(in.points.size() / 2);
    if (sw.planarGraph && n < 3) {
        why = "fewer than three points";
        return false;
    }
    if (in.segments.size() % 2 != 0) {
        why = "segment indices not in pairs";
        return false;
    }
    for (int index : in.segments) {
        if (index < 0 || index >= n) {
            why = "segment index " + std::to_string(index) + " out of range";
            return false;
        }
    }
    return true;
}

// Marks the faces the constraints enclose an odd number of times as the domain, then removes
// from it the region around every hole point (up to the constraints).
void markDomain(Cdt &cdt, const std::vector<double> &holes)
{
    for (auto f = cdt.all_faces_begin(); f != cdt.all_faces_end(); ++f) f->set_in_domain(false);
    // Breadth-first from the infinite face; crossing a constraint goes one level deeper.  The
    // constrained edges met are queued in the order found, so the levels are filled in turn.
    std::list<Cdt::Edge> border;
    auto fill = [&](FaceHandle start, int level) {
        std::list<FaceHandle> queue;
        queue.push_back(start);
        start->info().value = level;
        while (!queue.empty()) {
            FaceHandle f = queue.front();
            queue.pop_front();
            for (int i = 0; i < 3; ++i) {
                FaceHandle g = f->neighbor(i);
                if (g->info().value != -1) continue;
                if (cdt.is_constrained(Cdt::Edge(f, i))) {
                    border.push_back(Cdt::Edge(f, i));
                } else {
                    g->info().value = level;
                    queue.push_back(g);
                }
            }
        }
    };
    for (auto f = cdt.all_faces_begin(); f != cdt.all_faces_end(); ++f) f->info().value = -1;
    fill(cdt.infinite_face(), 0);
    while (!border.empty()) {
        const Cdt::Edge e = border.front();
        border.pop_front();
        FaceHandle g = e.first->neighbor(e.second);
        if (g->info().value == -1) fill(g, e.first->info().value + 1);
    }
    for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f)
        f->set_in_domain(f->info().value % 2 == 1);

    for (std::size_t h = 0; h + 1 < holes.size(); h += 2) {
        const FaceHandle start = cdt.locate(Point(holes[h], holes[h + 1]));
        if (start == FaceHandle() || cdt.is_infinite(start) || !start->is_in_domain()) continue;
        std::list<FaceHandle> queue;
        queue.push_back(start);
        start->set_in_domain(false);
        while (!queue.empty()) {
            FaceHandle f = queue.front();
            queue.pop_front();
            for (int i = 0; i < 3; ++i) {
                FaceHandle g = f->neighbor(i);
                if (cdt.is_infinite(g) || !g->is_in_domain() || cdt.is_constrained(Cdt::Edge(f, i))) continue;
                g->set_in_domain(false);
                queue.push_back(g);
            }
        }
    }
}

void run(const Switches &sw, const TriangulatorIn &in, TriangulatorOut &out, TriangulatorFault fault)
{
    const int n = static_cast<int>(in.points.size() / 2);
    Cdt cdt;
    std::vector<VertexHandle> handles(n);
    for (int i = 0; i < n; ++i) {
        handles[i] = cdt.insert(Point(in.points[2 * i], in.points[2 * i + 1]));
        if (handles[i]->info().value < 0) handles[i]->info().value = i;
    }
    switch (fault) {
        case TriangulatorFault::None:
            break;
        case TriangulatorFault::KernelFailure:
            throw CGAL::Precondition_exception("triangulator", "injected", __FILE__, __LINE__, "test");
        case TriangulatorFault::StdException:
            throw std::runtime_error("injected failure");
        case TriangulatorFault::UnknownException:
            throw 1;
    }
    if (sw.planarGraph) {
        for (std::size_t s = 0; s + 1 < in.segments.size(); s += 2) {
            const VertexHandle a = handles[in.segments[s]];
            const VertexHandle b = handles[in.segments[s + 1]];
            if (a == b) continue;  // zero length
            cdt.insert_constraint(a, b);
        }
        // Points that all coincide or lie on one line span no face, and no domain.
        if (cdt.dimension() == 2) markDomain(cdt, in.holes);
    } else {
        for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) f->set_in_domain(true);
    }

    if (sw.refine && cdt.dimension() == 2) {
        const int budget = sw.budget >= 0 ? sw.budget : kDefaultAddedPointCap;
        const std::size_t before = cdt.number_of_vertices();
        Mesher mesher(cdt, AreaCriteria(sw.maxArea));
        mesher.init(true);
        while (static_cast<int>(cdt.number_of_vertices() - before) < budget && mesher.step_by_step_refine_mesh()) {
        }
    }

    // Input points keep their indices; the added ones follow in (x, y) order.
    out.points = in.points;
    out.inputIndex.resize(n);
    for (int i = 0; i < n; ++i) out.inputIndex[i] = handles[i]->info().value;
    std::vector<VertexHandle> added;
    for (auto v = cdt.finite_vertices_begin(); v != cdt.finite_vertices_end(); ++v)
        if (v->info().value < 0) added.push_back(v);
    std::sort(added.begin(), added.end(), [](VertexHandle a, VertexHandle b) {
        return std::make_pair(a->point().x(), a->point().y()) < std::make_pair(b->point().x(), b->point().y());
    });
    for (VertexHandle v : added) {
        v->info().value = static_cast<int>(out.inputIndex.size());
        out.inputIndex.push_back(-1);
        out.points.push_back(v->point().x());
        out.points.push_back(v->point().y());
    }

    std::vector<std::array<int, 3>> triangles;
    for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
        if (!f->is_in_domain()) continue;
        std::array<int, 3> t = {f->vertex(0)->info().value, f->vertex(1)->info().value, f->vertex(2)->info().value};
        std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
        triangles.push_back(t);
    }
    std::sort(triangles.begin(), triangles.end());
    for (const auto &t : triangles) out.triangles.insert(out.triangles.end(), t.begin(), t.end());

    std::vector<std::pair<int, int>> segments;
    for (auto e = cdt.finite_edges_begin(); e != cdt.finite_edges_end(); ++e) {
        if (!cdt.is_constrained(*e)) continue;
        int a = e->first->vertex(Cdt::cw(e->second))->info().value;
        int b = e->first->vertex(Cdt::ccw(e->second))->info().value;
        segments.emplace_back(std::min(a, b), std::max(a, b));
    }
    std::sort(segments.begin(), segments.end());
    for (const auto &s : segments) {
        out.segments.push_back(s.first);
        out.segments.push_back(s.second);
    }
}

// Clears out and prints the reason on one line (kernel messages span several).
int fail(TriangulatorOut &out, std::string why)
{
    out = TriangulatorOut();
    std::replace(why.begin(), why.end(), '\n', ' ');
    std::fprintf(stderr, "triangulate: %s\n", why.c_str());
    return -1;
}

}  // namespace

int triangulate(const char *switches, const TriangulatorIn &in, TriangulatorOut &out, TriangulatorFault fault)
{
    out = TriangulatorOut();
    Switches sw;
    std::string why;
    if (!parseSwitches(switches, sw, why)) return fail(out, why);
    if (!validate(sw, in, why)) return fail(out, why);
    try {
        run(sw, in, out, fault);
    } catch (const CGAL::Failure_exception &e) {
        return fail(out, std::string("geometry kernel failure: ") + e.what());
    } catch (const std::exception &e) {
        return fail(out, e.what());
    } catch (...) {
        return fail(out, "unknown failure");
    }
    return 0;
}
