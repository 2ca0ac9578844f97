// The one OpenGL call of the sparse point hash: releasing the display list of its cells.

#include "containers/sparse_hash.h"

#include <GL/gl.h>

void deleteGLDisplayList(int list) { glDeleteLists(GLuint(list), 1); }
