/*
 * Holds the GLSL text for three ways of drawing, each a vertex and fragment pair: meshes,
 * world-space particles and screen triangles, plus one flat-colour fragment stage. In the mesh
 * pair the vertex stage works out fog, and the light of lit surfaces, and passes them on in vColor
 * and vAddFog; the fragment stage adds the texture and mixes the result. Both mesh stages branch
 * on the same define, so they must be compiled with the same one or their inputs and outputs stop
 * matching. Attribute locations are fixed in the text, so vertex setup must use the same numbers.
 */
#include "engine/render/shaders.h"

namespace engine::shaders {

// Lit surfaces are lit per vertex: the meshes are smooth or flat-faced, so it looks the same, and a
// fragment then costs a texture read and a mix. Phones and software GL both fill millions of pixels
// a second on that budget; water keeps its lighting per pixel for the moving glints.
const char* const MeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 iModel0;  // rows of the affine model matrix
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iEmission;

uniform mat4 uViewProjection;
uniform float uTime;
uniform float uWaveSpeed;
uniform float uWaveHeight;
uniform vec3 uCameraPosition;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec4 uRimColor;
uniform float uRimPower;
uniform float uSmoothness;
uniform vec4 uFogColor;
uniform vec2 uFogRange;
uniform vec4 uHorizonColor;
uniform sampler2D uBaseMap;
uniform float uTiling;

// As few values between the stages as each shader needs: a software rasteriser sets up every one
// for every triangle, and a phone pays for each in bandwidth.
out vec2 vUv;
out vec4 vColor;   // lit: albedo tint times the light it receives
out vec4 vAddFog;  // rgb: light added on top (highlight, rim, emission); a: fog amount
#ifdef SHADER_WATER
out vec3 vWorld;
out vec3 vNormal;
#endif

vec3 SafeNormal(vec3 n) {
    // A flattened object (scale 0 on an axis) has no usable normal; light it as if it faced up.
    float len = length(n);
    return len > 1e-5 ? n / len : vec3(0.0, 1.0, 0.0);
}

void main() {
    vec4 p = vec4(aPosition, 1.0);
    vec4 world = vec4(dot(iModel0, p), dot(iModel1, p), dot(iModel2, p), 1.0);
    vec3 normal = vec3(dot(iModel0.xyz, aNormal), dot(iModel1.xyz, aNormal), dot(iModel2.xyz, aNormal));
#ifdef SHADER_WATER
    // Two crossing swells; the normal tilts with their slope so the light glints on them.
    float t = uTime * uWaveSpeed;
    float a = world.x * 0.9 + t * 1.3;
    float b = world.z * 0.6 - t * 1.1;
    world.y += (sin(a) + sin(b)) * uWaveHeight;
    normal = vec3(-cos(a) * 0.9 * uWaveHeight, 1.0, -cos(b) * 0.6 * uWaveHeight);
#endif
#ifdef SHADER_WATER
    vWorld = world.xyz;
    vNormal = normal;
#endif
    vUv = aUv;
    vColor = aColor * iColor;
    vec3 add = iEmission.rgb;
    float d = distance(world.xyz, uCameraPosition);
    float f = clamp((d - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
    float fog = f * f * (3.0 - 2.0 * f) * uFogColor.a;
#ifdef SHADER_LIT
    vec3 n = SafeNormal(normal);
    vec3 v = normalize(uCameraPosition - world.xyz);
    vec3 l = -uLightDirection;
    // Wrapped diffuse keeps the shadow side soft and colourful instead of black.
    float wrap = clamp(dot(n, l) * 0.5 + 0.5, 0.0, 1.0);
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    vec3 h = normalize(l + v);
    float specular = pow(max(dot(n, h), 0.0), mix(8.0, 96.0, uSmoothness)) * uSmoothness * 0.6;
    float rim = pow(1.0 - clamp(dot(n, v), 0.0, 1.0), uRimPower) * uRimColor.a;
    vColor.rgb *= ambient + uLightColor * (wrap * wrap);
    add += uLightColor * specular + uRimColor.rgb * rim;
#endif
    vAddFog = vec4(add, fog);
#ifdef SHADER_SKY
    // A sky is a vertical gradient: read it at each row of the backdrop mesh and let the rasteriser
    // blend between rows, so a sky pixel costs no texture read at all (a sky is most of the screen).
    // Top of the picture in _BaseColor, bottom in _HorizonColor.
    vColor *= textureLod(uBaseMap, aUv * uTiling, 0.0);
    vColor.rgb *= mix(vec3(1.0), uHorizonColor.rgb, aUv.y);
#endif
    gl_Position = uViewProjection * world;
}
)";

// SoftClip leaves a brightest channel up to 0.8 alone, which also keeps black out of the division,
// and bends the rest towards 1: (2.0, 1.0, 0.5) has m = 2, rolls to about 0.9995 and comes out
// near (1.0, 0.5, 0.25). It runs before the fog mix, so a fully fogged surface is exactly
// uFogColor. Water normalises its normal again because interpolation shortens it. Its horizon tint
// grows at grazing angles: straight down gives 0, abs(v.y) = 0.1 gives 0.9 cubed, about 0.73,
// times uHorizonColor.a. Uniforms declared in both stages need the same type, and on GLES the same
// precision, or the program does not link.
const char* const MeshFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec4 vAddFog;
#ifdef SHADER_WATER
in vec3 vWorld;
in vec3 vNormal;
#endif

uniform sampler2D uBaseMap;
uniform float uTiling;
uniform vec3 uCameraPosition;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform float uSmoothness;
uniform vec4 uHorizonColor;
uniform vec4 uFogColor;
uniform float uTime;

layout(location = 0) out vec4 oColor;

// Colours past white roll off instead of clipping; the whole colour is scaled by its brightest
// channel, so a bright face keeps its hue (a warm sun stays warm on white).
vec3 SoftClip(vec3 c) {
    float m = max(c.r, max(c.g, c.b));
    if (m <= 0.8) return c;
    float rolled = 0.8 + 0.2 * (1.0 - exp(-(m - 0.8) / 0.2));
    return c * (rolled / m);
}

void main() {
    vec3 vAdd = vAddFog.rgb;
    float vFog = vAddFog.a;
#ifdef SHADER_SKY
    vec4 albedo = vColor;  // the gradient was read per vertex
#else
    vec4 albedo = texture(uBaseMap, vUv * uTiling) * vColor;
#endif
#if defined(SHADER_LIT)
    oColor = vec4(mix(SoftClip(albedo.rgb + vAdd), uFogColor.rgb, vFog), albedo.a);
#elif defined(SHADER_WATER)
    vec3 n = normalize(vNormal);
    vec3 v = normalize(uCameraPosition - vWorld);
    vec3 l = -uLightDirection;
    float wrap = clamp(dot(n, l) * 0.5 + 0.5, 0.0, 1.0);
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    vec3 h = normalize(l + v);
    float specular = pow(max(dot(n, h), 0.0), mix(8.0, 96.0, uSmoothness)) * uSmoothness * 0.6;
    vec3 color = albedo.rgb * (ambient + uLightColor * wrap * wrap) + uLightColor * specular + vAdd;
    // Bright ripples and a paler surface towards the horizon.
    float ripple = sin(vWorld.x * 1.7 + sin(vWorld.z * 0.5 + uTime) * 1.5 + uTime * 1.2);
    color += vec3(smoothstep(0.8, 1.0, ripple)) * 0.12;
    color = mix(color, uHorizonColor.rgb, pow(1.0 - clamp(abs(v.y), 0.0, 1.0), 3.0) * uHorizonColor.a);
    oColor = vec4(mix(SoftClip(color), uFogColor.rgb, vFog), albedo.a);
#elif defined(SHADER_SKY)
    // Never fogged; the horizon tint is in vColor.
    oColor = vec4(albedo.rgb + vAdd, albedo.a);
#else
    oColor = vec4(mix(albedo.rgb + vAdd, uFogColor.rgb, vFog), albedo.a);
#endif
}
)";

// There is no model matrix: positions must arrive in world space, with a sprite's size, rotation
// and facing already worked into its corners. Colour travels per vertex, so particles of different
// tints can share one draw, while uBaseColor in the fragment stage tints the whole draw.
const char* const ParticleVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// uRound blends between two looks. At 0, disc is 1 and both factors are 1, so the tinted texture
// passes through unchanged. At 1, disc scales colour and alpha, but min() keeps a disc value above
// 1 from raising alpha. The radius r assumes that vUv spans 0 to 1 across the sprite: 0 at the
// centre, 1 at the middle of an edge, about 1.41 in a corner.
const char* const ParticleFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uBaseMap;
uniform vec4 uBaseColor;
uniform float uRound;
layout(location = 0) out vec4 oColor;
void main() {
    vec4 c = texture(uBaseMap, vUv) * vColor * uBaseColor;
    // Without a texture the sprite is a soft disc with a bright core.
    float r = length(vUv * 2.0 - 1.0);
    float disc = mix(1.0, smoothstep(1.0, 0.55, r) * (1.0 + 0.4 * smoothstep(0.5, 0.0, r)), uRound);
    oColor = vec4(c.rgb * max(disc, 1.0 - uRound), c.a * min(disc, 1.0));
}
)";

// Positions go to clip space untouched, so the caller must have mapped pixels to -1..1 with y up:
// on a 540 wide target, x = 405 becomes 405 / 540 * 2 - 1 = 0.5. Depth is constant, so overlap
// between screen triangles has to come from draw order.
const char* const ScreenVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition, 0.0, 1.0);
}
)";

// The full texel, alpha included, is multiplied by the vertex colour. A plain coloured shape
// therefore needs a white texel bound, and a glyph needs white texels with its coverage in alpha
// to take the text colour.
const char* const ScreenFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
layout(location = 0) out vec4 oColor;
void main() { oColor = texture(uTexture, vUv) * vColor; }
)";

// Opaque magenta, using no inputs, uniforms or textures, so it can link behind the vertex stages
// above; outputs they write that nothing reads are legal.
const char* const ErrorFragment = R"(
layout(location = 0) out vec4 oColor;
void main() { oColor = vec4(1.0, 0.0, 1.0, 1.0); }
)";

}  // namespace engine::shaders
