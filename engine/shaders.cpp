#include "shaders.h"

#include <vector>

#include <glbinding/gl/gl.h>

#include "glHelpers.h"

using namespace gl;

// ---- the stroke program -----------------------------------------------------
//
// Strip vertices arrive in clip space. Each takes the frame's colour under
// it (the input texture holds alpha first, then red, green, blue; a 16-bit
// frame's full scale lands at 0.5, hence the multiplier) and moves its own
// colour toward it by TextureCrossFade; alpha is kept.

const char* const kStrokeVertexSource = R"(	  #version 330
layout(location = 0) in vec4 Position;
layout(location = 1) in vec4 Colors;

uniform float TextureCrossFade;
uniform float multiplier16bit;
uniform sampler2D MyTextureOriginal;
uniform mat4 ModelviewProjection;

out vec4 colors;

void main()
{
    gl_Position = Position;
    vec3 src = texture(MyTextureOriginal, (Position.xy + 1.0) * 0.5).yzw / multiplier16bit;
    colors = vec4(Colors.rgb + (src - Colors.rgb) * TextureCrossFade, Colors.a);
}
)";

const char* const kStrokeFragmentSource = R"(	  #version 330
in vec4 colors;
out vec4 outColor;

void main()
{
    outColor = colors;
}
)";

// ---- the halo and composite program ---------------------------------------
//
// One full-frame pass. The vertex colour's first two components carry the
// texture coordinate. Per pixel:
//  - the halo: over a (2T + 1)^2 window of the resolved strokes, the mean
//    colour M of the non-black samples, and the alphas weighted by
//    1 / (1 + |q|^2 / 2), q the offset normalised by T; its alpha fades where
//    M differs from the lighting colour, as far as LightingBloom asks; then
//    it is brightened by 1 + T / 16, clamped and scaled by OverallBloom;
//  - with showOrig, the halo is laid over the frame;
//  - the strokes (unpremultiplied) are laid over the halo, and the result
//    takes the frame's alpha.
// Colours are composited with "over" on straight alpha. The result is
// written alpha first, as the output texture holds it.
//
// A kernel size below 1 leaves a window of the centre sample alone; its
// normalised offset is taken as 0 there (full weight) instead of 0 / 0.

const char* const kCompositeVertexSource = R"(	  #version 330
layout(location = 0) in vec4 Position;
layout(location = 1) in vec4 Colors;

uniform mat4 ModelviewProjection;

out vec4 colors;

void main()
{
    colors = Colors;
    gl_Position = Position;
}
)";

const char* const kCompositeFragmentSource = R"(	  #version 330
in vec4 colors;
out vec4 outColor;

uniform sampler2D MyTexture;
uniform sampler2D MyTextureOriginal;
uniform float width;
uniform float height;
uniform float OverallBloom;
uniform float LightingBloom;
uniform float BloomKernelSize;
uniform vec3 LightingColor;
uniform float multiplier16bit;
uniform float showOrig;

void main()
{
    vec2 uv = colors.xy;
    vec4 S = texture(MyTexture, uv);

    float Px = 1.0 / width;
    float Py = 1.0 / height;
    int Tx = int(BloomKernelSize * width / width);
    int Ty = int(BloomKernelSize);
    vec4 H = vec4(0.0);

    if (OverallBloom > 0.01) {
        vec3 M = vec3(0.0);
        float c = 0.000001;
        for (int y = -Ty; y <= Ty; ++y) {
            for (int x = -Tx; x <= Tx; ++x) {
                vec4 C = texture(MyTexture, uv + vec2(Px * float(x), Py * float(y)));
                if (length(C.rgb) > 0.0001) {
                    M += C.rgb;
                    c += 1.0;
                }
            }
        }
        M = M / c;

        float W = 0.0;
        for (int y = -Ty; y <= Ty; ++y) {
            for (int x = -Tx; x <= Tx; ++x) {
                vec2 q = vec2(Tx > 0 ? float(x) / float(Tx) : 0.0, Ty > 0 ? float(y) / float(Ty) : 0.0);
                float v = 1.0 / (1.0 + 0.5 * dot(q, q));
                vec4 C = texture(MyTexture, uv + vec2(Px * float(x), Py * float(y)));
                H += vec4(M, C.a) * v;
                W += v;
            }
        }
        H = H / W;

        float d = 2.0 - 2.0 * length(LightingColor - M);
        d += (1.0 - d) * (1.0 - LightingBloom);
        d = clamp(d, 0.0, 1.0);
        H.a *= d;
    }

    // From here on every colour is (alpha, red, green, blue).
    H = clamp((1.0 + BloomKernelSize / 16.0) * vec4(H.a, H.r, H.g, H.b), 0.0, 1.0) * OverallBloom;

    vec4 B = texture(MyTextureOriginal, uv) / multiplier16bit;
    if (showOrig > 0.5) {
        if (B.x < 0.0001) {
            B = vec4(0.0);
        } else {
            B.yzw = B.yzw / B.x;
        }
        float h = H.x;
        H.x = clamp(B.x + (1.0 - B.x) * h, 0.0, 1.0);
        float k = H.x > 0.0 ? h / H.x : 1.0;
        H.yzw = k * H.yzw + (1.0 - k) * B.yzw;
    }

    vec4 O = S.a < 0.0001 ? vec4(0.0) : vec4(S.a, S.rgb / S.a);
    float s = O.x;
    O.x = H.x + (1.0 - H.x) * s;
    float k = O.x > 0.0 ? s / O.x : 1.0;
    O.yzw = k * O.yzw + (1.0 - k) * H.yzw;
    O.x *= B.x;

    outColor = O * multiplier16bit;
}
)";

namespace {

// Hands a shader's compile log to the layer's log when the driver gives one.
void logShader(GLuint shader, const char* format)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length > 0) {
        std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
        glGetShaderInfoLog(shader, length, nullptr, text.data());
        AESDK_OpenGL::log(format, text.data());
    }
}

void compile(GLuint shader, const char* source, const char* format)
{
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);  // not acted upon: the log tells
    logShader(shader, format);
}

// Compiles and links a program; its objects' names go into the three fields.
void build(GLuint& vertex, GLuint& fragment, GLuint& program, const char* vertexSource,
           const char* fragmentSource, const char* const formats[3])
{
    program = glCreateProgram();
    vertex = glCreateShader(GL_VERTEX_SHADER);
    fragment = glCreateShader(GL_FRAGMENT_SHADER);
    compile(vertex, vertexSource, formats[0]);
    compile(fragment, fragmentSource, formats[1]);

    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLint status = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length > 0) {
        std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
        glGetProgramInfoLog(program, length, nullptr, text.data());
        AESDK_OpenGL::log(formats[2], text.data());
    }

    glDetachShader(program, vertex);
    glDetachShader(program, fragment);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
}

}  // namespace

void GLShader::Init()
{
    static const char* const formats[3] = {"vert %s\n", "frag %s\n", "prog %s\n"};
    build(vertex, fragment, program, kStrokeVertexSource, kStrokeFragmentSource, formats);
}

void GLShader::Attach()
{
    glUseProgram(program);
}

void GLShader::Destroy()
{
    glDeleteProgram(program);
}

void GLShaderFlatTextureMapped::Init()
{
    static const char* const formats[3] = {"vert2 %s\n", "frag2 %s\n", "prog2 %s\n"};
    build(vertex, fragment, program, kCompositeVertexSource, kCompositeFragmentSource, formats);
}

void GLShaderFlatTextureMapped::Attach()
{
    glUseProgram(program);
}

void GLShaderFlatTextureMapped::Destroy()
{
    glDeleteProgram(program);
}
