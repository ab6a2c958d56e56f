#pragma once

// The OpenGL 1.1 and GLU declarations, with the extension constants (GL_MULTISAMPLE). Only .cpp
// files include this header: the GL headers stay out of every other header.
//
// The calls' names lead to the entry points of the libraries loaded with the first context
// (gl/GlFunctions.h): Mesa's off-screen renderer, and GLU, whose own GL calls reach the context
// current on the calling thread. Before that they do nothing.

#include "gl/GlFunctions.h"

#define glBegin ::Tovik::Platform::Gl::GlFunctions().glBegin
#define glBlendFunc ::Tovik::Platform::Gl::GlFunctions().glBlendFunc
#define glClear ::Tovik::Platform::Gl::GlFunctions().glClear
#define glClearColor ::Tovik::Platform::Gl::GlFunctions().glClearColor
#define glClearDepth ::Tovik::Platform::Gl::GlFunctions().glClearDepth
#define glColor3d ::Tovik::Platform::Gl::GlFunctions().glColor3d
#define glColor3f ::Tovik::Platform::Gl::GlFunctions().glColor3f
#define glColor4d ::Tovik::Platform::Gl::GlFunctions().glColor4d
#define glColor4f ::Tovik::Platform::Gl::GlFunctions().glColor4f
#define glDepthFunc ::Tovik::Platform::Gl::GlFunctions().glDepthFunc
#define glEnable ::Tovik::Platform::Gl::GlFunctions().glEnable
#define glEnd ::Tovik::Platform::Gl::GlFunctions().glEnd
#define glFeedbackBuffer ::Tovik::Platform::Gl::GlFunctions().glFeedbackBuffer
#define glFinish ::Tovik::Platform::Gl::GlFunctions().glFinish
#define glGetDoublev ::Tovik::Platform::Gl::GlFunctions().glGetDoublev
#define glGetFloatv ::Tovik::Platform::Gl::GlFunctions().glGetFloatv
#define glGetIntegerv ::Tovik::Platform::Gl::GlFunctions().glGetIntegerv
#define glGetString ::Tovik::Platform::Gl::GlFunctions().glGetString
#define glHint ::Tovik::Platform::Gl::GlFunctions().glHint
#define glLoadIdentity ::Tovik::Platform::Gl::GlFunctions().glLoadIdentity
#define glMatrixMode ::Tovik::Platform::Gl::GlFunctions().glMatrixMode
#define glMultMatrixf ::Tovik::Platform::Gl::GlFunctions().glMultMatrixf
#define glOrtho ::Tovik::Platform::Gl::GlFunctions().glOrtho
#define glPolygonMode ::Tovik::Platform::Gl::GlFunctions().glPolygonMode
#define glPopMatrix ::Tovik::Platform::Gl::GlFunctions().glPopMatrix
#define glPushMatrix ::Tovik::Platform::Gl::GlFunctions().glPushMatrix
#define glRenderMode ::Tovik::Platform::Gl::GlFunctions().glRenderMode
#define glRotatef ::Tovik::Platform::Gl::GlFunctions().glRotatef
#define glScalef ::Tovik::Platform::Gl::GlFunctions().glScalef
#define glShadeModel ::Tovik::Platform::Gl::GlFunctions().glShadeModel
#define glTranslatef ::Tovik::Platform::Gl::GlFunctions().glTranslatef
#define glVertex2i ::Tovik::Platform::Gl::GlFunctions().glVertex2i
#define glVertex3d ::Tovik::Platform::Gl::GlFunctions().glVertex3d
#define glVertex3f ::Tovik::Platform::Gl::GlFunctions().glVertex3f
#define glViewport ::Tovik::Platform::Gl::GlFunctions().glViewport
#define OSMesaCreateContextExt ::Tovik::Platform::Gl::GlFunctions().OSMesaCreateContextExt
#define OSMesaDestroyContext ::Tovik::Platform::Gl::GlFunctions().OSMesaDestroyContext
#define OSMesaGetCurrentContext ::Tovik::Platform::Gl::GlFunctions().OSMesaGetCurrentContext
#define OSMesaMakeCurrent ::Tovik::Platform::Gl::GlFunctions().OSMesaMakeCurrent
#define OSMesaPixelStore ::Tovik::Platform::Gl::GlFunctions().OSMesaPixelStore
#define gluPerspective ::Tovik::Platform::Gl::GlFunctions().gluPerspective
#define gluProject ::Tovik::Platform::Gl::GlFunctions().gluProject
#define gluUnProject ::Tovik::Platform::Gl::GlFunctions().gluUnProject
