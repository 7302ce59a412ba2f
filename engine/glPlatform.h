// What the platform bodies of the context operations share with the rest of
// the OpenGL layer. Not for use outside the layer.
#pragma once

namespace AESDK_OpenGL {

// A handle under which the OpenGL binding keeps one plug-in context's
// entry points. Handles are reused after their context is gone.
long long AcquireBindingHandle();
void ReleaseBindingHandle(long long handle);

// Registers the current context with the OpenGL binding under `handle`,
// points this thread's binding at it (entry points resolve on first use)
// and prints the context's version, vendor, renderer and the binding's
// revision to standard output.
void InitializeOpenGLBindings(long long handle);

// Points this thread's OpenGL binding at the context registered under `handle`.
void UseBindingHandle(long long handle);

}  // namespace AESDK_OpenGL
