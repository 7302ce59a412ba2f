// Small wrappers of the OpenGL objects a render makes and deletes: the
// multisample stroke framebuffer with its resolve target, the vertex storage
// of seven-float vertices, and the builder that fills and draws it. Every
// object is created and released by explicit calls; the destructors delete
// nothing. All calls need the render thread's context to be current.
#pragma once

#include <cstdint>

#include <glbinding/gl/types.h>

#include "router.h"

// A multisample framebuffer (colour GL_RGBA8 and depth renderbuffers) that
// strokes are drawn into, and a single-sample framebuffer it is resolved into.
struct TFBO {
    gl::GLuint colorRenderbuffer;
    gl::GLuint depthRenderbuffer;
    gl::GLuint multisampleFramebuffer;
    gl::GLuint resolveFramebuffer;

    // Creates both renderbuffers and both framebuffers; the resolve
    // framebuffer is left bound.
    void FBOInit(int width, int height, int samples);
    // Attaches a 2D texture as colour attachment 0 of the resolve framebuffer
    // (whatever the index).
    void FBOAttachTexture(int index, int texture);
    // Attaches a 2D texture as the resolve framebuffer's depth attachment.
    void FBOAttachDepthTexture(int texture);
    // Binds the multisample framebuffer, drawing into colour attachment 0 only.
    void FBOSetBuffer(int count);
    // Resolves colour attachment 0 (and the depth buffer when asked) into the
    // resolve framebuffer.
    void FBOUnbind(int width, int height, int count, bool depth);
    // Binds framebuffer 0.
    void FBONormalMode();
    void FBODelete();
};

// Vertex storage: a client-side array of seven-float vertices (x, y, z, then
// red, green, blue, alpha) with the buffer and vertex array that draw it.
struct GLElementRGB {
    GLElementRGB() : vbo(0), vao(0), data(nullptr), bufferVertices(0), attributesSet(false) {}

    void Init(int capacity);
    // Binds the vertex array and the buffer; the attribute layout is given
    // to the vertex array once, the first time.
    void Bind();
    // Uploads the first `count` vertices and draws them. The buffer's store
    // is only specified anew when it is too small for them; otherwise the
    // vertices are written into the store it has.
    void Draw(int count, gl::GLenum mode);
    void Destroy();

    gl::GLuint vbo;
    gl::GLuint vao;
    float* data;
    int bufferVertices;  // vertices the buffer's store holds
    bool attributesSet;  // the vertex array has the attribute layout
};

// Appends vertices to a GLElementRGB and draws them. The count wraps to 0
// after 65,535 vertices: callers draw in smaller batches.
struct GLPrimitive {
    GLPrimitive() : element(nullptr), count(0) {}

    void Start(GLElementRGB* storage);
    void AddVertex(TVector position, TVector colour, float alpha);
    void Draw(gl::GLenum mode);

    GLElementRGB* element;
    int32_t count;
};
