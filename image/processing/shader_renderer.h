#pragma once

// The shader renderer: draws source images into a destination held in
// OpenGL textures through sets of GLSL programs, one program per pass and
// one pass per output plane group. Shader sources are the resource files
// "frag/%d.frag" and "vert/474.vert" of the resources folder, read once per
// process into a cache. All GL work runs under the context's lock.
//
// Unlike a renderer that trusts the driver, compile and link status are
// queried: a program that failed either, or that lacks "v2fPosition" or
// "v2fTexCoordIn", makes its render answer false instead of drawing nothing.

#include "image/processing/image_buffer.h"

#include <array>
#include <map>
#include <string>
#include <vector>

class LGLContext;
class LGLTextureSet;

constexpr int kVertexShaderNumber = 474;

// One vector entry of a render's uniforms: count x 4 floats.
struct LGLUniformVector
{
    std::vector<float> values;
    uint64_t count = 0;
};

struct LGLUniforms
{
    std::vector<LGLUniformVector> vectors;
    std::vector<std::array<float, 16>> matrices;
};

// A quad corner: position (x, y, z, w) and texture coordinate (u, v).
struct LGLVertex
{
    float x, y, z, w, u, v;
};

class LGLProgram
{
public:
    LGLProgram();
    // Unlinked, no GL names, unit flags cleared (GL objects are not deleted).
    void Reset();
    bool IsValid() const;
    bool Use();
    // 0 fragment, 1 vertex. False when the file is missing or empty, no
    // shader could be made or it did not compile.
    bool CompileShader(const std::string& path, int kind);
    // Links both shaders; a failed link leaves the record unlinked.
    void Link();
    void DeleteProgram();
    void CopyFrom(const LGLProgram& other);
    int32_t GetAttribLocation(const char* name);
    int32_t GetUniformLocation(const char* name);
    bool SetSamplerUnit(int unit);
    bool SetVec4Uniform(const char* name, const float* values, uint64_t count);
    bool SetUniformMatrix(const char* name, const float* matrix);

    bool linked = false;
    bool inUse = false;
    uint32_t program = 0;
    uint32_t vertexShader = 0;
    uint32_t fragmentShader = 0;
    std::map<std::string, uint32_t> compiledShaders;
    std::vector<uint8_t> unitUsed;
    uint64_t samplerArrayCount = 0;
    uint64_t highestUnit = 0;
    std::map<std::string, int32_t> attribLocations;
    std::map<std::string, int32_t> uniformLocations;

private:
    // Makes the program current for one uniform call when it is not in use.
    template <typename Set>
    bool WithUniform(const char* name, Set set);
};

class LGLProgramSet
{
public:
    explicit LGLProgramSet(int shader);
    LGLProgramSet(int first, int second);

    // Compiles and links every program not yet linked, stopping at the first
    // missing file or failure.
    void Compile();
    // True when every pass reached its draw. vertices: four corners (first and
    // last read) or null; matrix: 16 floats or null (identity).
    bool Render(const LGLUniforms* uniforms, LImageBuffer* destination, const LImageBuffer* const* sources,
                size_t sourceCount, const LImageFormat& target, const LGLVertex* vertices,
                const float* matrix);

    std::vector<int32_t> shaders;
    std::vector<LGLProgram> programs;
};

// "%s/frag/%d.frag" and "%s/vert/%d.vert" in the resources folder.
std::string FragmentShaderPath(int number);
std::string VertexShaderPath(int number);
// The cached text of a shader file, read once; empty when unreadable or empty.
std::string ShaderSource(const std::string& path);

// Makes the program current in the context (linked: used and shader mode on;
// not linked: shader mode off). Runs under the context's lock.
void SelectProgram(LGLContext* context, LGLProgram* program);
// Draws the quad through the selected program; false when it lacks the
// position or texture-coordinate attribute and nothing was drawn.
bool DrawTexturedQuad(LGLContext* context, LGLProgram* program, const double texture[4],
                      const double position[4]);
// Binds tile 0's textures from the set's firstUnit on (BGRA32 one unit,
// NV12 two, I420 three) and unbinds them again.
void BindTextures(LGLTextureSet* set);
void UnbindTextures(LGLTextureSet* set, uint32_t firstUnit);
// Texture units a source of the format takes.
int TextureUnitsOf(int32_t pixelFormat);

// The program sets made at load: copies by source format, scaling and the
// separable filter.
LGLProgramSet& CopyProgramSet(int32_t sourceFormat);
LGLProgramSet& ScaleProgramSet();
LGLProgramSet& FilterProgramSet();
// The video pipeline's frame-filter sets (their shaders are that pipeline's).
extern LGLProgramSet gFrameFilter512;
extern LGLProgramSet gFrameFilter576;
extern LGLProgramSet gFrameFilter595;
extern LGLProgramSet gFrameFilter629;

// Helpers of the video pipeline's frame filters.
// The context of the source's texture store, else the destination's, else null.
void SelectTextureContext(LGLContext** out, const LImageBufferStore* source,
                          const LImageBufferStore* destination);
// The destination becomes a texture image holding the source's pixels.
bool CopyImageThroughTexture(LImageBuffer* destination, const LImageBuffer* source);
void AppendUniformVec4(std::vector<LGLUniformVector>* list, float x, float y, float z, float w);
void FreeFloatBufferList(std::vector<LGLUniformVector>* list);
// One source, no vertices, no matrix.
bool RenderImageWithProgram(LGLProgramSet* set, const LGLUniforms* uniforms, LImageBuffer* destination,
                            const LImageBuffer* source, const LImageFormat* target);
