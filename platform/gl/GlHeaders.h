#pragma once

// The OpenGL 1.1 and GLU declarations, with the extension constants (GL_MULTISAMPLE). Only .cpp
// files include this header: the GL headers stay out of every other header.
//
// The functions resolve to Mesa's off-screen renderer, which the library links before GLU, so
// that GLU's own GL calls reach the context current on the calling thread.

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
