// The two GLSL programs of a render, held as text in the program: the
// stroke program, which draws the routes' strips and blends each vertex's
// colour toward the frame's colour under it, and the halo and composite
// program, which makes the halo from the resolved strokes and composites
// strokes, halo and (on request) the frame into the output texture.
//
// Both are compiled and linked in every render. A compile or link failure
// is not reported (its log goes to the layer's log) and the render goes on.
#pragma once

#include <glbinding/gl/types.h>

struct GLShader {
    gl::GLuint vertex;
    gl::GLuint fragment;
    gl::GLuint program;

    void Init();
    void Attach();
    void Destroy();
};

struct GLShaderFlatTextureMapped {
    gl::GLuint vertex;
    gl::GLuint fragment;
    gl::GLuint program;

    void Init();
    void Attach();
    void Destroy();
};

// The sources, for tests and diagnostics.
extern const char* const kStrokeVertexSource;
extern const char* const kStrokeFragmentSource;
extern const char* const kCompositeVertexSource;
extern const char* const kCompositeFragmentSource;
