#pragma once
// Off-screen OpenGL for the tests: an OSMesa context that renders into memory, the capture of
// what drawing code sends to OpenGL through feedback mode, and pixel reads.
//
//   gltest::COffscreenContext gl(64, 64);      // made current at once
//   ASSERT_TRUE(gl.valid());
//   gltest::setOrthoView(0, 10, 0, 10, -10, 10);
//   gltest::CFeedbackCapture feedback(100000);
//   feedback.begin();
//   mesh.render(0);
//   int n = feedback.end();                     // -1: the buffer overflowed
//   for (const gltest::CFeedbackPrimitive &p : feedback.primitives()) ...
//
// Feedback reports primitives after transformation and clipping, in window coordinates, so the
// view must contain what is drawn. In GL_3D_COLOR mode each vertex carries x, y, z and the RGBA
// colour OpenGL computed (lit colour when lighting is on).

#include <GL/osmesa.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <cstddef>
#include <vector>

namespace gltest {

class COffscreenContext {
public:
    struct Pixel {
        unsigned char r, g, b, a;
    };

    // An RGBA context with a depth buffer, current on its own width x height buffer.
    explicit COffscreenContext(int width = 64, int height = 64, int depthBits = 24)
        : width(width), height(height), context(nullptr), buffer(std::size_t(width) * height * 4, 0)
    {
        context = OSMesaCreateContextExt(OSMESA_RGBA, depthBits, 0, 0, nullptr);
        current = context && makeCurrent();
    }

    ~COffscreenContext()
    {
        if (context) {
            // Mesa crashes when a context with pending drawing is destroyed.
            if (current)
                glFinish();
            OSMesaDestroyContext(context);
        }
    }

    COffscreenContext(const COffscreenContext &) = delete;
    COffscreenContext &operator=(const COffscreenContext &) = delete;

    bool valid() const { return context != nullptr && current; }

    bool makeCurrent()
    {
        if (!context)
            return false;
        return OSMesaMakeCurrent(context, buffer.data(), GL_UNSIGNED_BYTE, width, height) == GL_TRUE;
    }

    // Clears colour and depth to the given colour.
    void clear(float r = 0.0f, float g = 0.0f, float b = 0.0f, float a = 1.0f)
    {
        glClearColor(r, g, b, a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // The pixel at (x, y), (0, 0) being the lower left corner as in OpenGL.
    Pixel pixel(int x, int y) const
    {
        Pixel p = {0, 0, 0, 0};
        if (x < 0 || y < 0 || x >= width || y >= height)
            return p;
        glFinish();
        unsigned char rgba[4] = {0, 0, 0, 0};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        p.r = rgba[0];
        p.g = rgba[1];
        p.b = rgba[2];
        p.a = rgba[3];
        return p;
    }

    const int width;
    const int height;

private:
    OSMesaContext context;
    std::vector<unsigned char> buffer;
    bool current;
};

// Identity model view and an orthographic projection of the box onto the whole viewport.
inline void setOrthoView(double xmin, double xmax, double ymin, double ymax, double zmin, double zmax)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(xmin, xmax, ymin, ymax, -zmax, -zmin);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

struct CFeedbackVertex {
    float x, y, z;      // window coordinates
    float color[4];     // RGBA (GL_3D_COLOR only; zero otherwise)
};

// One entry of the feedback buffer: its token (GL_POLYGON_TOKEN, GL_POINT_TOKEN, GL_LINE_TOKEN,
// GL_LINE_RESET_TOKEN, GL_BITMAP_TOKEN, GL_DRAW_PIXEL_TOKEN, GL_COPY_PIXEL_TOKEN or
// GL_PASS_THROUGH_TOKEN), its vertices, and the value of a pass-through marker.
struct CFeedbackPrimitive {
    GLenum token;
    float passValue;
    std::vector<CFeedbackVertex> vertices;
};

class CFeedbackCapture {
public:
    // A buffer of `size` floats for vertices of the given feedback type (GL_3D, GL_3D_COLOR).
    explicit CFeedbackCapture(int size = 100000, GLenum type = GL_3D_COLOR)
        : type(type), buffer(std::size_t(size > 0 ? size : 1), 0.0f), count(0)
    {
    }

    // Hands the buffer to OpenGL and enters feedback mode.
    void begin()
    {
        count = 0;
        glFeedbackBuffer(GLsizei(buffer.size()), type, buffer.data());
        glRenderMode(GL_FEEDBACK);
    }

    // Back to render mode: the number of floats written, -1 when the buffer overflowed.
    int end()
    {
        count = glRenderMode(GL_RENDER);
        return count;
    }

    bool overflowed() const { return count < 0; }
    int valueCount() const { return count; }
    const std::vector<GLfloat> &values() const { return buffer; }

    // The entries written, in order (nothing after an overflow).
    std::vector<CFeedbackPrimitive> primitives() const
    {
        std::vector<CFeedbackPrimitive> result;
        if (count <= 0)
            return result;
        const int perVertex = type == GL_3D_COLOR ? 7 : (type == GL_3D ? 3 : (type == GL_2D ? 2 : 7));
        int i = 0;
        while (i < count) {
            CFeedbackPrimitive p;
            p.token = GLenum(buffer[i++]);
            p.passValue = 0.0f;
            int n = 0;
            switch (p.token) {
            case GL_POLYGON_TOKEN:
                if (i >= count)
                    return result;
                n = int(buffer[i++]);
                break;
            case GL_POINT_TOKEN:
            case GL_BITMAP_TOKEN:
            case GL_DRAW_PIXEL_TOKEN:
            case GL_COPY_PIXEL_TOKEN:
                n = 1;
                break;
            case GL_LINE_TOKEN:
            case GL_LINE_RESET_TOKEN:
                n = 2;
                break;
            case GL_PASS_THROUGH_TOKEN:
                if (i < count)
                    p.passValue = buffer[i++];
                result.push_back(p);
                continue;
            default:
                return result;  // not a token: the buffer cannot be parsed further
            }
            for (int v = 0; v < n && i + perVertex <= count; ++v) {
                CFeedbackVertex fv = {0, 0, 0, {0, 0, 0, 0}};
                fv.x = buffer[i];
                fv.y = perVertex >= 3 ? buffer[i + 1] : 0.0f;
                fv.z = perVertex >= 3 ? buffer[i + 2] : 0.0f;
                if (perVertex == 7)
                    for (int c = 0; c < 4; ++c)
                        fv.color[c] = buffer[i + 3 + c];
                if (perVertex == 2)
                    fv.y = buffer[i + 1];
                p.vertices.push_back(fv);
                i += perVertex;
            }
            result.push_back(p);
        }
        return result;
    }

private:
    GLenum type;
    std::vector<GLfloat> buffer;
    int count;
};

// Finishes pending rendering before the context goes: the off-screen library must not lose a
// context with drawing still queued.
class FinishedContext : public COffscreenContext {
public:
    using COffscreenContext::COffscreenContext;
    ~FinishedContext()
    {
        if (makeCurrent())
            glFinish();
    }
};

}  // namespace gltest
