#pragma once

// The OpenGL, GLU and off-screen renderer entry points the project calls, reached through a table
// that the libraries fill when the first context is made (LoadGlLibraries), not linked: Mesa's
// off-screen renderer brings LLVM with it, and a host that only runs audio, or an editor without
// 3D views, never maps it. Until the libraries are loaded (and when they cannot be) every entry
// does nothing and answers zero, as GL calls do while no context is current.
//
// Only gl/GlHeaders.h includes this header: it routes the calls' names to the table.

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <GL/osmesa.h>

#include <string>

// Every entry point called, by library.
#define TOVIK_GL_FUNCTIONS(X)                                                                      \
    X(glBegin)                                                                                     \
    X(glBlendFunc)                                                                                 \
    X(glClear)                                                                                     \
    X(glClearColor)                                                                                \
    X(glClearDepth)                                                                                \
    X(glColor3d)                                                                                   \
    X(glColor3f)                                                                                   \
    X(glColor4d)                                                                                   \
    X(glColor4f)                                                                                   \
    X(glDepthFunc)                                                                                 \
    X(glEnable)                                                                                    \
    X(glEnd)                                                                                       \
    X(glFeedbackBuffer)                                                                            \
    X(glFinish)                                                                                    \
    X(glGetDoublev)                                                                                \
    X(glGetFloatv)                                                                                 \
    X(glGetIntegerv)                                                                               \
    X(glGetString)                                                                                 \
    X(glHint)                                                                                      \
    X(glLoadIdentity)                                                                              \
    X(glMatrixMode)                                                                                \
    X(glMultMatrixf)                                                                               \
    X(glOrtho)                                                                                     \
    X(glPolygonMode)                                                                               \
    X(glPopMatrix)                                                                                 \
    X(glPushMatrix)                                                                                \
    X(glRenderMode)                                                                                \
    X(glRotatef)                                                                                   \
    X(glScalef)                                                                                    \
    X(glShadeModel)                                                                                \
    X(glTranslatef)                                                                                \
    X(glVertex2i)                                                                                  \
    X(glVertex3d)                                                                                  \
    X(glVertex3f)                                                                                  \
    X(glViewport)                                                                                  \
    X(OSMesaCreateContextExt)                                                                      \
    X(OSMesaDestroyContext)                                                                        \
    X(OSMesaGetCurrentContext)                                                                     \
    X(OSMesaMakeCurrent)                                                                           \
    X(OSMesaPixelStore)

#define TOVIK_GLU_FUNCTIONS(X)                                                                     \
    X(gluPerspective)                                                                              \
    X(gluProject)                                                                                  \
    X(gluUnProject)

namespace Tovik::Platform::Gl {

// The libraries' file names (their sonames), in the order they are loaded.
inline constexpr const char* kOffScreenLibrary = "libOSMesa.so.8";
inline constexpr const char* kGluLibrary = "libGLU.so.1";

struct SGlFunctions {
#define TOVIK_GL_DECLARE(name) decltype(&::name) name;
    TOVIK_GL_FUNCTIONS(TOVIK_GL_DECLARE)
    TOVIK_GLU_FUNCTIONS(TOVIK_GL_DECLARE)
#undef TOVIK_GL_DECLARE
};

// The table in use: the loaded libraries' entry points, or ones that do nothing.
const SGlFunctions& GlFunctions() noexcept;

// Loads the libraries once (they stay loaded); later calls answer the first outcome. On failure,
// problem (when given) receives what is missing, and the table keeps doing nothing. Any thread
// may call it.
bool LoadGlLibraries(std::string* problem = nullptr);

} // namespace Tovik::Platform::Gl
