// The seam-error entity.
#include <GL/gl.h>

#include <cmath>

#include "display/color_coding.h"
#include "plugin/gl_entities.h"

void CSeamPointError::set(const Vector &p1, const Vector &p2, const Vector &n1, const Vector &n2)
{
    // The doubles are narrowed to float, one component at a time.
    for (int k = 0; k < 3; ++k) {
        point1[k] = float(p1[k]);
        point2[k] = float(p2[k]);
        normal1[k] = float(n1[k]);
        normal2[k] = float(n2[k]);
    }
}

COpenGLSeamError::COpenGLSeamError(double g0Tolerance, double g1Tolerance, bool useDepthTest, double pointSize,
                                   double lengthScale)
    : samples(),
      g0Tolerance(g0Tolerance),
      g1Tolerance(g1Tolerance),
      pointSize(pointSize),
      lengthScale(lengthScale),
      useDepthTest(useDepthTest),
      showG0(true),
      showG1(true)
{
}

COpenGLSeamError::~COpenGLSeamError() {}

void COpenGLSeamError::setShowG0(bool value)
{
    if (value != showG0) {
        showG0 = value;
        invalidate();
    }
}

void COpenGLSeamError::setShowG1(bool value)
{
    if (value != showG1) {
        showG1 = value;
        invalidate();
    }
}

int COpenGLSeamError::draw()
{
    beginCompile();
    if (dirty) {
        glDisable(GL_LIGHTING);
        if (useDepthTest)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);

        if (showG0) {
            CColorCoding coding;
            coding.mode = 3;
            // With g0Tolerance 0.01, the coding spans distances 0 to 0.03, and only samples of at
            // least 0.01 are drawn.
            coding.setRange(0.0, 3.0 * g0Tolerance);
            glPointSize(GLfloat(pointSize));
            glBegin(GL_POINTS);
            for (int i = 0; i < samples.count; ++i) {
                const CSeamPointError &s = samples.items[i];
                // The gap is the length of point2 minus point1, and the coloured point is placed
                // at the first side.
                const double d = std::sqrt(double((s.point2 - s.point1).norm2()));
                if (d >= g0Tolerance) {
                    CColorRGBA c;
                    coding.colorOfValue(c, d);
                    glColor3f(c.red, c.green, c.blue);
                    glVertex3fv(s.point1.coords);
                }
            }
            glEnd();
        }

        if (showG1) {
            // The normal lines are always depth-tested, whatever useDepthTest set for the points.
            glEnable(GL_DEPTH_TEST);
            glBegin(GL_LINES);
            for (int i = 0; i < samples.count; ++i) {
                const CSeamPointError &s = samples.items[i];
                // The chord of the two unit normals taken as the angle.
                const double a = std::sqrt(double((s.normal2 - s.normal1).norm2())) * 180.0 / 3.14159265358979323846;
                // Written as a negation so that a NaN angle is skipped as well.
                if (!(a >= g1Tolerance))
                    continue;
                // With g1Tolerance 1 and a 5, r is 5: the line is pink and w is ln 5, about 1.609,
                // so its length is 1.609 times lengthScale; from r 10 it is red, and w reaches its
                // cap of 5 at r of about 148.4.
                const double r = a / g1Tolerance;
                if (r >= 10.0)
                    glColor3d(1.0, 0.0, 0.0);
                else
                    glColor3d(1.0, 0.0784, 0.57657);
                double w = std::log(r);
                if (w < 0.0)
                    w = 0.0;
                if (w > 5.0)
                    w = 5.0;
                const double length = w * lengthScale;
                glVertex3fv(s.point1.coords);
                // The line starts at the first side's point and runs along its normal.
                glVertex3d(s.point1[0] + length * s.normal1[0], s.point1[1] + length * s.normal1[1],
                           s.point1[2] + length * s.normal1[2]);
            }
            glEnd();
        }
    }
    return endCompileAndCall();
}
