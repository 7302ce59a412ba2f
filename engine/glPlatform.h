// What the platform bodies of the context operations share with the rest of
// the OpenGL layer. Not for use outside the layer.
#pragma once

namespace AESDK_OpenGL {

// Points this thread's OpenGL binding at the binding state that every
// plug-in context shares (registered and resolved in full on first use), so
// that gl:: calls reach the context current on this thread.
void UseOpenGLBinding();

// UseOpenGLBinding, then prints the current context's version, vendor,
// renderer and the binding's revision to standard output.
void InitializeOpenGLBindings();

}  // namespace AESDK_OpenGL
