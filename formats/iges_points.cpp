#include "formats/iges_points.h"

#include <cfloat>
#include <cmath>
#include <iostream>

#include "formats/iges_reader.h"
#include "formats/point_files.h"
#include "mesh/base_mesh.h"
#include "nurbs/parametric_geometry.h"

namespace {

// Whether the entity's values hold all N tuples its form calls for (three coordinates at least,
// the common z standing in for the third of a form-1 pair).
bool holdsAllTuples(const IGES_VANTREL::CIges106 &entity, int form) {
    const int s = entity.tupleSize();
    const int needed = form == 1 ? 2 : 3;
    return s >= needed && entity.N >= 0 && (long long)entity.values.count >= (long long)entity.N * s;
}

bool fitsFloat(double value) { return std::fabs(value) <= FLT_MAX; }

// Whether the point's coordinates are vertex coordinates (floats); otherwise writes
// "<what> entity <number>: coordinates beyond the float range".
bool pointFitsFloats(double x, double y, double z, const char *what, const IGES_VANTREL::CParameterEntry &entity) {
    if (fitsFloat(x) && fitsFloat(y) && fitsFloat(z))
        return true;
    std::cout << what << " entity " << (entity.directory ? entity.directory->number : -1)
              << ": coordinates beyond the float range" << std::endl;
    return false;
}

// The NURBS geometry of the 126 and 128 entries stays with whoever takes it: nobody does here.
void deleteNurbsGeometry(IGES_VANTREL::IGESistream &reader) {
    for (int i = 0; i < reader.directoryTable.size(); ++i) {
        IGES_VANTREL::CBasisIges *entry = reader.directoryTable[i];
        if (auto *nurbs = dynamic_cast<IGES_VANTREL::CIgesNurbs *>(entry->parameters)) {
            delete nurbs->geometry;
            nurbs->geometry = nullptr;
        }
    }
}

}  // namespace

bool importIgesPoints(Mesh::CBaseMesh &mesh, const char *fileName) {
    const int before = mesh.getVertexCount();
    IGES_VANTREL::IGESistream *reader = new IGES_VANTREL::IGESistream();
    if (fileName != nullptr && reader->readFile(fileName)) {
        const ZQ::List<IGES_VANTREL::CIges116 *> points = reader->getPoints();
        for (int i = 0; i < points.count; ++i) {
            const IGES_VANTREL::CIges116 &point = *points.items[i];
            if (point.complete && pointFitsFloats(point.X, point.Y, point.Z, "point", point))
                addPoint(mesh, float(point.X), float(point.Y), float(point.Z));
        }
        const ZQ::List<IGES_VANTREL::CIges106 *> lists = reader->getCopiousData();
        for (int e = 0; e < lists.count; ++e) {
            const IGES_VANTREL::CIges106 &entity = *lists.items[e];
            const int form = entity.directory ? entity.directory->form : 0;
            if (!((entity.IP == 1 && form == 1) || entity.IP == 2 || entity.IP == 3))
                continue;
            if (!holdsAllTuples(entity, form))
                continue;
            const int s = entity.tupleSize();
            const double *v = entity.values.items;
            auto z = [&](int k) { return form == 1 ? entity.ZT : v[k + 2]; };
            bool fits = true;
            for (int i = 0; i < entity.N && fits; ++i)
                fits = pointFitsFloats(v[i * s], v[i * s + 1], z(i * s), "copious data", entity);
            if (!fits)
                continue;
            for (int i = 0; i < entity.N; ++i) {
                const int k = i * s;
                addPoint(mesh, float(v[k]), float(v[k + 1]), float(z(k)));
            }
        }
    }
    deleteNurbsGeometry(*reader);
    delete reader;
    return mesh.getVertexCount() > before;
}
