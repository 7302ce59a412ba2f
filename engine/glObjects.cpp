// The framebuffer calls use the core entry points: core-profile contexts do
// not offer the EXT framebuffer-object ones, and the two behave alike.
#include "glObjects.h"

#include <glbinding/gl/gl.h>

using namespace gl;

// ---- TFBO -----------------------------------------------------------------

void TFBO::FBOInit(int width, int height, int samples)
{
    // Both renderbuffers get the same sample count and the same width x height; FBOUnbind later
    // blits from them using the same width and height, so a resize needs FBODelete and a new
    // FBOInit.
    glGenRenderbuffers(1, &colorRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colorRenderbuffer);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &depthRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, depthRenderbuffer);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);

    glGenFramebuffers(1, &multisampleFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, multisampleFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRenderbuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRenderbuffer);

    // The resolve framebuffer gets no attachments here; it stays incomplete until FBOAttachTexture
    // gives it a colour texture, which FBOUnbind's blit needs.
    glGenFramebuffers(1, &resolveFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFramebuffer);
}

void TFBO::FBOAttachTexture(int /*index*/, int texture)
{
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, static_cast<GLuint>(texture), 0);
}

void TFBO::FBOAttachDepthTexture(int texture)
{
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, static_cast<GLuint>(texture), 0);
}

void TFBO::FBOSetBuffer(int /*count*/)
{
    glBindFramebuffer(GL_FRAMEBUFFER, multisampleFramebuffer);
    const GLenum buffers[1] = {GL_COLOR_ATTACHMENT0};
    glDrawBuffers(1, buffers);
}

void TFBO::FBOUnbind(int width, int height, int /*count*/, bool depth)
{
    // The multisample framebuffer is read and the resolve framebuffer written; the blit averages
    // the samples into the single-sample texture.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, multisampleFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    if (depth) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, multisampleFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer);
        // Depth blits accept only GL_NEAREST filtering, so depth is blitted on its own call rather
        // than with the colour bit.
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    }
}

void TFBO::FBONormalMode()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void TFBO::FBODelete()
{
    glDeleteRenderbuffers(1, &colorRenderbuffer);
    glDeleteRenderbuffers(1, &depthRenderbuffer);
    glDeleteFramebuffers(1, &multisampleFramebuffer);
    glDeleteFramebuffers(1, &resolveFramebuffer);
}

// ---- GLElementRGB ---------------------------------------------------------

namespace {
// A vertex is 7 floats, 28 bytes: position x, y, z at byte 0, then colour r, g, b, a at byte 12 (3
// floats of 4 bytes).
constexpr int kFloatsPerVertex = 7;
constexpr int kVertexBytes = kFloatsPerVertex * sizeof(float);
}  // namespace

void GLElementRGB::Init(int capacity)
{
    // The client array holds `capacity` vertices and the buffer's store starts the same size, e.g.
    // capacity 1000 gives 28,000 bytes.
    data = new float[static_cast<size_t>(capacity) * kFloatsPerVertex];
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity) * kVertexBytes, data, GL_DYNAMIC_DRAW);
    bufferVertices = capacity;
    glGenVertexArrays(1, &vao);
    attributesSet = false;
    // Bind runs while vbo is bound, so the attribute pointers set in it record this buffer in the
    // new vertex array.
    Bind();
}

void GLElementRGB::Bind()
{
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // The layout lives in the vertex array and the buffer stays the same:
    // giving it again for every strip would only make OpenGL check the
    // vertex state anew before each draw.
    if (attributesSet)
        return;
    attributesSet = true;
    // Each pointer takes the buffer bound to GL_ARRAY_BUFFER at this moment, which is why Bind
    // binds vbo before it.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kVertexBytes, reinterpret_cast<const void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, kVertexBytes, reinterpret_cast<const void*>(12));
}

void GLElementRGB::Draw(int count, GLenum mode)
{
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(count) * kVertexBytes;
    // A store of 1000 vertices asked to draw 1500 is re-specified at 42,000 bytes and records
    // 1500; a count of 0 uploads nothing and draws nothing.
    if (count > bufferVertices) {
        glBufferData(GL_ARRAY_BUFFER, bytes, data, GL_DYNAMIC_DRAW);
        bufferVertices = count;
    } else if (count > 0) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, data);
    }
    glDrawArrays(mode, 0, count);
    // Unbinding GL_ARRAY_BUFFER leaves the buffer the vertex array recorded in place.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void GLElementRGB::Destroy()
{
    if (data != nullptr) {
        delete[] data;
        data = nullptr;
    }
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    bufferVertices = 0;
    // Clearing the flag makes a later Init give its new vertex array the layout again.
    attributesSet = false;
}

// ---- GLPrimitive ----------------------------------------------------------

void GLPrimitive::Start(GLElementRGB* storage)
{
    element = storage;
    // Binding here makes Draw's buffer uploads reach this element's vbo.
    element->Bind();
    count = 0;
}

void GLPrimitive::AddVertex(TVector position, TVector colour, float alpha)
{
    // Vertex n starts 7 * n floats in, e.g. count 2 writes from data[14].
    float* v = element->data + static_cast<size_t>(kFloatsPerVertex) * static_cast<size_t>(count);
    v[0] = position.x;
    v[1] = position.y;
    v[2] = position.z;
    v[3] = colour.x;
    v[4] = colour.y;
    v[5] = colour.z;
    v[6] = alpha;
    // (65534 + 1) % 65535 is 0, so the 65,535th vertex sends the next write back to the start of
    // the array.
    count = (count + 1) % 65535;
}

void GLPrimitive::Draw(GLenum mode)
{
    element->Draw(count, mode);
    // Resetting the count lets the next strip fill the array from its start without a new Start.
    count = 0;
}
