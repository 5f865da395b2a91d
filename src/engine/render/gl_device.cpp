/*
 * Draws a frame with GL from CPU-side plans and lists, keeping on the GPU what later frames can
 * use again. Init comes first, with a current context; then each frame runs from BeginFrame
 * through one DrawPlan for each camera and DrawScreen to EndFrame and FramePresented. Meshes and
 * textures are uploaded when first drawn and again when their Uid or Version changes, and programs
 * are built on demand or loaded from the binary cache. The methods share GL's own state, so the
 * order of binds matters, and _currentProgram, _pass and _frame record what is bound, which camera
 * pass is running and when a resource was last used.
 */
#include "engine/render/gl_device.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/log.h"
#include "engine/render/shaders.h"

namespace engine {

namespace {

const char* ErrorName(GLenum e) {
    switch (e) {
        case GL_INVALID_ENUM:
            return "GL_INVALID_ENUM";
        case GL_INVALID_VALUE:
            return "GL_INVALID_VALUE";
        case GL_INVALID_OPERATION:
            return "GL_INVALID_OPERATION";
        case GL_INVALID_FRAMEBUFFER_OPERATION:
            return "GL_INVALID_FRAMEBUFFER_OPERATION";
        case GL_OUT_OF_MEMORY:
            return "GL_OUT_OF_MEMORY";
        default:
            return "unknown GL error";
    }
}

// The name goes into a #define ahead of the shader text, so one pair of mesh sources gives a
// different program for each kind. It is part of the text the cache key is made from, too.
const char* DefineOf(ShaderKind k) {
    switch (k) {
        case ShaderKind::Lit:
            return "SHADER_LIT";
        case ShaderKind::Unlit:
            return "SHADER_UNLIT";
        case ShaderKind::Sky:
            return "SHADER_SKY";
        case ShaderKind::Transparent:
            return "SHADER_TRANSPARENT";
        case ShaderKind::Water:
            return "SHADER_WATER";
        case ShaderKind::Particle:
            return "SHADER_PARTICLE";
        default:
            return "SHADER_NONE";
    }
}

// These names only appear in log messages; changing one alters neither the program nor its cache
// key.
const char* NameOf(ShaderKind k) {
    switch (k) {
        case ShaderKind::Lit:
            return "lit";
        case ShaderKind::Unlit:
            return "unlit";
        case ShaderKind::Sky:
            return "sky";
        case ShaderKind::Transparent:
            return "transparent";
        case ShaderKind::Water:
            return "water";
        case ShaderKind::Particle:
            return "particle";
        default:
            return "?";
    }
}

// A coloured vertex takes 12 * 4 = 48 bytes, one without colours 8 * 4 = 32. Colour has to stay
// last, so that leaving it out moves no other offset.
constexpr int kMeshFloats = 12;            // position 3, normal 3, uv 2, colour 4 (left out when all white)
// They take locations 4 to 8, each a vec4 of 16 bytes: 5 * 16 = 80, the size of InstanceData. The
// count and that struct have to change together.
constexpr GLuint kInstanceAttributes = 5;  // model rows 3, colour, emission
constexpr int kScreenFloats = 8;           // position 2, uv 2, colour 4
// EndFrame looks only every 120 frames, so a resource goes between 601 and 720 frames after its
// last use. One last used in frame 120 is exactly 600 old at frame 720, stays, and goes at 840.
constexpr uint64_t kEvictAfterFrames = 600;

// A value of a batch: the block's if it sets it, else the material's (with the shader default).
glm::vec4 BatchColor(const DrawBatch& b, int id) {
    // An entry of another kind under the same id counts as not set, and the material answers
    // instead.
    if (b.Block)
        if (const MaterialProperty* p = b.Block->Find(id); p && p->Kind == PropertyKind::Color) return p->Value;
    // Mat is not null here: FramePlan::Emit puts in the default material for a renderer that has
    // none.
    return b.Mat->GetColor(id);
}
float BatchFloat(const DrawBatch& b, int id) {
    if (b.Block)
        if (const MaterialProperty* p = b.Block->Find(id); p && p->Kind == PropertyKind::Float) return p->Value.x;
    return b.Mat->GetFloat(id);
}
const Image* BatchTexture(const DrawBatch& b, int id) {
    // A null texture set by the block still wins over the material's; TextureFor then turns it
    // into plain white.
    if (b.Block)
        if (const MaterialProperty* p = b.Block->Find(id); p && p->Kind == PropertyKind::Texture) return p->Texture;
    return b.Mat->GetTexture(id);
}

}  // namespace

// Apart from saving the cache, this needs the device's context to be current, unless _abandoned is
// set: then no GL call is made and the handles are left to go with their context.
GlDevice::~GlDevice() {
    _cache.Save();  // the binaries are copies in memory: no context needed
    if (_abandoned) return;
    for (auto& p : _programs)
        if (p.Id) glDeleteProgram(p.Id);
    if (_screen.Id) glDeleteProgram(_screen.Id);
    for (auto& [k, m] : _meshes) {
        glDeleteVertexArrays(1, &m.Vao);
        glDeleteBuffers(1, &m.Vbo);
        glDeleteBuffers(1, &m.Ibo);
    }
    for (auto& [k, t] : _textures) glDeleteTextures(1, &t.Id);
    if (_instanceVbo) glDeleteBuffers(1, &_instanceVbo);
    if (_particleVbo) glDeleteBuffers(1, &_particleVbo);
    if (_particleVao) glDeleteVertexArrays(1, &_particleVao);
    if (_screenVbo) glDeleteBuffers(1, &_screenVbo);
    if (_screenVao) glDeleteVertexArrays(1, &_screenVao);
    if (_white) glDeleteTextures(1, &_white);
    for (void*& f : _frameFences)
        if (f) glDeleteSync(static_cast<GLsync>(f));
}

// Returns 0 after logging the driver's message if the source does not compile; otherwise the
// caller owns the shader and has to delete it.
unsigned GlDevice::Compile(const char* name, unsigned stage, const std::string& source) {
    GLuint s = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // The length GL reports includes the closing zero and may be 0 when the driver has nothing
        // to say. At least one byte keeps the buffer real, and the loop below strips the zero and
        // trailing newlines.
        std::string log(static_cast<size_t>(std::max(len, 1)), '\0');
        glGetShaderInfoLog(s, len, nullptr, log.data());
        while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
        Log::Error("shader \"{}\" ({}) failed to compile: {}", name, stage == GL_VERTEX_SHADER ? "vertex" : "fragment",
                   log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Returns 0 for every kind of miss (binaries off, no entry, entry refused), which sends
// BuildProgram on to compile the sources. A program it does return is linked and belongs to the
// caller, but its uniforms are not yet located.
unsigned GlDevice::ProgramFromCache(uint64_t key) {
    const ProgramCache::Entry* kept = _binaries ? _cache.Find(key) : nullptr;
    if (!kept) return 0;
    GLuint prog = glCreateProgram();
    glProgramBinary(prog, kept->Format, kept->Bytes.data(), static_cast<GLsizei>(kept->Bytes.size()));
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (ok) return prog;
    // A driver may refuse its own binaries (after an update it still calls itself the same): the
    // sources are compiled instead, and their program kept in its place.
    glDeleteProgram(prog);
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
        // the refusal's own error is not a fault of the frame; a lost context repeats its error for ever
    }
    _cache.Forget(key);
    return 0;
}

// Expects a program that has linked. Giving up at any step is silent, because the program itself
// works and the only cost is compiling it again in a later run.
void GlDevice::KeepInCache(uint64_t key, unsigned program) {
    if (!_binaries) return;
    GLint length = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0) return;
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    GLenum format = 0;
    GLsizei written = 0;
    glGetProgramBinary(program, length, &written, &format, bytes.data());
    if (written <= 0) return;
    // The driver may write fewer bytes than it announced; the unused tail must not be stored as
    // part of the binary.
    bytes.resize(static_cast<size_t>(written));
    _cache.Put(key, format, std::move(bytes));
}

// On success p has its Id and uniform locations, whether the program came from the cache or from
// source. On failure p is left as it was, which lets ProgramFor try again with the fallback on the
// same object.
bool GlDevice::BuildProgram(Program& p, const char* name, const char* define, const char* vs, const char* fs) {
    // GLSL wants #version before anything else, so the header leads and the define follows it.
    const std::string header =
        _gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
    const std::string defines = std::string("#define ") + define + "\n";
    const std::string vertexSource = header + defines + vs, fragmentSource = header + defines + fs;
    // The key covers the complete texts, header and define included. An edited shader, another
    // kind, or a switch between GLES and desktop GL therefore asks for a different entry instead
    // of finding a stale one.
    const uint64_t key = ProgramCache::KeyOf(vertexSource, fragmentSource);
    if (GLuint kept = ProgramFromCache(key)) {
        p.Id = kept;
        Locate(p);
        return true;
    }
    GLuint v = Compile(name, GL_VERTEX_SHADER, vertexSource);
    // The fragment stage is compiled even if the vertex stage failed, so one run logs the errors
    // of both.
    GLuint f = Compile(name, GL_FRAGMENT_SHADER, fragmentSource);
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return false;
    }
    GLuint prog = glCreateProgram();
    glAttachShader(prog, v);
    glAttachShader(prog, f);
    // The hint acts at the next link, so it has to be set before glLinkProgram for KeepInCache to
    // get a binary reliably.
    if (_binaries) glProgramParameteri(prog, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    glLinkProgram(prog);
    // A shader still attached is only marked for deletion and goes with its program, so both can
    // be released here whether or not the link worked.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(prog, GL_INFO_LOG_LENGTH, &len);
        std::string log(static_cast<size_t>(std::max(len, 1)), '\0');
        glGetProgramInfoLog(prog, len, nullptr, log.data());
        while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
        Log::Error("shader \"{}\" failed to link: {}", name, log);
        glDeleteProgram(prog);
        return false;
    }
    KeepInCache(key, prog);
    p.Id = prog;
    Locate(p);
    return true;
}

// A uniform the program lacks gets location -1, which glUniform calls silently ignore. That is why
// DrawPlan can set the same list for every kind without asking which ones its shader uses.
void GlDevice::Locate(Program& p) {
    auto u = [&](const char* n) { return glGetUniformLocation(p.Id, n); };
    p.ViewProjection = u("uViewProjection");
    p.Time = u("uTime");
    p.WaveSpeed = u("uWaveSpeed");
    p.WaveHeight = u("uWaveHeight");
    p.BaseMap = u("uBaseMap");
    p.Tiling = u("uTiling");
    p.CameraPosition = u("uCameraPosition");
    p.LightDirection = u("uLightDirection");
    p.LightColor = u("uLightColor");
    p.AmbientSky = u("uAmbientSky");
    p.AmbientGround = u("uAmbientGround");
    p.RimColor = u("uRimColor");
    p.RimPower = u("uRimPower");
    p.Smoothness = u("uSmoothness");
    p.HorizonColor = u("uHorizonColor");
    p.FogColor = u("uFogColor");
    p.FogRange = u("uFogRange");
    p.BaseColor = u("uBaseColor");
    p.Round = u("uRound");
    p.Texture = u("uTexture");
    // glUniform writes to the current program, so p is bound for the two samplers. Their unit 0 is
    // stored in the program and lasts, so the draw methods only have to bind their texture to that
    // unit.
    glUseProgram(p.Id);
    if (p.BaseMap >= 0) glUniform1i(p.BaseMap, 0);
    if (p.Texture >= 0) glUniform1i(p.Texture, 0);
    // Programs are built between draws too (built on first use, or one a frame): the cached
    // current program must say what GL now has.
    glUseProgram(0);
    _currentProgram = 0;
}

// Gives the program for a kind, building it on first use. The result has either an Id or Failed
// set, and callers must check Failed before drawing. A build leaves GL with no current program, so
// call this before UseProgram, not after.
GlDevice::Program& GlDevice::ProgramFor(ShaderKind kind) {
    Program& p = _programs[static_cast<int>(kind)];
    if (p.Id || p.Failed) return p;
    const bool particle = kind == ShaderKind::Particle;
    const char* vs = particle ? shaders::ParticleVertex : shaders::MeshVertex;
    const char* fs = particle ? shaders::ParticleFragment : shaders::MeshFragment;
    if (BuildProgram(p, NameOf(kind), DefineOf(kind), vs, fs)) return p;
    // Draw what uses it in magenta rather than not at all, so the fault shows on screen too.
    if (!BuildProgram(p, "error", "SHADER_ERROR", vs, shaders::ErrorFragment)) {
        Log::Error("shader \"{}\" and its fallback do not build: what uses it is not drawn", NameOf(kind));
        // Remembering the failure stops the same sources from being compiled, and the same errors
        // logged, again for each batch and frame.
        p.Failed = true;
    }
    return p;
}

// Builds at most one missing program a call, in enum order, so the cost is spread out: with 6
// kinds, at most 6 calls have work to do. A kind that failed counts as done and does not hold up
// those after it.
void GlDevice::BuildNextProgram() {
    if (_presented == 0) return;  // the first frame builds only what it draws
    for (int i = 0; i < static_cast<int>(ShaderKind::Count); ++i)
        if (!_programs[i].Id && !_programs[i].Failed) {
            ProgramFor(static_cast<ShaderKind>(i));
            return;
        }
}

// Needs a current GL context and has to succeed before any drawing. On false, error says which
// step failed and the details are in the log.
bool GlDevice::Init(bool gles, const std::filesystem::path& programCache, std::string& error) {
    _gles = gles;
    // Binaries are core in GLES 3.0 and GL 4.1, an extension before; a driver may still offer no
    // format at all (Mesa without its disk cache).
    GLint formats = 0;
    // Epoxy gives the version as major * 10 + minor, so 41 is GL 4.1. The query is skipped where
    // the enum is unknown: it would raise a GL error, which the check at the end of Init would
    // report as a failed set-up.
    if (gles || epoxy_gl_version() >= 41 || epoxy_has_gl_extension("GL_ARB_get_program_binary"))
        glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    _binaries = formats > 0 && !programCache.empty();
    if (_binaries) {
        const auto text = [](GLenum e) {
            const auto* s = reinterpret_cast<const char*>(glGetString(e));
            return std::string(s ? s : "?");
        };
        // A program binary only fits the driver that made it, so the cache is opened with a text
        // that identifies the driver. glGetString may return null, which becomes "?" because a
        // std::string cannot be built from null.
        _cache.Open(programCache, text(GL_VENDOR) + " | " + text(GL_RENDERER) + " | " + text(GL_VERSION));
    }
    // Only the screen's program is built here, as the first frame needs it: the scene's programs
    // are built when first drawn, or one a frame after the first (BuildNextProgram), so that a
    // window shows its first frame sooner and a level still finds them all built.
    if (!BuildProgram(_screen, "screen", "SHADER_SCREEN", shaders::ScreenVertex, shaders::ScreenFragment)) {
        error = "shader \"screen\" does not build (see the log)";
        return false;
    }

    glGenBuffers(1, &_instanceVbo);
    // The colour of meshes without vertex colours (see MeshFor); current attribute values are
    // context state, and no other vertex layout uses location 3.
    glVertexAttrib4f(3, 1.0f, 1.0f, 1.0f, 1.0f);

    // The particle and screen layouts are recorded once. A vertex array remembers the buffer's
    // name, not its storage, so the draws can give these buffers new storage every time without
    // pointing the attributes again.
    glGenVertexArrays(1, &_particleVao);
    glGenBuffers(1, &_particleVbo);
    glBindVertexArray(_particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, _particleVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                          reinterpret_cast<void*>(offsetof(ParticleVertex, Position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                          reinterpret_cast<void*>(offsetof(ParticleVertex, Uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                          reinterpret_cast<void*>(offsetof(ParticleVertex, Color)));

    glGenVertexArrays(1, &_screenVao);
    glGenBuffers(1, &_screenVbo);
    glBindVertexArray(_screenVao);
    glBindBuffer(GL_ARRAY_BUFFER, _screenVbo);
    const GLsizei stride = kScreenFloats * sizeof(float);
    glEnableVertexAttribArray(0);
    // Offsets are in bytes within a 32-byte vertex: position at 0, uv at 8, colour at 16.
    // DrawScreen has to write its floats in this order.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));
    glBindVertexArray(0);

    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &_white);
    glBindTexture(GL_TEXTURE_2D, _white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // GL's default minifying filter expects mip levels, and this texture has only one. Without a
    // plain filter it would count as incomplete and not sample as white.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!CheckErrors("device set-up")) {
        error = "GL errors while setting up the device (see the log)";
        return false;
    }
    return true;
}

// Entries are found by address, but an address can be reused after a mesh is deleted, so Uid has
// to match as well. Version tells of edits: changing a mesh without changing its Version leaves
// the old data on the GPU. LastUsed is stamped before the early return, which keeps a mesh that is
// drawn but unchanged from being evicted.
GlDevice::GpuMesh* GlDevice::MeshFor(const Mesh& mesh) {
    GpuMesh& g = _meshes[&mesh];
    g.LastUsed = _frame;
    if (g.Vao && g.Uid == mesh.Uid() && g.Version == mesh.Version) return &g;
    if (!g.Vao) {
        glGenVertexArrays(1, &g.Vao);
        glGenBuffers(1, &g.Vbo);
        glGenBuffers(1, &g.Ibo);
    }
    const size_t n = mesh.Positions.size();
    // A mesh without vertex colours leaves them out: the shader then reads the constant white of
    // attribute 3 (set once in Init), a fetch fewer for every vertex.
    const bool colored = !mesh.Colors.empty();
    const int floats = colored ? kMeshFloats : kMeshFloats - 4;
    // For 24 vertices without colours this is 24 * 8 = 192 floats, or 768 bytes. The buffer is a
    // member so that its memory serves the next upload too.
    _staging.resize(n * static_cast<size_t>(floats));
    for (size_t i = 0; i < n; ++i) {
        float* v = &_staging[i * static_cast<size_t>(floats)];
        const glm::vec3 p = mesh.Positions[i];
        // Normals and uvs may be shorter than the positions: the vertices beyond their end get an
        // upward normal and uv 0.
        const glm::vec3 nn = i < mesh.Normals.size() ? mesh.Normals[i] : glm::vec3(0, 1, 0);
        const glm::vec2 uv = i < mesh.Uvs.size() ? mesh.Uvs[i] : glm::vec2(0);
        v[0] = p.x;
        v[1] = p.y;
        v[2] = p.z;
        v[3] = nn.x;
        v[4] = nn.y;
        v[5] = nn.z;
        v[6] = uv.x;
        v[7] = uv.y;
        if (colored) {
            // A colour array that is too short is filled up with white, so those vertices look
            // like ones of an uncoloured mesh.
            const glm::vec4 c = i < mesh.Colors.size() ? mesh.Colors[i] : glm::vec4(1);
            v[8] = c.r;
            v[9] = c.g;
            v[10] = c.b;
            v[11] = c.a;
        }
    }
    // Indices that point past the vertices would read out of bounds on some drivers: drop the mesh.
    bool valid = true;
    for (uint32_t i : mesh.Indices)
        if (i >= n) {
            valid = false;
            break;
        }
    if (!valid) Log::Error("mesh \"{}\": an index points past its {} vertices; not drawn", mesh.Name, n);
    glBindVertexArray(g.Vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.Vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_staging.size() * sizeof(float)), _staging.data(),
                 GL_STATIC_DRAW);
    // The index buffer binding belongs to the vertex array, so this must happen while g.Vao is
    // bound; drawing later needs only the vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.Ibo);
    // Half the index bytes to fetch for every mesh that has fewer than 65536 vertices (all built-in ones).
    if (n <= 0xffff) {
        // With n at most 65535 the highest valid index is 65534, so narrowing loses nothing.
        // Indices of an invalid mesh may wrap here, but that mesh is not drawn.
        _staging16.assign(mesh.Indices.begin(), mesh.Indices.end());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(_staging16.size() * sizeof(uint16_t)),
                     _staging16.data(), GL_STATIC_DRAW);
        g.IndexType = GL_UNSIGNED_SHORT;
    } else {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.Indices.size() * sizeof(uint32_t)),
                     mesh.Indices.data(), GL_STATIC_DRAW);
        g.IndexType = GL_UNSIGNED_INT;
    }
    const GLsizei stride = floats * static_cast<GLsizei>(sizeof(float));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    if (colored) {
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
    } else {
        // The vertex array remembers enabled attributes. A mesh that had colours in an earlier
        // version would otherwise go on reading them from a buffer that no longer holds any.
        glDisableVertexAttribArray(3);
    }
    // Only what is the same for every batch is recorded here: the attributes are on and advance
    // once an instance. Where they read from depends on the batch, so DrawPlan sets the pointers
    // before each draw.
    glBindBuffer(GL_ARRAY_BUFFER, _instanceVbo);
    for (GLuint loc = 4; loc < 4 + kInstanceAttributes; ++loc) {
        glEnableVertexAttribArray(loc);
        glVertexAttribDivisor(loc, 1);
    }
    glBindVertexArray(0);
    g.Uid = mesh.Uid();
    g.Version = mesh.Version;
    // A count of 0 is how DrawPlan knows to skip a bad mesh. Uid and Version are recorded even
    // then, so the error is logged once for that version and not every frame.
    g.IndexCount = valid ? static_cast<int>(mesh.Indices.size()) : 0;
    return &g;
}

// Returns a texture name ready to bind; a missing or invalid image gives the white one and makes
// no entry. An upload binds the texture to the active unit, so callers choose unit 0 first and
// bind the result themselves.
unsigned GlDevice::TextureFor(const Image* image) {
    if (!image || !image->Valid()) return _white;
    GpuTexture& t = _textures[image];
    t.LastUsed = _frame;
    if (t.Id && t.Uid == image->Uid() && t.Version == image->Version) return t.Id;
    if (!t.Id) glGenTextures(1, &t.Id);
    glBindTexture(GL_TEXTURE_2D, t.Id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image->Width, image->Height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image->Pixels.data());
    const bool linear = image->Filter == TextureFilter::Linear;
    // The linear filter below reads between mip levels and needs the chain down to 1x1; the
    // nearest filter reads level 0 alone, so the work is saved there.
    if (linear) UploadMipLevels(*image);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    const GLint wrap = image->Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    t.Uid = image->Uid();
    t.Version = image->Version;
    return t.Id;
}

// Expects the texture to be bound and its level 0 uploaded. A 512x512 image gets level 1 at
// 256x256 down to level 9 at 1x1; an image that is 1x1 already gets none.
void GlDevice::UploadMipLevels(const Image& image) {
    // Made here rather than by glGenerateMipmap: a software driver builds a program of its own for
    // that on first use (and another for a size that is not a power of two), about 55 ms each on
    // the frame that first shows the menu. Halving on the CPU is cheaper even after that: the whole
    // upload of a 512x512 glyph atlas takes 2.6 ms this way against 4-5 ms.
    const uint8_t* from = image.Pixels.data();
    glm::ivec2 size(image.Width, image.Height);
    for (int level = 1; size.x > 1 || size.y > 1; ++level) {
        // Two buffers take turns, because each level is made from the one before: level 2 goes
        // into buffer 0 while it reads level 1 from buffer 1. With a single buffer the source
        // would be overwritten while being read.
        std::vector<uint8_t>& to = _mipLevels[level % 2];
        size = HalveForMip(from, size, to);
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, to.data());
        from = to.data();
    }
}

void GlDevice::BeginFrame(glm::ivec2 drawable, float time) {
    // A minimised window can report 0x0; at least one pixel each way keeps later sizes and
    // divisions valid.
    _drawable = glm::max(drawable, glm::ivec2(1));
    _time = time;
    ++_frame;
    _stats = {};
    glViewport(0, 0, _drawable.x, _drawable.y);
    // glClear obeys the scissor and the write masks. DrawScreen leaves depth writes off, so
    // without this reset the frame's depth clear would do nothing.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// A null color keeps the picture so far, so a later camera can draw over an earlier one while
// still clearing depth. The colour's alpha is ignored and 1 is written.
void GlDevice::Clear(const glm::vec4* color, bool depth) {
    GLbitfield bits = 0;
    if (color) {
        glClearColor(color->r, color->g, color->b, 1.0f);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (depth) {
        // The sky, the transparent kinds and the screen all leave depth writes off, and a camera
        // may clear in the middle of a frame, after any of them.
        glDepthMask(GL_TRUE);
        glClearDepthf(1.0f);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (bits) glClear(bits);
}

// Skips the GL call when the program is already current. This holds only as long as any other code
// that calls glUseProgram updates _currentProgram too, as Locate does.
void GlDevice::UseProgram(const Program& p) {
    if (_currentProgram != p.Id) {
        glUseProgram(p.Id);
        _currentProgram = p.Id;
    }
}

// Sets what stays the same for one camera. Uniforms keep their values in the program, so the stamp
// limits this to once per program and pass: 40 lit batches in a row set it once, and the next
// DrawPlan raises _pass and has it set again. p must be the current program.
void GlDevice::SetPassUniforms(Program& p, const Camera& camera, const LightingData& light) {
    if (p.PassStamp == _pass) return;
    p.PassStamp = _pass;
    const glm::mat4 vp = camera.ViewProjection();
    glUniformMatrix4fv(p.ViewProjection, 1, GL_FALSE, glm::value_ptr(vp));
    glUniform1f(p.Time, _time);
    const glm::vec3 eye = camera.GetTransform().Position();
    glUniform3fv(p.CameraPosition, 1, glm::value_ptr(eye));
    glUniform3fv(p.LightDirection, 1, glm::value_ptr(light.Direction));
    glUniform3fv(p.LightColor, 1, glm::value_ptr(light.Color));
    glUniform3fv(p.AmbientSky, 1, glm::value_ptr(light.AmbientSky));
    glUniform3fv(p.AmbientGround, 1, glm::value_ptr(light.AmbientGround));
    glUniform4fv(p.FogColor, 1, glm::value_ptr(camera.FogColor));
    const float farClip = std::max(camera.FarClip, camera.NearClip + 0.01f);
    // FogStart is a fraction of the far distance: with FarClip 100 and FogStart 0.6 the range is
    // 60 to 100.
    glUniform2f(p.FogRange, farClip * std::clamp(camera.FogStart, 0.0f, 1.0f), farClip);
}

void GlDevice::SetState(ShaderKind kind) {
    const bool blend = IsTransparent(kind);
    if (blend) {
        glEnable(GL_BLEND);
        // Alpha has factors of its own so that an opaque target stays opaque: 0.5 over 1 gives 0.5
        // * 1 + 1 * 0.5 = 1. With the colour's factors it would drop to 0.25 + 0.5 = 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    glEnable(GL_DEPTH_TEST);
    // Depth is cleared to 1, the far end. A plain "less" test would reject a fragment exactly
    // there, even where nothing has been drawn.
    glDepthFunc(GL_LEQUAL);
    // The sky draws last of the opaque, at the far end: nothing after it needs its depth, and not
    // writing it saves a store for most of the screen's pixels.
    glDepthMask(blend || kind == ShaderKind::Sky ? GL_FALSE : GL_TRUE);
    // Closed meshes drop their back faces; flat things (backdrops, water, sprites) show both sides.
    if (kind == ShaderKind::Lit || kind == ShaderKind::Unlit) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // The view flips Z (left-handed scene axes), which turns outward faces clockwise on screen.
        glFrontFace(GL_CW);
    } else {
        glDisable(GL_CULL_FACE);
    }
}

// Draws one camera's plan in the order given, which Build chose for hiding and blending. All
// instances go up in one upload, and each batch then draws its own range of them. It changes
// neither the viewport nor the target, and clears nothing.
void GlDevice::DrawPlan(const FramePlan& plan, const Camera& camera, const LightingData& light) {
    ++_pass;
    ++_stats.Cameras;
    if (!plan.Instances.empty()) {
        const size_t bytes = plan.Instances.size() * sizeof(InstanceData);
        glBindBuffer(GL_ARRAY_BUFFER, _instanceVbo);
        // Doubling keeps a slowly growing scene from needing a new size every frame: with room for
        // 100 instances (8000 bytes), 101 need 8080 and the capacity becomes 16000.
        if (bytes > _instanceCapacity) _instanceCapacity = std::max(bytes, _instanceCapacity * 2);
        // Orphan the previous contents so the driver need not wait for draws still reading them.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_instanceCapacity), nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), plan.Instances.data());
    }
    // No batch has the kind Count, so the first one drawn sets the full state, whatever the
    // previous pass or DrawScreen left behind.
    ShaderKind state = ShaderKind::Count;
    for (const DrawBatch& b : plan.Batches) {
        GpuMesh* g = MeshFor(*b.MeshData);
        if (!g->IndexCount || !b.InstanceCount) continue;
        Program& p = ProgramFor(b.Shader);
        if (p.Failed) continue;
        UseProgram(p);
        SetPassUniforms(p, camera, light);
        if (state != b.Shader) {
            SetState(b.Shader);
            state = b.Shader;
        }
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, TextureFor(BatchTexture(b, Props::BaseMap)));
        glUniform1f(p.Tiling, BatchFloat(b, Props::Tiling));
        glUniform4fv(p.RimColor, 1, glm::value_ptr(BatchColor(b, Props::RimColor)));
        glUniform1f(p.RimPower, std::max(BatchFloat(b, Props::RimPower), 0.05f));
        glUniform1f(p.Smoothness, std::clamp(BatchFloat(b, Props::Smoothness), 0.0f, 1.0f));
        glUniform4fv(p.HorizonColor, 1, glm::value_ptr(BatchColor(b, Props::HorizonColor)));
        glUniform1f(p.WaveSpeed, BatchFloat(b, Props::WaveSpeed));
        glUniform1f(p.WaveHeight, BatchFloat(b, Props::WaveHeight));
        // Bound only now because MeshFor and ProgramFor may upload or build, and an upload ends
        // with no vertex array bound.
        glBindVertexArray(g->Vao);
        // glVertexAttribPointer takes the buffer bound at the time of the call, so the instance
        // buffer has to be bound before the loop.
        glBindBuffer(GL_ARRAY_BUFFER, _instanceVbo);
        // GLES 3.0 has no draw call with a first instance, so the pointers are moved instead. For
        // FirstInstance 10 the base is 800, and the third row (k = 2, location 6) starts at byte
        // 832.
        const size_t base = static_cast<size_t>(b.FirstInstance) * sizeof(InstanceData);
        for (GLuint k = 0; k < kInstanceAttributes; ++k)
            glVertexAttribPointer(4 + k, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                                  reinterpret_cast<void*>(base + k * 16));
        glDrawElementsInstanced(GL_TRIANGLES, g->IndexCount, g->IndexType, nullptr,
                                static_cast<GLsizei>(b.InstanceCount));
        ++_stats.DrawCalls;
        _stats.Instances += static_cast<int>(b.InstanceCount);
        _stats.Triangles += static_cast<uint64_t>(g->IndexCount / 3) * b.InstanceCount;
    }

    // Particles come after all the meshes, since they test depth but do not write it: opaque
    // surfaces in front hide them, and they hide nothing themselves.
    if (!plan.ParticleBatches.empty() && !ProgramFor(ShaderKind::Particle).Failed) {
        const size_t bytes = plan.ParticleVertices.size() * sizeof(ParticleVertex);
        glBindBuffer(GL_ARRAY_BUFFER, _particleVbo);
        if (bytes > _particleCapacity) _particleCapacity = std::max(bytes, _particleCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_particleCapacity), nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), plan.ParticleVertices.data());
        Program& p = ProgramFor(ShaderKind::Particle);
        UseProgram(p);
        SetPassUniforms(p, camera, light);
        SetState(ShaderKind::Particle);
        glBindVertexArray(_particleVao);
        for (const ParticleBatch& b : plan.ParticleBatches) {
            const Image* tex = b.Mat->GetTexture(Props::BaseMap);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, TextureFor(tex));
            glUniform4fv(p.BaseColor, 1, glm::value_ptr(b.Mat->GetColor(Props::BaseColor)));
            glUniform1f(p.Round, tex ? 0.0f : 1.0f);
            // Chosen anew for each batch, as the previous one may have left the other mode.
            // Additive light is added on top (0.4 behind, 0.6 at alpha 0.5 gives 0.7) and leaves
            // the target's alpha alone.
            if (b.Mat->GetFloat(Props::Additive) > 0.5f)
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            else
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.FirstVertex), static_cast<GLsizei>(b.VertexCount));
            ++_stats.DrawCalls;
            _stats.Particles += static_cast<int>(b.VertexCount / 6);
            _stats.Triangles += b.VertexCount / 3;
        }
    }
    glBindVertexArray(0);
}

// Draws flat quads over the frame in list order, without depth, so later ones cover earlier ones.
// Only neighbours with the same texture and clip share a draw; gathering others would change what
// covers what. It relies on BeginFrame for the drawable size.
void GlDevice::DrawScreen(const DrawList& list) {
    if (list.Quads.empty()) return;
    _screenVertices.clear();
    _screenBatches.clear();
    const glm::vec2 canvas = glm::max(list.CanvasSize, glm::vec2(1));
    const glm::vec2 toPixels = glm::vec2(_drawable) / canvas;
    // Canvas y runs down and GL's runs up, hence the flip: on an 800x600 canvas (200, 150) becomes
    // (-0.5, 0.5).
    auto ndc = [&](glm::vec2 c) { return glm::vec2(c.x / canvas.x * 2 - 1, 1 - c.y / canvas.y * 2); };
    for (const Quad2D& q : list.Quads) {
        // A width of -1 marks "no clip". Equal ClipMin and ClipMax ask for that, while a clip that
        // merely has no width keeps 0 and hides its quads.
        glm::ivec4 scissor(0, 0, -1, -1);
        if (q.ClipMin != q.ClipMax) {
            const glm::vec2 lo = glm::floor(q.ClipMin * toPixels), hi = glm::ceil(q.ClipMax * toPixels);
            // Edges round outwards, so a partly covered pixel is kept, and y is flipped because GL
            // measures from the bottom. At 2 pixels a unit and 1200 high, a clip from (10, 20) to
            // (110, 70) gives x 20, y 1200 - 140 = 1060, size 200x100. Inverted clips become size
            // 0, since a negative width would read as "no clip".
            scissor =
                glm::ivec4(static_cast<int>(lo.x), _drawable.y - static_cast<int>(hi.y),
                           std::max(0, static_cast<int>(hi.x - lo.x)), std::max(0, static_cast<int>(hi.y - lo.y)));
        }
        // The new batch's start is counted in vertices, not floats: after two quads there are 96
        // floats, so it begins at 96 / 8 = 12.
        if (_screenBatches.empty() || _screenBatches.back().Texture != q.Texture ||
            _screenBatches.back().Scissor != scissor)
            _screenBatches.push_back(
                {q.Texture, scissor, static_cast<uint32_t>(_screenVertices.size() / kScreenFloats), 0});
        const glm::vec2 a = ndc(q.Min), b = ndc(q.Max);
        const glm::vec2 corners[6][2] = {{{a.x, a.y}, {q.UvMin.x, q.UvMin.y}}, {{b.x, a.y}, {q.UvMax.x, q.UvMin.y}},
                                         {{b.x, b.y}, {q.UvMax.x, q.UvMax.y}}, {{a.x, a.y}, {q.UvMin.x, q.UvMin.y}},
                                         {{b.x, b.y}, {q.UvMax.x, q.UvMax.y}}, {{a.x, b.y}, {q.UvMin.x, q.UvMax.y}}};
        for (const auto& c : corners) {
            const float v[kScreenFloats] = {c[0].x, c[0].y, c[1].x, c[1].y, q.Color.r, q.Color.g, q.Color.b, q.Color.a};
            _screenVertices.insert(_screenVertices.end(), v, v + kScreenFloats);
        }
        _screenBatches.back().Count += 6;
    }
    const size_t bytes = _screenVertices.size() * sizeof(float);
    glBindBuffer(GL_ARRAY_BUFFER, _screenVbo);
    if (bytes > _screenCapacity) _screenCapacity = std::max(bytes, _screenCapacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_screenCapacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), _screenVertices.data());
    UseProgram(_screen);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(_screenVao);
    glActiveTexture(GL_TEXTURE0);
    for (const ScreenBatch& b : _screenBatches) {
        if (b.Scissor.z >= 0) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(b.Scissor.x, b.Scissor.y, b.Scissor.z, b.Scissor.w);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glBindTexture(GL_TEXTURE_2D, TextureFor(b.Texture));
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.First), static_cast<GLsizei>(b.Count));
        ++_stats.DrawCalls;
        _stats.Triangles += b.Count / 3;
    }
    // A scissor left on would also limit a later glClear or camera pass.
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

void GlDevice::DiscardDepth() {
    // The next frame clears depth before it reads it: telling the driver lets a phone's tiler skip
    // writing it out to memory. GLES 3.0 has this; desktop GL only from 4.3, so it is left out there.
    if (!_gles) return;
    // These are the names for the window's own framebuffer; the ..._ATTACHMENT names are for
    // framebuffer objects. Call this after the last draw that tests depth and before presenting.
    const GLenum attachments[2] = {GL_DEPTH, GL_STENCIL};
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glInvalidateFramebuffer(GL_FRAMEBUFFER, 2, attachments);
}

// Keeps the CPU from running far ahead of the GPU. Call it before this frame's FramePresented,
// which moves _presented on: at _presented 5 the slot is 1, holding the fence made at 3, while the
// one made at 4 sits in slot 0 and is not waited for.
void GlDevice::WaitForFrameBeforeLast() {
    // The slot this frame's fence will take holds the fence of the frame two before it.
    void*& slot = _frameFences[_presented % 2];
    if (!slot) return;
    // A driver that never signals (a lost context) must not hang the game: after a second, go on.
    constexpr GLuint64 kSecond = 1'000'000'000;
    // The flush bit makes sure the fence has been sent to the GPU; one still queued on the CPU
    // side could not signal.
    const GLenum r = glClientWaitSync(static_cast<GLsync>(slot), GL_SYNC_FLUSH_COMMANDS_BIT, kSecond);
    if ((r == GL_TIMEOUT_EXPIRED || r == GL_WAIT_FAILED) && !_fenceTimeoutLogged) {
        _fenceTimeoutLogged = true;
        Log::Warning("GL: the frame before last was not finished after a second ({}); not waiting for it",
                     r == GL_WAIT_FAILED ? "the wait failed" : "timed out");
    }
    // The fence goes even after a timeout, so one stuck frame costs at most one wait.
    glDeleteSync(static_cast<GLsync>(slot));
    slot = nullptr;
}

// Call once a frame, after its last GL command: the fence signals when everything issued before it
// is done. Raising _presented above 0 also lets BuildNextProgram start.
void GlDevice::FramePresented() {
    void*& slot = _frameFences[_presented++ % 2];
    if (slot) glDeleteSync(static_cast<GLsync>(slot));  // a frame drawn without waiting first
    slot = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

// Empties GL's error flags and returns false if there were any, even once logging has stopped. An
// error may come from any call since the last check, so where names the place of the check, not
// necessarily the cause. The limit of 16 ends the loop on a context that reports errors for ever.
bool GlDevice::CheckErrors(const char* where) {
    bool clean = true;
    for (int i = 0; i < 16; ++i) {
        const GLenum e = glGetError();
        if (e == GL_NO_ERROR) break;
        clean = false;
        // A broken state repeats every frame; a flood of identical lines would bury the first cause.
        if (_errorsLogged < 32) {
            Log::Error("GL error 0x{:04x} ({}) during {}", static_cast<unsigned>(e), ErrorName(e), where);
            if (++_errorsLogged == 32) Log::Error("GL errors: further errors are not logged");
        }
    }
    return clean;
}

// Walks the caches every 120th frame only. Entries are judged by LastUsed alone and their key is
// not followed, as the mesh or image it points to may be gone by now.
void GlDevice::EndFrame() {
    if (_frame % 120 != 0) return;
    // Meshes and pictures that stopped being drawn (an unloaded level, a deleted label) give back
    // their GPU memory; they are uploaded again if they ever come back.
    for (auto it = _meshes.begin(); it != _meshes.end();) {
        if (_frame - it->second.LastUsed > kEvictAfterFrames) {
            glDeleteVertexArrays(1, &it->second.Vao);
            glDeleteBuffers(1, &it->second.Vbo);
            glDeleteBuffers(1, &it->second.Ibo);
            it = _meshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = _textures.begin(); it != _textures.end();) {
        if (_frame - it->second.LastUsed > kEvictAfterFrames) {
            glDeleteTextures(1, &it->second.Id);
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

// Reads the drawn frame as tightly packed RGBA, top row first. Call it before presenting, since
// the back buffer's contents are undefined afterwards. On a GL error rgba is left unchanged.
bool GlDevice::ReadPixels(std::vector<uint8_t>& rgba) {
    const int w = _drawable.x, h = _drawable.y;
    std::vector<uint8_t> raw(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    if (!CheckErrors("reading the frame")) return false;
    rgba.resize(raw.size());
    const size_t row = static_cast<size_t>(w) * 4;
    // GL returns the bottom row first, so rows are copied in reverse: with h = 3, output row 0
    // comes from raw row 2.
    for (int y = 0; y < h; ++y)
        std::copy_n(&raw[static_cast<size_t>(h - 1 - y) * row], row, &rgba[static_cast<size_t>(y) * row]);
    // The target's alpha is whatever the shaders and blending left; an image saved with it could
    // look see-through.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return true;
}

}  // namespace engine
