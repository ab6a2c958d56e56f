#pragma once

#include "gl/GlHeaders.h"
#include "gl/OsMesaContextProvider.h"
#include "graphics/widgets/opengl/3DObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// What a 3D object hands to OpenGL, as the GL's own feedback mode reports it: the points, lines
// and polygons after transformation, in the object's coordinates, with their colours. A real
// (Mesa off-screen) context is current while the fixture lives.
namespace GlFeedback {

struct SVertex {
    double x, y, z;
    double red, green, blue, alpha;
};

struct SPrimitives {
    std::vector<SVertex> points;
    std::vector<SVertex> lines;    // two per line
    std::vector<SVertex> polygons; // vertices of every polygon, in order
    std::vector<int> polygonSizes;
};

class CFixture : public ::testing::Test {
protected:
    CFixture() {
        m_context = m_provider.CreateContext(1);
        m_drawable.SetSize(kSide, kSide);
        if (!m_context || !m_provider.MakeCurrent(*m_context, m_drawable))
            ADD_FAILURE() << "no OpenGL context";
    }
    ~CFixture() override {
        if (!m_context)
            return;
        m_provider.ReleaseCurrent();
        m_provider.DeleteContext(std::move(m_context));
    }

    // Renders the object as a 3D view renders a visible object: opacity blended, smooth lines.
    SPrimitives Capture(Tovik::GUI::OpenGL::I3DObject& object) {
        std::vector<GLfloat> buffer(1u << 24);
        glViewport(0, 0, kSide, kSide);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Object coordinates -4..4 on every axis, all inside the clip volume.
        glOrtho(-kReach, kReach, -kReach, kReach, -kReach, kReach);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
        glRenderMode(GL_FEEDBACK);
        object.Render();
        const GLint used = glRenderMode(GL_RENDER);
        EXPECT_GE(used, 0) << "feedback buffer too small";
        SPrimitives result;
        const GLfloat* at = buffer.data();
        const GLfloat* end = at + std::max(used, 0);
        auto vertex = [&]() {
            SVertex v{};
            v.x = (at[0] / kSide * 2 - 1) * kReach;
            v.y = (at[1] / kSide * 2 - 1) * kReach;
            v.z = -(at[2] * 2 - 1) * kReach;
            v.red = at[3];
            v.green = at[4];
            v.blue = at[5];
            v.alpha = at[6];
            at += 7;
            return v;
        };
        while (at < end) {
            const auto token = static_cast<GLint>(*at++);
            if (token == GL_POINT_TOKEN) {
                result.points.push_back(vertex());
            } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
                result.lines.push_back(vertex());
                result.lines.push_back(vertex());
            } else if (token == GL_POLYGON_TOKEN) {
                const auto count = static_cast<int>(*at++);
                result.polygonSizes.push_back(count);
                for (int i = 0; i < count; ++i)
                    result.polygons.push_back(vertex());
            } else {
                ADD_FAILURE() << "unexpected feedback token " << token;
                break;
            }
        }
        return result;
    }

private:
    static constexpr int kSide = 512;
    static constexpr double kReach = 4.0;
    Tovik::Platform::Gl::COsMesaContextProvider m_provider;
    std::unique_ptr<Tovik::Platform::Gl::IGlContext> m_context;
    Tovik::Platform::Gl::CGlDrawable m_drawable;
};

} // namespace GlFeedback
