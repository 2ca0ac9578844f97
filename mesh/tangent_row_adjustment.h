#pragma once
// Adjusting the tangent row of a surface whose v start boundary lies on a mesh.

class CParametricGeometry;
class NurbsSurf;
class Vector;
namespace Mesh {
class CBaseMesh;
}

// Moves control row 1 of S (and row 0 of the companion S2 by the same amounts) so that the
// surface leaves the mesh as asked, column by column at the u Greville abscissae, from the
// boundary point S(u, vStart) (or G(u, vStart) on the guide G) hit along dir:
// - slope: at eight places s = 1/8 .. 1 towards the opposite side the surface is to lie at
//   least x s in front of the mesh; the row is lifted by the largest shortfall per unit s
//   along dir tilted towards the mesh normal;
// - otherwise: when the far boundary S(u, vEnd) lies behind the plane through the boundary
//   point with the mesh normal, the row is lifted along that normal by its depth plus x.
// False for a null mesh or surface and for a companion with fewer columns than S.
bool adjustTangentRowToMesh(NurbsSurf *S, double x, Mesh::CBaseMesh *mesh, Vector *dir, bool slope, NurbsSurf *S2,
                            CParametricGeometry *G);
