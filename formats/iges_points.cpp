#include "formats/iges_points.h"

#include "formats/iges_reader.h"
#include "formats/point_files.h"
#include "mesh/base_mesh.h"

namespace {

// Whether the entity's values hold all N tuples its form calls for (three coordinates at least,
// the common z standing in for the third of a form-1 pair).
bool holdsAllTuples(const IGES_VANTREL::CIges106 &entity, int form) {
    const int s = entity.tupleSize();
    const int needed = form == 1 ? 2 : 3;
    return s >= needed && entity.N >= 0 && (long long)entity.values.count >= (long long)entity.N * s;
}

}  // namespace

bool importIgesPoints(Mesh::CBaseMesh &mesh, const char *fileName) {
    const int before = mesh.getVertexCount();
    IGES_VANTREL::IGESistream *reader = new IGES_VANTREL::IGESistream();
    if (fileName != nullptr && reader->readFile(fileName)) {
        const ZQ::List<IGES_VANTREL::CIges116 *> points = reader->getPoints();
        for (int i = 0; i < points.count; ++i)
            addPoint(mesh, float(points.items[i]->X), float(points.items[i]->Y), float(points.items[i]->Z));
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
            for (int i = 0; i < entity.N; ++i) {
                const int k = i * s;
                addPoint(mesh, float(v[k]), float(v[k + 1]), float(form == 1 ? entity.ZT : v[k + 2]));
            }
        }
    }
    delete reader;
    return mesh.getVertexCount() > before;
}
