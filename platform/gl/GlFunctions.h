/*
 * Keeps the names of the entry points in two macro lists and builds everything else from them. The
 * table type expands both lists into one function pointer per name; the loader expands the same
 * lists to build the idle table and to look up each symbol by its name. Callers load the libraries
 * once, then fetch the table through GlFunctions and call its members. The switch from idle to
 * loaded is a single pointer change after every name has been found, so a caller sees either one
 * table or the other, never a half-filled one.
 */
#pragma once

// The OpenGL, GLU and off-screen renderer entry points the project calls, reached through a table
// that the libraries fill when the first context is made (LoadGlLibraries), not linked: Mesa's
// off-screen renderer brings LLVM with it, and a host that only runs audio, or an editor without
// 3D views, never maps it. Until the libraries are loaded (and when they cannot be) every entry
// does nothing and answers zero, as GL calls do while no context is current.
//
// Only gl/GlHeaders.h and code that calls the entries through the table by member (the script
// OpenGL functions) include this header: GlHeaders.h routes the calls' names to the table.

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <GL/osmesa.h>

#include <string>

// Every entry point called, by library.
#define TOVIK_GL_FUNCTIONS(X)                                                                      \
    X(glAccum)                                                                                     \
    X(glAlphaFunc)                                                                                 \
    X(glArrayElement)                                                                              \
    X(glBegin)                                                                                     \
    X(glBindTexture)                                                                               \
    X(glBlendFunc)                                                                                 \
    X(glCallList)                                                                                  \
    X(glClear)                                                                                     \
    X(glClearAccum)                                                                                \
    X(glClearColor)                                                                                \
    X(glClearDepth)                                                                                \
    X(glClearIndex)                                                                                \
    X(glClearStencil)                                                                              \
    X(glColor3b)                                                                                   \
    X(glColor3d)                                                                                   \
    X(glColor3f)                                                                                   \
    X(glColor3i)                                                                                   \
    X(glColor3s)                                                                                   \
    X(glColor3ub)                                                                                  \
    X(glColor3ui)                                                                                  \
    X(glColor3us)                                                                                  \
    X(glColor4b)                                                                                   \
    X(glColor4d)                                                                                   \
    X(glColor4f)                                                                                   \
    X(glColor4i)                                                                                   \
    X(glColor4s)                                                                                   \
    X(glColor4ub)                                                                                  \
    X(glColor4ui)                                                                                  \
    X(glColor4us)                                                                                  \
    X(glColorMask)                                                                                 \
    X(glColorMaterial)                                                                             \
    X(glCopyPixels)                                                                                \
    X(glCopyTexImage1D)                                                                            \
    X(glCopyTexImage2D)                                                                            \
    X(glCopyTexSubImage1D)                                                                         \
    X(glCopyTexSubImage2D)                                                                         \
    X(glCullFace)                                                                                  \
    X(glDeleteLists)                                                                               \
    X(glDepthFunc)                                                                                 \
    X(glDepthMask)                                                                                 \
    X(glDepthRange)                                                                                \
    X(glDisable)                                                                                   \
    X(glDisableClientState)                                                                        \
    X(glDrawArrays)                                                                                \
    X(glDrawBuffer)                                                                                \
    X(glEdgeFlag)                                                                                  \
    X(glEnable)                                                                                    \
    X(glEnableClientState)                                                                         \
    X(glEnd)                                                                                       \
    X(glEndList)                                                                                   \
    X(glEvalCoord1d)                                                                               \
    X(glEvalCoord1f)                                                                               \
    X(glEvalCoord2d)                                                                               \
    X(glEvalCoord2f)                                                                               \
    X(glEvalMesh1)                                                                                 \
    X(glEvalMesh2)                                                                                 \
    X(glEvalPoint1)                                                                                \
    X(glEvalPoint2)                                                                                \
    X(glFeedbackBuffer)                                                                            \
    X(glFinish)                                                                                    \
    X(glFlush)                                                                                     \
    X(glFogf)                                                                                      \
    X(glFogi)                                                                                      \
    X(glFrontFace)                                                                                 \
    X(glFrustum)                                                                                   \
    X(glGenLists)                                                                                  \
    X(glGetDoublev)                                                                                \
    X(glGetError)                                                                                  \
    X(glGetFloatv)                                                                                 \
    X(glGetIntegerv)                                                                               \
    X(glGetLightfv)                                                                                \
    X(glGetString)                                                                                 \
    X(glHint)                                                                                      \
    X(glIndexMask)                                                                                 \
    X(glIndexd)                                                                                    \
    X(glIndexf)                                                                                    \
    X(glIndexi)                                                                                    \
    X(glIndexs)                                                                                    \
    X(glIndexub)                                                                                   \
    X(glInitNames)                                                                                 \
    X(glIsEnabled)                                                                                 \
    X(glIsList)                                                                                    \
    X(glIsTexture)                                                                                 \
    X(glLightModelf)                                                                               \
    X(glLightModeli)                                                                               \
    X(glLightf)                                                                                    \
    X(glLightfv)                                                                                   \
    X(glLighti)                                                                                    \
    X(glLightiv)                                                                                   \
    X(glLineStipple)                                                                               \
    X(glLineWidth)                                                                                 \
    X(glListBase)                                                                                  \
    X(glLoadIdentity)                                                                              \
    X(glLoadName)                                                                                  \
    X(glLogicOp)                                                                                   \
    X(glMapGrid1d)                                                                                 \
    X(glMapGrid1f)                                                                                 \
    X(glMapGrid2d)                                                                                 \
    X(glMapGrid2f)                                                                                 \
    X(glMaterialf)                                                                                 \
    X(glMaterialfv)                                                                                \
    X(glMateriali)                                                                                 \
    X(glMaterialiv)                                                                                \
    X(glMatrixMode)                                                                                \
    X(glMultMatrixf)                                                                               \
    X(glNewList)                                                                                   \
    X(glNormal3b)                                                                                  \
    X(glNormal3d)                                                                                  \
    X(glNormal3f)                                                                                  \
    X(glNormal3i)                                                                                  \
    X(glNormal3s)                                                                                  \
    X(glOrtho)                                                                                     \
    X(glPassThrough)                                                                               \
    X(glPixelStoref)                                                                               \
    X(glPixelStorei)                                                                               \
    X(glPixelTransferf)                                                                            \
    X(glPixelTransferi)                                                                            \
    X(glPixelZoom)                                                                                 \
    X(glPointSize)                                                                                 \
    X(glPolygonMode)                                                                               \
    X(glPolygonOffset)                                                                             \
    X(glPopAttrib)                                                                                 \
    X(glPopClientAttrib)                                                                           \
    X(glPopMatrix)                                                                                 \
    X(glPopName)                                                                                   \
    X(glPushAttrib)                                                                                \
    X(glPushClientAttrib)                                                                          \
    X(glPushMatrix)                                                                                \
    X(glPushName)                                                                                  \
    X(glRasterPos2d)                                                                               \
    X(glRasterPos2f)                                                                               \
    X(glRasterPos2i)                                                                               \
    X(glRasterPos2s)                                                                               \
    X(glRasterPos3d)                                                                               \
    X(glRasterPos3f)                                                                               \
    X(glRasterPos3i)                                                                               \
    X(glRasterPos3s)                                                                               \
    X(glRasterPos4d)                                                                               \
    X(glRasterPos4f)                                                                               \
    X(glRasterPos4i)                                                                               \
    X(glRasterPos4s)                                                                               \
    X(glReadBuffer)                                                                                \
    X(glRectd)                                                                                     \
    X(glRectf)                                                                                     \
    X(glRecti)                                                                                     \
    X(glRects)                                                                                     \
    X(glRenderMode)                                                                                \
    X(glRotated)                                                                                   \
    X(glRotatef)                                                                                   \
    X(glScaled)                                                                                    \
    X(glScalef)                                                                                    \
    X(glScissor)                                                                                   \
    X(glShadeModel)                                                                                \
    X(glStencilFunc)                                                                               \
    X(glStencilMask)                                                                               \
    X(glStencilOp)                                                                                 \
    X(glTexCoord1d)                                                                                \
    X(glTexCoord1f)                                                                                \
    X(glTexCoord1i)                                                                                \
    X(glTexCoord1s)                                                                                \
    X(glTexCoord2d)                                                                                \
    X(glTexCoord2f)                                                                                \
    X(glTexCoord2i)                                                                                \
    X(glTexCoord2s)                                                                                \
    X(glTexCoord3d)                                                                                \
    X(glTexCoord3f)                                                                                \
    X(glTexCoord3i)                                                                                \
    X(glTexCoord3s)                                                                                \
    X(glTexCoord4d)                                                                                \
    X(glTexCoord4f)                                                                                \
    X(glTexCoord4i)                                                                                \
    X(glTexCoord4s)                                                                                \
    X(glTexEnvf)                                                                                   \
    X(glTexEnvi)                                                                                   \
    X(glTexGend)                                                                                   \
    X(glTexGenf)                                                                                   \
    X(glTexGeni)                                                                                   \
    X(glTexParameterf)                                                                             \
    X(glTexParameteri)                                                                             \
    X(glTranslated)                                                                                \
    X(glTranslatef)                                                                                \
    X(glVertex2d)                                                                                  \
    X(glVertex2f)                                                                                  \
    X(glVertex2i)                                                                                  \
    X(glVertex2s)                                                                                  \
    X(glVertex3d)                                                                                  \
    X(glVertex3f)                                                                                  \
    X(glVertex3i)                                                                                  \
    X(glVertex3s)                                                                                  \
    X(glVertex4d)                                                                                  \
    X(glVertex4f)                                                                                  \
    X(glVertex4i)                                                                                  \
    X(glVertex4s)                                                                                  \
    X(glViewport)                                                                                  \
    X(OSMesaCreateContextExt)                                                                      \
    X(OSMesaDestroyContext)                                                                        \
    X(OSMesaGetCurrentContext)                                                                     \
    X(OSMesaMakeCurrent)                                                                           \
    X(OSMesaPixelStore)

// Kept apart from the list above because these names are looked up in the GLU library, while the
// others come from the off-screen renderer. An added name must be declared by one of the included
// headers, since its type is taken from there, and must be exported by the library of its list:
// one name not found puts the whole table back to idle and makes loading fail, not just that
// entry. Each line but the last needs its trailing backslash, or the list ends early.
#define TOVIK_GLU_FUNCTIONS(X)                                                                     \
    X(gluPerspective)                                                                              \
    X(gluProject)                                                                                  \
    X(gluUnProject)

namespace Tovik::Platform::Gl {

// The libraries' file names (their sonames), in the order they are loaded.
inline constexpr const char* kOffScreenLibrary = "libOSMesa.so.8";
// Opened only after the off-screen renderer has been opened, and with local scope, so its symbols
// are reached through its handle and not by global search. When it cannot be opened, loading fails
// as a whole: even the plain GL entries stay idle, although the renderer's library is already in
// the process. The text reported is the dynamic loader's own message, or this name when there is
// none.
inline constexpr const char* kGluLibrary = "libGLU.so.1";

// One pointer per listed entry, with no default values: a table is filled either by an initialiser
// that names every entry or by copying another table. The idle table is initialised by position,
// so its expansion must run through the lists in the same order as the members here, GL first and
// GLU second. If the order differed, entries with the same signature would be swapped without a
// compile error. The loaded table starts as a copy of the idle one, and callers can call a member
// without testing it for null.
struct SGlFunctions {
// Takes the pointer type from the header's declaration, so signatures are not written out a second
// time: for glClear it yields a member named glClear of type void (*)(GLbitfield). The leading ::
// makes the name mean the global function and not the member of the same name being declared.
// Since decltype does not evaluate its operand, naming the function here creates no reference to
// its symbol, and the libraries need not be linked.
#define TOVIK_GL_DECLARE(name) decltype(&::name) name;
    // The first expansion also brings in the OSMesa calls at the end of the GL list, so making and
    // destroying contexts goes through the table like drawing does. The members run from glAccum
    // to gluUnProject. The helper macro is undefined straight afterwards so that it does not leak
    // into files that include this header, while the two lists stay defined because the loader
    // expands them again.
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
