#pragma once
// The GL side of the renderer: shader programs, GPU copies of meshes and images (made on first use,
// remade when their Version changes, dropped when unused for a while), and the draw calls for a
// frame plan and the screen draw list. Works on GL 3.3 core and GLES 3.0 with the same code; needs a
// current context for its whole life.
#include <cstdint>
#include <filesystem>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/draw2d.h"
#include "engine/render/frame_plan.h"
#include "engine/render/program_cache.h"

namespace engine {

class GlDevice {
public:
    GlDevice() = default;
    ~GlDevice();
    GlDevice(const GlDevice&) = delete;
    GlDevice& operator=(const GlDevice&) = delete;

    // Compiles the screen's shaders and makes the shared buffers; false with a reason when the
    // context cannot run them. Programs are kept in `programCache` between starts, when the driver
    // can hand them out (empty: compiled every time).
    bool Init(bool gles, const std::filesystem::path& programCache, std::string& error);
    // Builds one scene program not built yet, if any, once a frame has been presented: called at the
    // start of every frame, so that all are built a few frames after the first without slowing any
    // one frame by more than one build.
    void BuildNextProgram();

    void BeginFrame(glm::ivec2 drawable, float time);
    void Clear(const glm::vec4* color, bool depth);
    void DrawPlan(const FramePlan& plan, const Camera& camera, const LightingData& light);
    void DrawScreen(const DrawList& list);
    // The depth buffer's contents are not needed after the frame (GLES only).
    void DiscardDepth();
    // Bound the frames in flight: each presented frame gets a fence, and before the commands of a
    // frame are issued, the fence of the frame two before it is waited for. So the CPU runs at most
    // two frames ahead of the GPU, and the driver never holds more than two frames' worth of
    // buffers, however slowly it draws (without it a software driver queues frames by the hundred).
    void WaitForFrameBeforeLast();
    void FramePresented();
    // Logs every pending GL error with `where`; true when there was none.
    bool CheckErrors(const char* where);
    void EndFrame();
    // The back buffer as RGBA rows from the top.
    bool ReadPixels(std::vector<uint8_t>& rgba);

    const DrawStats& Stats() const { return _stats; }

    // The context this device's objects lived in is gone: forget them, so the destructor deletes
    // nothing (their names mean nothing, or something else, in the next context).
    void Abandon() { _abandoned = true; }

private:
    struct Program {
        unsigned Id = 0;
        int ViewProjection = -1, Time = -1, WaveSpeed = -1, WaveHeight = -1;
        int BaseMap = -1, Tiling = -1, CameraPosition = -1, LightDirection = -1, LightColor = -1;
        int AmbientSky = -1, AmbientGround = -1, RimColor = -1, RimPower = -1, Smoothness = -1;
        int HorizonColor = -1, FogColor = -1, FogRange = -1, BaseColor = -1, Round = -1, Texture = -1;
        uint64_t PassStamp = 0;  // the camera pass whose uniforms it holds
        bool Failed = false;     // neither it nor its fallback builds: what uses it is not drawn
    };
    struct GpuMesh {
        unsigned Vao = 0, Vbo = 0, Ibo = 0;
        uint64_t Uid = 0;
        uint32_t Version = 0;
        int IndexCount = 0;
        unsigned IndexType = 0;  // 16-bit where the vertices allow
        uint64_t LastUsed = 0;
    };
    struct GpuTexture {
        unsigned Id = 0;
        uint64_t Uid = 0;
        uint32_t Version = 0;
        uint64_t LastUsed = 0;
    };
    struct ScreenBatch {
        const Image* Texture;
        glm::ivec4 Scissor;  // x, y, w, h in pixels from the bottom; w < 0: none
        uint32_t First, Count;
    };

    bool BuildProgram(Program& p, const char* name, const char* define, const char* vs, const char* fs);
    // The program kept for these sources, or 0 when there is none or the driver refuses it.
    unsigned ProgramFromCache(uint64_t key);
    void KeepInCache(uint64_t key, unsigned program);
    unsigned Compile(const char* name, unsigned stage, const std::string& source);
    Program& ProgramFor(ShaderKind kind);  // built on first use
    void Locate(Program& p);
    GpuMesh* MeshFor(const Mesh& mesh);
    unsigned TextureFor(const Image* image);
    void UploadMipLevels(const Image& image);  // every level below the bound texture's first
    void UseProgram(const Program& p);
    void SetPassUniforms(Program& p, const Camera& camera, const LightingData& light);
    void SetState(ShaderKind kind);

    bool _gles = false;
    ProgramCache _cache;
    bool _binaries = false;  // the driver hands out program binaries and takes them back
    glm::ivec2 _drawable{1, 1};
    float _time = 0;
    uint64_t _frame = 0;
    uint64_t _pass = 0;
    Program _programs[static_cast<int>(ShaderKind::Count)];
    Program _screen;
    unsigned _currentProgram = 0;
    unsigned _instanceVbo = 0;
    size_t _instanceCapacity = 0;
    unsigned _particleVao = 0, _particleVbo = 0;
    size_t _particleCapacity = 0;
    unsigned _screenVao = 0, _screenVbo = 0;
    size_t _screenCapacity = 0;
    unsigned _white = 0;
    std::unordered_map<const Mesh*, GpuMesh> _meshes;
    std::unordered_map<const Image*, GpuTexture> _textures;
    std::vector<uint8_t> _mipLevels[2];  // a level and the one made from it, kept for the next upload
    std::vector<float> _staging;
    std::vector<uint16_t> _staging16;
    std::vector<float> _screenVertices;
    std::vector<ScreenBatch> _screenBatches;
    DrawStats _stats;
    int _errorsLogged = 0;
    // The fences (GLsync) of the last two presented frames, frame n's at n % 2.
    void* _frameFences[2] = {nullptr, nullptr};
    uint64_t _presented = 0;
    bool _fenceTimeoutLogged = false;
    bool _abandoned = false;
};

}  // namespace engine
