/*
 * Builds GL programs from numbered shader files and draws images through them into a
 * texture-backed destination. A program set holds one program per pass; a render picks a GL
 * context, locks it, uploads sources that are still in memory, compiles what is not yet linked,
 * and then for each pass binds the target and textures, sets matrices and uniforms and draws one
 * quad. Shader text is cached for the process under a mutex, while the linked, inUse and texture
 * unit records live in each program and steer later calls. Apart from creating empty programs,
 * work on programs needs a current context.
 */
#include "image/processing/shader_renderer.h"

#include "core/text/paths.h"
#include "image/processing/gl_texture_store.h"
#include "platform/gl/gl_context.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

namespace {

std::recursive_mutex& SourceCacheMutex()
{
    // Being local statics, the mutex and the map below are constructed on first use, so they are
    // ready even for code that runs while globals are being initialised.
    static std::recursive_mutex mutex;
    return mutex;
}

std::map<std::string, std::string>& SourceCache()
{
    static std::map<std::string, std::string> cache;
    return cache;
}

void Identity(float m[16])
{
    // Entries 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix, and they are the multiples of 5
    // below 16.
    for (int i = 0; i < 16; ++i)
        m[i] = i % 5 == 0 ? 1.0f : 0.0f;
}

LGLContext* StoreContext(const LImageBufferStore* store)
{
    // The kind is tested before the cast, since other stores are not texture stores. A set
    // contextSlot takes precedence over context; null means the pixels are not tied to a GL
    // context.
    if (!store || store->kind != LImageBufferStore::kTexture)
        return nullptr;
    auto* set = static_cast<const LGLTextureStore*>(store);
    return set->contextSlot ? set->contextSlot : set->context;
}

} // namespace

std::string FragmentShaderPath(int number)
{
    // The longest int has 11 characters with its sign, so the name needs at most 6 + 11 + 5
    // characters and the terminator, 23 of the 32 bytes.
    char name[32];
    std::snprintf(name, sizeof name, "/frag/%d.frag", number);
    return GetResourcesFolder() + name;
}

std::string VertexShaderPath(int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "/vert/%d.vert", number);
    return GetResourcesFolder() + name;
}

std::string ShaderSource(const std::string& path)
{
    {
        // The lock covers the lookup alone. Two threads that miss together both read the file, and
        // the later store replaces the earlier one.
        std::lock_guard<std::recursive_mutex> lock(SourceCacheMutex());
        auto it = SourceCache().find(path);
        if (it != SourceCache().end() && !it->second.empty())
            return it->second;
    }
    // The file is read outside the lock.
    std::ifstream in(path, std::ios::binary);
    // An empty result stands for failure and is not cached, so a file that appears later is found
    // by the next call.
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    std::string source = text.str();
    if (source.empty())
        return {};
    std::lock_guard<std::recursive_mutex> lock(SourceCacheMutex());
    SourceCache()[path] = source;
    return source;
}

// ---------------------------------------------------------------- program

LGLProgram::LGLProgram()
{
    Reset();
}

void LGLProgram::Reset()
{
    // GL names are forgotten here, not deleted, and no GL call is made. That lets the constructor
    // run for global objects; a program still alive in GL has to go through DeleteProgram first.
    linked = inUse = false;
    program = vertexShader = fragmentShader = 0;
    compiledShaders.clear();
    unitUsed.clear(); // grows as units are marked; sets are made before any context exists
    samplerArrayCount = highestUnit = 0;
    attribLocations.clear();
    uniformLocations.clear();
}

bool LGLProgram::IsValid() const
{
    // For program 0 this returns before any GL call, so a fresh object can be asked without a
    // context.
    if (!program || !glIsProgram(program))
        return false;
    // Fetches an error left by earlier calls, which would otherwise be blamed on the validation.
    // The answer rests on whether glValidateProgram raises an error; the validation status itself
    // is not queried.
    glGetError();
    glValidateProgram(program);
    return glGetError() == GL_NO_ERROR;
}

bool LGLProgram::Use()
{
    if (!linked || !IsValid())
        return false;
    glUseProgram(program);
    // WithUniform and DrawTexturedQuad trust this flag instead of asking GL, so it has to change
    // together with each glUseProgram on this program.
    inUse = true;
    return true;
}

bool LGLProgram::CompileShader(const std::string& path, int kind)
{
    // A new shader makes the linked program out of date, so it goes first, even if compiling then
    // fails. Callers therefore compile both shaders and link afterwards.
    DeleteProgram();
    GLuint shader = 0;
    auto known = compiledShaders.find(path);
    // The name kept for this path is reused only while GL still knows it as a shader; Link may
    // have deleted it, in which case the source is compiled again.
    if (known != compiledShaders.end() && glIsShader(known->second)) {
        shader = known->second;
    } else {
        const std::string source = ShaderSource(path);
        if (source.empty())
            return false;
        shader = glCreateShader(kind == 0 ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER);
        if (!shader)
            return false;
        const char* text = source.c_str();
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        GLint compiled = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (compiled != GL_TRUE) {
            glDeleteShader(shader);
            // Removes a stale name as well, so the next attempt starts from the source. The shader
            // field of this kind keeps its former value.
            compiledShaders.erase(path);
            return false;
        }
        compiledShaders[path] = shader;
    }
    (kind == 0 ? fragmentShader : vertexShader) = shader;
    return true;
}

void LGLProgram::Link()
{
    // Both stages are required; with one missing, linked stays as it was and the caller sees the
    // failure there.
    if (!vertexShader || !fragmentShader)
        return;
    if (!program) {
        program = glCreateProgram();
        if (!program) {
            glDeleteShader(vertexShader);
            glDeleteShader(fragmentShader);
            return;
        }
    }
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
    // Locations belong to one particular link and may differ after the next, so cached ones must
    // not outlive it.
    attribLocations.clear();
    uniformLocations.clear();
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        // The shaders are kept, so another attempt can reuse them from compiledShaders. Program 0
        // makes IsValid and the location lookups fail from here on.
        glDeleteProgram(program);
        program = 0;
        linked = false;
        return;
    }
    linked = true;
}

void LGLProgram::DeleteProgram()
{
    if (!IsValid())
        return;
    // GL postpones deleting a program that is current, so it is released first. The shader objects
    // are left alone for reuse by CompileShader.
    if (inUse) {
        glUseProgram(0);
        inUse = false;
    }
    glDeleteProgram(program);
    program = 0;
    linked = false;
}

void LGLProgram::CopyFrom(const LGLProgram& other)
{
    // Both objects now name the same GL program and shaders; nothing is duplicated in GL. Deleting
    // through one takes the program from the other, whose IsValid then fails. The location caches
    // start empty and refill on demand, and compiledShaders is not carried over.
    inUse = other.inUse;
    linked = other.linked;
    program = other.program;
    vertexShader = other.vertexShader;
    fragmentShader = other.fragmentShader;
    unitUsed = other.unitUsed;
    samplerArrayCount = other.samplerArrayCount;
    highestUnit = other.highestUnit;
    attribLocations.clear();
    uniformLocations.clear();
}

namespace {

// A location from the cache, else from GL (cached when found); -1 without a program.
template <typename Lookup>
int32_t CachedLocation(uint32_t program, std::map<std::string, int32_t>& cache, const char* name, Lookup lookup)
{
    if (!program)
        return -1;
    auto it = cache.find(name);
    if (it != cache.end())
        return it->second;
    const GLint location = lookup(program, name);
    // Location 0 is valid, so the test is for negative values. A name the program lacks is not
    // remembered and costs a GL query each time.
    if (location >= 0)
        cache[name] = location;
    return location;
}

} // namespace

int32_t LGLProgram::GetAttribLocation(const char* name)
{
    return CachedLocation(program, attribLocations, name, [](GLuint p, const char* n) { return glGetAttribLocation(p, n); });
}

int32_t LGLProgram::GetUniformLocation(const char* name)
{
    return CachedLocation(program, uniformLocations, name, [](GLuint p, const char* n) { return glGetUniformLocation(p, n); });
}

template <typename Set>
bool LGLProgram::WithUniform(const char* name, Set set)
{
    const int32_t location = GetUniformLocation(name);
    if (location < 0)
        return false;
    // glUniform calls act on the current program, so one that is not in use is made current for
    // the call. Afterwards no program is current: whatever was bound before is not restored.
    const bool wasInUse = inUse;
    if (!wasInUse)
        glUseProgram(program);
    set(location);
    if (!wasInUse) {
        glUseProgram(0);
        inUse = false;
    }
    return true;
}

bool LGLProgram::SetSamplerUnit(int unit)
{
    char name[32];
    std::snprintf(name, sizeof name, "texUnit%d", unit);
    // Sampler N reads unit N: unit 2 sets texUnit2 to 2. A shader without that sampler gives false
    // and the unit is not marked.
    if (!WithUniform(name, [&](GLint location) { glUniform1i(location, unit); }))
        return false;
    if (unit >= 0 && unit < GetMaxTextureUnits()) {
        // Marking unit 2 in an empty list grows it to {0, 0, 1}.
        if (unitUsed.size() <= size_t(unit))
            unitUsed.resize(size_t(unit) + 1, 0);
        unitUsed[size_t(unit)] = 1;
    }
    return true;
}

bool LGLProgram::SetVec4Uniform(const char* name, const float* values, uint64_t count)
{
    // The count is in vectors, so values must hold 4 x count floats.
    return WithUniform(name, [&](GLint location) { glUniform4fv(location, GLsizei(count), values); });
}

bool LGLProgram::SetUniformMatrix(const char* name, const float* matrix)
{
    // GL_FALSE means the 16 floats are taken as column-major, without transposing.
    return WithUniform(name, [&](GLint location) { glUniformMatrix4fv(location, 1, GL_FALSE, matrix); });
}

// ---------------------------------------------------------------- drawing

void SelectProgram(LGLContext* context, LGLProgram* program)
{
    if (program && !program->linked && program->fragmentShader) {
        // A fragment shader alone gets the common vertex shader and a link.
        if (!program->vertexShader) {
            const std::string path = VertexShaderPath(kVertexShaderNumber);
            if (!FileExists(path.c_str()) || !program->CompileShader(path, 1)) {
                // Without the common vertex shader no link is possible; shader mode goes off and
                // the current program is left as it is.
                context->shaderMode = false;
                return;
            }
        }
        program->Link();
    }
    if (program && program->linked && program->Use()) {
        // The mode is set and the program is current before ApplyMatrices runs, so the matrices
        // are applied with this program selected.
        context->shaderMode = true;
        context->ApplyMatrices();
        return;
    }
    glUseProgram(0);
    context->shaderMode = false;
}

bool DrawTexturedQuad(LGLContext* context, LGLProgram* program, const double t[4], const double p[4])
{
    // Both arrays hold two opposite corners as x0, y0, x1, y1. Without a valid program the quad
    // goes through the fixed pipeline, in the same strip order as the shader path: (0,1), (2,1),
    // (0,3), (2,3).
    if (!program || !program->IsValid()) {
        glBegin(GL_TRIANGLE_STRIP);
        glTexCoord2d(t[0], t[1]);
        glVertex2d(p[0], p[1]);
        glTexCoord2d(t[2], t[1]);
        glVertex2d(p[2], p[1]);
        glTexCoord2d(t[0], t[3]);
        glVertex2d(p[0], p[3]);
        glTexCoord2d(t[2], t[3]);
        glVertex2d(p[2], p[3]);
        glEnd();
        return true;
    }
    if (!program->inUse && !program->Use())
        return false;
    const int maxUnits = GetMaxTextureUnits();
    if (program->samplerArrayCount != 0) {
        // The array of samplers gets units 0 to count - 1. A count above the unit limit leaves the
        // uniform unset, and drawing goes on.
        if (program->samplerArrayCount <= uint64_t(maxUnits)) {
            std::vector<GLint> units(size_t(program->samplerArrayCount));
            for (size_t i = 0; i < units.size(); ++i)
                units[i] = GLint(i);
            const int32_t location = program->GetUniformLocation("arTexUnit");
            if (location >= 0)
                glUniform1iv(location, GLsizei(units.size()), units.data());
        }
    } else {
        // Marks can outlast the render that made them, so a marked unit may have no sampler in the
        // shader; SetSamplerUnit's false is ignored for that reason. The program is in use here,
        // so those calls do not unbind it.
        for (uint64_t u = 0; u <= program->highestUnit && u < uint64_t(maxUnits); ++u)
            if (u < program->unitUsed.size() && program->unitUsed[size_t(u)])
                program->SetSamplerUnit(int(u));
    }
    const int32_t alpha = program->GetUniformLocation("fUniformAlpha");
    if (alpha >= 0)
        glUniform1f(alpha, 1.0f);
    const int32_t position = program->GetAttribLocation("v2fPosition");
    const int32_t texCoord = program->GetAttribLocation("v2fTexCoordIn");
    bool drawn = false;
    // If the linker dropped either attribute there is nothing to feed, so the draw is skipped and
    // false is returned, but the program is still released below.
    if (position >= 0 && texCoord >= 0) {
        const float positions[8] = {float(p[0]), float(p[1]), float(p[2]), float(p[1]),
                                    float(p[0]), float(p[3]), float(p[2]), float(p[3])};
        const float coords[8] = {float(t[0]), float(t[1]), float(t[2]), float(t[1]),
                                 float(t[0]), float(t[3]), float(t[2]), float(t[3])};
        // With a buffer bound, the pointers below would be taken as offsets into it. The local
        // arrays are read by glDrawArrays, so they must stay alive until that call; the stride of
        // 8 is two floats.
        glBindBuffer(GL_ARRAY_BUFFER, 0); // client-side arrays
        glVertexAttribPointer(GLuint(position), 2, GL_FLOAT, GL_FALSE, 8, positions);
        glVertexAttribPointer(GLuint(texCoord), 2, GL_FLOAT, GL_FALSE, 8, coords);
        glEnableVertexAttribArray(GLuint(position));
        glEnableVertexAttribArray(GLuint(texCoord));
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(GLuint(position));
        glDisableVertexAttribArray(GLuint(texCoord));
        drawn = true;
    }
    // Each shader draw ends with no program current and shader mode off, so SelectProgram has to
    // run again before the next pass.
    glUseProgram(0);
    program->inUse = false;
    context->shaderMode = false;
    return drawn;
}

int TextureUnitsOf(int32_t pixelFormat)
{
    // Formats not named here count as one unit, although BoundPlanes binds nothing for them;
    // Render still moves on by one unit, which keeps the numbering of later sources steady.
    return pixelFormat == kPixelFormatI420 ? 3 : pixelFormat == kPixelFormatNV12 ? 2 : 1;
}

namespace {

// Planes of tile 0 a set binds: BGRA32 and BGR24 one, NV12 two, I420 three, others none.
int BoundPlanes(const LGLTextureSet* set)
{
    switch (set->format.pixelFormat) {
    case kPixelFormatBGRA32:
    case kPixelFormatBGR24:
        return 1;
    case kPixelFormatNV12:
        return 2;
    case kPixelFormatI420:
        return 3;
    default:
        return 0;
    }
}

// Binds each plane's texture (or 0) from the set's first unit on; unit 0 is active after.
void BindPlanes(const LGLTextureSet* set, bool unbind)
{
    for (int k = 0; k < BoundPlanes(set); ++k) {
        glActiveTexture(GL_TEXTURE0 + set->firstUnit + GLenum(k));
        // When unbinding, tiles is not read, so a set without tiles may be unbound but must not be
        // bound; BindTextures checks for that.
        glBindTexture(GL_TEXTURE_2D, unbind ? 0 : set->tiles[0].plane[k]);
    }
    glActiveTexture(GL_TEXTURE0);
}

} // namespace

void BindTextures(LGLTextureSet* set)
{
    if (!set->tiles.empty())
        BindPlanes(set, false);
}

void UnbindTextures(LGLTextureSet* set, uint32_t firstUnit)
{
    // The unit given here replaces the recorded one, and BindPlanes clears from there on.
    set->firstUnit = firstUnit;
    BindPlanes(set, true);
}

// ---------------------------------------------------------------- sets

LGLProgramSet::LGLProgramSet(int shader) : shaders{shader}, programs(1) {}

// Shaders and programs run in parallel, and their shared index is also the pass number and the
// target plane that Render draws.
LGLProgramSet::LGLProgramSet(int first, int second) : shaders{first, second}, programs(2) {}

void LGLProgramSet::Compile()
{
    for (size_t i = 0; i < programs.size(); ++i) {
        LGLProgram& program = programs[i];
        // Linked programs are passed over, so calling this before every render costs little. A
        // failure stops the loop and leaves this and later unlinked programs for the next call;
        // Render notices through the linked flag.
        if (program.linked)
            continue;
        const std::string fragment = FragmentShaderPath(shaders[i]);
        if (!FileExists(fragment.c_str()) || !program.CompileShader(fragment, 0))
            return;
        const std::string vertex = VertexShaderPath(kVertexShaderNumber);
        if (!FileExists(vertex.c_str()) || !program.CompileShader(vertex, 1))
            return;
        program.Link();
    }
}

bool LGLProgramSet::Render(const LGLUniforms* uniforms, LImageBuffer* destination,
                           const LImageBuffer* const* sources, size_t sourceCount, const LImageFormat& target,
                           const LGLVertex* vertices, const float* matrix)
{
    if (!uniforms || !destination || !target.IsValid())
        return false;
    for (size_t i = 0; i < sourceCount; ++i)
        if (!sources[i] || !sources[i]->IsValid())
            return false;
    // A destination already in a texture is drawn over; any other is cleared first.
    LGLContext* chosen = StoreContext(destination->Store());
    // Decided before PrepareTextureTarget, after which the destination is in a texture and the
    // difference can no longer be seen.
    const bool clear = chosen == nullptr;
    // The destination's context wins; failing that, the first source that is in a texture supplies
    // one.
    for (size_t i = 0; i < sourceCount && !chosen; ++i)
        chosen = StoreContext(sources[i]->Store());
    if (!destination->PrepareTextureTarget(&chosen, target) || !destination->HasTextureOfSize())
        return false;
    // By default the whole texture covers the whole target in clip coordinates. Given vertices
    // must number at least four: entries 0 and 3 are the opposite corners, and 1 and 2 are not
    // read.
    double texture[4] = {0, 0, 1, 1};
    double position[4] = {-1, 1, 1, -1};
    if (vertices) {
        texture[0] = vertices[0].u, texture[1] = vertices[0].v;
        texture[2] = vertices[3].u, texture[3] = vertices[3].v;
        position[0] = vertices[0].x, position[1] = vertices[0].y;
        position[2] = vertices[3].x, position[3] = vertices[3].y;
    }
    LGLContext* context = LGLContext::GetShared(&chosen);
    if (!context || !context->CreateContext())
        return false;
    LGLContextLock lock(context);
    if (!lock.IsCurrent())
        return false;
    // Sources in textures are bound as they are; memory ones are uploaded for
    // this render only and released on every exit.
    std::vector<LGLTextureSet*> stores(sourceCount, nullptr);
    // Declared after the lock, so on any return these textures are destroyed before the lock is
    // let go, while the context is still current.
    std::vector<std::unique_ptr<LGLTextureStore>> owned(sourceCount);
    for (size_t i = 0; i < sourceCount; ++i) {
        LImageBufferStore* store = sources[i]->Store();
        if (store->kind == LImageBufferStore::kTexture) {
            stores[i] = static_cast<LGLTextureStore*>(store);
        } else {
            owned[i].reset(LGLTextureStore::CreateFromImage(context, sources[i]));
            if (!owned[i])
                return false;
            stores[i] = owned[i].get();
        }
    }
    Compile();
    auto* target0 = static_cast<LGLTextureStore*>(destination->Store());
    // A BGRA32 target takes the first program alone, even from a set of two. Other targets get one
    // pass per program, so an NV12 target drawn with a two-program set fills planes 0 and 1 in
    // turn.
    const size_t passes = target.pixelFormat == kPixelFormatBGRA32 ? 1 : programs.size();
    const int maxUnits = GetMaxTextureUnits();
    bool ok = true;
    for (size_t p = 0; p < passes && ok; ++p) {
        if (!target0->BindAsRenderTarget(int(p), false)) {
            ok = false;
            break;
        }
        // Each pass has its own render target, so clearing is repeated for each.
        if (clear) {
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        LGLProgram& program = programs[p];
        if (!program.linked || !program.IsValid()) {
            ok = false;
            break;
        }
        // Units are handed out in source order: an NV12 source takes 0 and 1, and a BGRA32 one
        // after it takes 2. The marks made here are what DrawTexturedQuad reads to point the
        // samplers at these units; units beyond the limit are counted but not marked.
        uint32_t unit = 0;
        for (LGLTextureSet* set : stores) {
            set->firstUnit = unit;
            BindTextures(set);
            const int n = TextureUnitsOf(set->format.pixelFormat);
            for (int k = 0; k < n; ++k, ++unit)
                if (int(unit) < maxUnits) {
                    if (program.unitUsed.size() <= unit)
                        program.unitUsed.resize(unit + 1, 0);
                    program.unitUsed[unit] = 1;
                    program.highestUnit = std::max<uint64_t>(program.highestUnit, unit);
                }
        }
        if (matrix)
            std::copy(matrix, matrix + 16, context->projection);
        else
            Identity(context->projection);
        context->ApplyMatrices();
        SelectProgram(context, &program);
        // k is the next uniform number. An array uniform uses up one number however many vectors
        // it holds, separate ones use one per vector. Entries of 1, 3 and 1 vectors land in
        // v4fUniform0, 1 to 3 and 4; if the second is the array arv4fUniform1, the third becomes
        // number 2. Names absent from the shader are skipped but still counted.
        size_t k = 0;
        for (const LGLUniformVector& entry : uniforms->vectors) {
            char name[48];
            std::snprintf(name, sizeof name, "arv4fUniform%zu", k);
            if (program.GetUniformLocation(name) >= 0) {
                program.SetVec4Uniform(name, entry.values.data(), entry.count);
                k += 1;
                continue;
            }
            for (uint64_t j = 0; j < entry.count; ++j) {
                std::snprintf(name, sizeof name, "v4fUniform%zu", k + size_t(j));
                program.SetVec4Uniform(name, entry.values.data() + 4 * j, 1);
            }
            k += size_t(entry.count);
        }
        for (size_t j = 0; j < uniforms->matrices.size(); ++j) {
            char name[32];
            std::snprintf(name, sizeof name, "m4Uniform%zu", j);
            program.SetUniformMatrix(name, uniforms->matrices[j].data());
        }
        Identity(context->modelView);
        // Element 5 scales y, so a corner at y = 1 is drawn at -1 before the projection.
        // ApplyMatrices must follow, while the program is still selected, for the flip to reach
        // this draw.
        context->modelView[5] = -1.0f; // the vertical flip
        context->ApplyMatrices();
        ok = DrawTexturedQuad(context, &program, texture, position);
    }
    // Skipped if any pass failed, though planes drawn by earlier passes keep their new content.
    if (ok)
        target0->FinishRender();
    // Temporary textures are taken off their units before they are destroyed; those belonging to
    // the caller's sources stay bound.
    for (size_t i = 0; i < sourceCount; ++i)
        if (owned[i])
            UnbindTextures(owned[i].get(), owned[i]->firstUnit);
    Identity(context->modelView);
    return ok;
}

// ---------------------------------------------------------------- the sets made at load

namespace {
// Constructing these makes no GL call; their programs are built by the first Render that uses
// them, inside its context.
LGLProgramSet gCopyPacked(478);
LGLProgramSet gCopyNV12(478, 484);
LGLProgramSet gCopyI420(480, 482);
LGLProgramSet gScale(508, 510);
LGLProgramSet gFilter(546, 548);
} // namespace

LGLProgramSet gFrameFilter512(512);
LGLProgramSet gFrameFilter576(576);
LGLProgramSet gFrameFilter595(595, 597);
LGLProgramSet gFrameFilter629(629);

LGLProgramSet& CopyProgramSet(int32_t sourceFormat)
{
    // Formats other than I420 and NV12 share the packed set. The reference is to a shared object
    // whose programs and unit marks change with each render.
    return sourceFormat == kPixelFormatI420 ? gCopyI420 : sourceFormat == kPixelFormatNV12 ? gCopyNV12 : gCopyPacked;
}

LGLProgramSet& ScaleProgramSet()
{
    return gScale;
}

LGLProgramSet& FilterProgramSet()
{
    return gFilter;
}

// ---------------------------------------------------------------- frame filter helpers

void SelectTextureContext(LGLContext** out, const LImageBufferStore* source, const LImageBufferStore* destination)
{
    // The source is asked first, the reverse of Render's preference. The result is null when
    // neither image is in a texture.
    LGLContext* c = StoreContext(source);
    *out = c ? c : StoreContext(destination);
}

bool CopyImageThroughTexture(LImageBuffer* destination, const LImageBuffer* source)
{
    if (!LGLContext::DetectAccelerator() || !source->IsValid())
        return false;
    // Null for a source in memory. The slot is local, so a context placed in it during the upload
    // is not reported back.
    LGLContext* slot = StoreContext(source->Store());
    return LImageBuffer::UploadToTexture(destination, &slot, source);
}

void AppendUniformVec4(std::vector<LGLUniformVector>* list, float x, float y, float z, float w)
{
    // Each call adds an entry of one vector, so unless the shader declares arrays, the position in
    // the list is the uniform number Render uses.
    list->push_back({{x, y, z, w}, 1});
}

void FreeFloatBufferList(std::vector<LGLUniformVector>* list)
{
    list->clear();
}

bool RenderImageWithProgram(LGLProgramSet* set, const LGLUniforms* uniforms, LImageBuffer* destination,
                            const LImageBuffer* source, const LImageFormat* target)
{
    // The address of the parameter serves as a list of one source. Target must not be null;
    // without vertices and matrix the quad covers the whole target under an identity projection.
    return set->Render(uniforms, destination, &source, 1, *target, nullptr, nullptr);
}
