/*
 * Draws small images through GL shader programs and compares the bytes read back with the source
 * planes or with the uniform values sent in. The GPU tests follow one path: fill memory images,
 * render into a destination, call ReadBack, then look at bytes. Tests with shaders of their own
 * write them to a scratch folder and point the resources path there before building the program
 * set that loads them. Shader text is cached by path, so a changed shader needs a new path. The
 * last two tests need no GL context and cover the source cache and the uniform list helpers.
 */
#include "image/processing/shader_renderer.h"

#include "core/text/paths.h"
#include "image/processing/gl_texture_store.h"
#include "image/processing/software_gl_fixture.h"

#include <epoxy/gl.h>

namespace {

LImageFormat Fmt(int32_t f, int32_t w, int32_t h)
{
    return LImageFormat::Make(f, w, h);
}

// Passes the texture coordinate on through v2fTexCoord. A fragment shader that never reads it lets
// the linker drop v2fTexCoordIn from the program. No test here sets m4fMVP; the renderer has to
// supply it.
const char* kVertex = R"(#version 120
attribute vec2 v2fPosition;
attribute vec2 v2fTexCoordIn;
uniform mat4 m4fMVP;
varying vec2 v2fTexCoord;
void main() { v2fTexCoord = v2fTexCoordIn; gl_Position = m4fMVP * vec4(v2fPosition, 0.0, 1.0); }
)";

class ShaderRenderer : public SoftwareGL
{
protected:
    // Runs before the fixture and its folder member are destroyed, so the override is replaced
    // while the folder it names still exists.
    void TearDown() override { SetResourcesPathOverride(""); }

    // Points the resources at a folder holding the given shader files.
    void UseShaders(std::initializer_list<std::pair<std::string, std::string>> files)
    {
        for (const auto& f : files)
            folder.Write(f.first, f.second);
        SetResourcesPathOverride(folder.Path());
    }

    // A BGRA32 texture image of w x 1 read back into memory.
    void ReadBack(LImageBuffer& image)
    {
        // Shows that the render left its result in a texture before the pixels are fetched for
        // GetPixels and PlaneByte. A failed ASSERT returns from this helper only; the calling test
        // goes on.
        ASSERT_EQ(image.StoreKind(), LImageBufferStore::kTexture);
        ASSERT_TRUE(image.ReadBackTexture());
    }

    ScratchFolder folder;
};

TEST_F(ShaderRenderer, ShippedShadersCopyEachSourceFormatPlaneByPlane)
{
    struct Case
    {
        // A value of 2 switches on the chroma comparison below; the draws themselves are not
        // counted.
        int32_t source, target;
        int passes;
    } cases[] = {
        {kPixelFormatBGRA32, kPixelFormatBGRA32, 1}, // the two-program set's first program only
        {kPixelFormatNV12, kPixelFormatNV12, 2},     // luma, then the interleaved chroma
        {kPixelFormatI420, kPixelFormatNV12, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        LImageBuffer source;
        // The byte depends on column, row and plane, so a flip, a shift or a swapped plane shows
        // up: plane 1, x 2, y 1 holds 34 + 29 + 70 + 3 = 136.
        FillPlanes(source, c.source, 8, 6, [](int k, int x, int y) { return uint8_t(17 * x + 29 * y + 70 * k + 3); });
        LImageBuffer destination;
        LGLUniforms uniforms;
        LGLProgramSet& set = c.source == kPixelFormatBGRA32 ? CopyProgramSet(kPixelFormatNV12) : CopyProgramSet(c.source);
        // The destination is still empty, so its own format is no valid target and the render
        // reports false. The next call takes the same destination, which shows that the refusal
        // leaves it usable.
        EXPECT_FALSE(RenderImageWithProgram(&set, &uniforms, &destination, &source, &destination.format));
        const LImageFormat target = Fmt(c.target, 8, 6);
        ASSERT_TRUE(RenderImageWithProgram(&set, &uniforms, &destination, &source, &target));
        ReadBack(destination);
        ASSERT_EQ(destination.format.pixelFormat, c.target);
        // Here x counts bytes: eight BGRA32 pixels make 32 a row, eight luma samples make 8.
        for (int y = 0; y < 6; ++y) // the first row stays first: the flip and the default rectangles agree
            for (int x = 0; x < (c.target == kPixelFormatBGRA32 ? 32 : 8); ++x)
                ASSERT_EQ(PlaneByte(destination, 0, x, y), PlaneByte(source, 0, x, y)) << x << "," << y;
        if (c.passes == 2) {
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x) {
                    // NV12 keeps Cb and Cr side by side in plane 1, I420 in planes 1 and 2. For x
                    // 3 the pair comes from bytes 6 and 7 of one plane, or from byte 3 of two
                    // planes. The target is NV12 in both cases.
                    const uint8_t cb = c.source == kPixelFormatNV12 ? PlaneByte(source, 1, 2 * x, y) : PlaneByte(source, 1, x, y);
                    const uint8_t cr = c.source == kPixelFormatNV12 ? PlaneByte(source, 1, 2 * x + 1, y) : PlaneByte(source, 2, x, y);
                    ASSERT_EQ(PlaneByte(destination, 1, 2 * x, y), cb) << x << "," << y;
                    ASSERT_EQ(PlaneByte(destination, 1, 2 * x + 1, y), cr) << x << "," << y;
                }
        }
    }
}

TEST_F(ShaderRenderer, NewTargetsAreClearedWhileTextureTargetsAreDrawnOver)
{
    LImageBuffer source;
    FillPlanes(source, kPixelFormatBGRA32, 4, 4, [](int, int, int) { return uint8_t(200); });
    // Vertices covering the left half only.
    const LGLVertex quad[4] = {{-1, 1, 0, 1, 0, 0}, {-1, -1, 0, 1, 0, 1}, {0, 1, 0, 1, 1, 0}, {0, -1, 0, 1, 1, 1}};
    LGLUniforms uniforms;
    const LImageBuffer* sources[] = {&source};
    // In the first run the blue exists in memory pixels alone and must not reach the new texture;
    // in the second the destination is a texture before the render starts, and its content must
    // survive outside the quad.
    for (bool alreadyTexture : {false, true}) {
        LImageBuffer destination;
        ASSERT_TRUE(destination.Create(Fmt(kPixelFormatBGRA32, 4, 4)));
        const uint32_t blue = 0xFF0000FF;
        destination.Fill(nullptr, &blue);
        if (alreadyTexture) {
            ASSERT_TRUE(destination.FillTexture(0, 0, 0xFF00, 255));
        }
        ASSERT_TRUE(CopyProgramSet(kPixelFormatBGRA32)
                        .Render(&uniforms, &destination, sources, 1, Fmt(kPixelFormatBGRA32, 4, 4), quad, nullptr));
        ReadBack(destination);
        for (int x = 0; x < 4; ++x) {
            const uint8_t* px = destination.GetPixels() + 4 * x + destination.strides[0];
            // The quad spans x from -1 to 0. Four columns have their centres at -0.75, -0.25, 0.25
            // and 0.75, so columns 0 and 1 are drawn and 2 and 3 are not.
            if (x < 2) {
                EXPECT_EQ(px[0], 200) << x;
                EXPECT_EQ(px[3], 200) << x;
            } else if (alreadyTexture) {
                EXPECT_EQ(px[0], 255) << x; // the blue the texture held stays
                EXPECT_EQ(px[3], 255) << x;
            } else {
                EXPECT_EQ(px[0] | px[1] | px[2] | px[3], 0) << x; // cleared to (0, 0, 0, 0)
            }
        }
    }
}

TEST_F(ShaderRenderer, VectorEntriesFillSingleNamesByRunningIndexOrOneArrayEach)
{
    // Five output pixels show the five vectors the program received.
    const char* singles = R"(#version 120
uniform vec4 v4fUniform0; uniform vec4 v4fUniform1; uniform vec4 v4fUniform2;
uniform vec4 v4fUniform3; uniform vec4 v4fUniform4;
varying vec2 v2fTexCoord;
void main() {
    if (v2fTexCoord.x < -1.0) discard; // keeps the texture coordinate attribute

    float x = gl_FragCoord.x;
    gl_FragColor = x < 1.0 ? v4fUniform0 : x < 2.0 ? v4fUniform1 : x < 3.0 ? v4fUniform2 : x < 4.0 ? v4fUniform3 : v4fUniform4;
})";
    const char* arrays = R"(#version 120
uniform vec4 arv4fUniform0[3]; uniform vec4 arv4fUniform1[2];
varying vec2 v2fTexCoord;
void main() {
    if (v2fTexCoord.x < -1.0) discard;

    float x = gl_FragCoord.x;
    gl_FragColor = x < 1.0 ? arv4fUniform0[0] : x < 2.0 ? arv4fUniform0[1] : x < 3.0 ? arv4fUniform0[2]
                 : x < 4.0 ? arv4fUniform1[0] : arv4fUniform1[1];
})";
    UseShaders({{"vert/474.vert", kVertex}, {"frag/901.frag", singles}, {"frag/902.frag", arrays}});
    LGLUniforms uniforms;
    // One entry holds three vectors and the next holds two. Single names count on across entries,
    // so the second entry starts at v4fUniform3; array names count entries, so it becomes
    // arv4fUniform1[0] and [1]. Both shaders must therefore show 0.1 to 0.5 from left to right.
    uniforms.vectors.push_back({{0.1f, 0.1f, 0.1f, 1, 0.2f, 0.2f, 0.2f, 1, 0.3f, 0.3f, 0.3f, 1}, 3});
    uniforms.vectors.push_back({{0.4f, 0.4f, 0.4f, 1, 0.5f, 0.5f, 0.5f, 1}, 2});
    LImageBuffer source;
    // Neither shader samples this image; it is the source argument the render call takes.
    FillPlanes(source, kPixelFormatBGRA32, 5, 1, [](int, int, int) { return uint8_t(0); });
    for (int shader : {901, 902}) {
        LGLProgramSet set(shader);
        LImageBuffer destination;
        const LImageFormat target = Fmt(kPixelFormatBGRA32, 5, 1);
        ASSERT_TRUE(RenderImageWithProgram(&set, &uniforms, &destination, &source, &target)) << shader;
        ReadBack(destination);
        // gl_FragCoord.x is the pixel centre, 0.5 to 4.5, so pixel x shows vector x. The first is
        // expected at 25.5, which no byte can hold, hence the tolerance of one.
        for (int x = 0; x < 5; ++x)
            EXPECT_NEAR(destination.GetPixels()[4 * x], (x + 1) * 0.1 * 255, 1.0) << shader << " vector " << x;
    }
}

TEST_F(ShaderRenderer, SourcesTakeUnitsInOrderThreeForI420AndTheMarksAccumulate)
{
    // A single output pixel covers both ends of the unit range: its colour comes from unit 3 and
    // its alpha from unit 0.
    const char* fourth = R"(#version 120
uniform sampler2D texUnit0; uniform sampler2D texUnit3;
varying vec2 v2fTexCoord;
void main() { gl_FragColor = vec4(texture2D(texUnit3, v2fTexCoord).rgb, texture2D(texUnit0, v2fTexCoord).r); })";
    UseShaders({{"vert/474.vert", kVertex}, {"frag/903.frag", fourth}});
    LImageBuffer planar, packed;
    FillPlanes(planar, kPixelFormatI420, 2, 2, [](int k, int, int) { return uint8_t(k == 0 ? 50 : 90); });
    // Byte 0 of each pixel is blue, so blue is 160 and the other channels are 10; a mixed-up
    // channel order would show 10.
    FillPlanes(packed, kPixelFormatBGRA32, 2, 2, [](int, int x, int) { return uint8_t(x % 4 == 0 ? 160 : 10); });
    const LImageBuffer* sources[] = {&planar, &packed};
    LGLProgramSet set(903);
    LGLUniforms uniforms;
    LImageBuffer destination;
    // The I420 source takes units 0 to 2 for its planes and the packed one takes unit 3, so fewer
    // than four units could not run this test.
    ASSERT_GE(GetMaxTextureUnits(), 4);
    ASSERT_TRUE(set.Render(&uniforms, &destination, sources, 2, Fmt(kPixelFormatBGRA32, 2, 2), nullptr, nullptr));
    ReadBack(destination);
    EXPECT_EQ(destination.GetPixels()[0], 160); // blue of the packed source, bound to unit 3
    EXPECT_EQ(destination.GetPixels()[3], 50);  // the I420 luma on unit 0
    for (int u = 0; u < 4; ++u)
        EXPECT_EQ(set.programs[0].unitUsed.at(size_t(u)), 1) << u;
    EXPECT_EQ(set.programs[0].highestUnit, 3u);
    // The units of uploaded sources are unbound again.
    LGLContextLock lock(context);
    for (int u = 0; u < 4; ++u) {
        glActiveTexture(GL_TEXTURE0 + GLenum(u));
        // Starting at -1 keeps a query that writes nothing from passing as the unbound name 0.
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, 0) << u;
    }
    // The active unit is state of the shared context, so unit 0 is selected again for whatever
    // runs next.
    glActiveTexture(GL_TEXTURE0);
}

TEST_F(ShaderRenderer, ASamplerArrayCountSetsArTexUnitWithinTheUnitsThereAre)
{
    const char* array = R"(#version 120
uniform sampler2D arTexUnit[4];
varying vec2 v2fTexCoord;
void main() { gl_FragColor = vec4(texture2D(arTexUnit[3], v2fTexCoord).rgb, texture2D(arTexUnit[0], v2fTexCoord).r); })";
    UseShaders({{"vert/474.vert", kVertex}, {"frag/904.frag", array}});
    LImageBuffer planar, packed;
    FillPlanes(planar, kPixelFormatI420, 2, 2, [](int, int, int) { return uint8_t(70); });
    FillPlanes(packed, kPixelFormatBGRA32, 2, 2, [](int, int x, int) { return uint8_t(x % 4 == 0 ? 180 : 5); });
    const LImageBuffer* sources[] = {&planar, &packed};
    ASSERT_GE(GetMaxTextureUnits(), 4);
    for (uint64_t count : {uint64_t(4), uint64_t(GetMaxTextureUnits()) + 1}) {
        // Uniform values belong to the program object. A new set for each count keeps the units
        // assigned in the run with 4 from carrying over into the run that must assign none.
        LGLProgramSet set(904);
        set.programs[0].samplerArrayCount = count;
        LGLUniforms uniforms;
        LImageBuffer destination;
        ASSERT_TRUE(set.Render(&uniforms, &destination, sources, 2, Fmt(kPixelFormatBGRA32, 2, 2), nullptr, nullptr));
        ReadBack(destination);
        if (count == 4) {
            EXPECT_EQ(destination.GetPixels()[0], 180); // the packed source on unit 3
            EXPECT_EQ(destination.GetPixels()[3], 70);
        } else {
            // Sampler uniforms start at 0 after linking, so arTexUnit[3] then reads unit 0, the
            // luma of 70, instead of the packed source's 180.
            EXPECT_NE(destination.GetPixels()[0], 180) << "a count above the units sets nothing";
        }
    }
}

TEST_F(ShaderRenderer, BrokenMissingOrAttributelessProgramsMakeTheRenderFalse)
{
    const char* broken = "#version 120\nvoid main() { gl_FragColor = undefinedThing; }\n";
    const char* plain = "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n";
    // A vertex shader of the fixed pipeline's inputs: the program has neither named attribute.
    const char* noAttributes = "#version 120\nvoid main() { gl_Position = gl_Vertex; }\n";
    struct Case
    {
        const char* name;
        const char* vertex;
        const char* fragment; // null: no file
    } cases[] = {
        {"compile error", kVertex, broken},
        {"missing file", kVertex, nullptr},
        {"no v2fPosition", noAttributes, plain},
    };
    LImageBuffer source;
    FillPlanes(source, kPixelFormatBGRA32, 2, 2, [](int, int, int) { return uint8_t(9); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case gives its shader files new paths, so the text cached for the case
        // before is not served again under the same shader numbers.
        ScratchFolder own;
        own.Write("vert/474.vert", c.vertex);
        if (c.fragment)
            own.Write("frag/478.frag", c.fragment);
        SetResourcesPathOverride(own.Path());
        LGLProgramSet set(478);
        LGLUniforms uniforms;
        LImageBuffer destination;
        const LImageFormat target = Fmt(kPixelFormatBGRA32, 2, 2);
        EXPECT_FALSE(RenderImageWithProgram(&set, &uniforms, &destination, &source, &target));
        // Compares pointers, which is true for the third case alone: that program links and the
        // render still fails for want of the attributes. The other two must not count as linked.
        EXPECT_EQ(set.programs[0].linked, c.fragment == plain);
    }
}

TEST_F(ShaderRenderer, CopyThroughTextureAndTheTextureContextChoice)
{
    LImageBuffer source;
    FillPlanes(source, kPixelFormatNV12, 4, 4, [](int k, int x, int y) { return uint8_t(k * 100 + x + 4 * y); });
    LImageBuffer copy;
    ASSERT_TRUE(CopyImageThroughTexture(&copy, &source));
    ASSERT_EQ(copy.StoreKind(), LImageBufferStore::kTexture);
    EXPECT_EQ(copy.format.pixelFormat, kPixelFormatNV12);
    // A made-up non-null value that is never dereferenced here. It makes both outcomes visible as
    // writes: the real context first, then null when neither store has one.
    LGLContext* chosen = reinterpret_cast<LGLContext*>(1);
    SelectTextureContext(&chosen, source.Store(), copy.Store());
    EXPECT_EQ(chosen, context); // the memory source has none; the copy's texture does
    SelectTextureContext(&chosen, source.Store(), source.Store());
    EXPECT_EQ(chosen, nullptr);
    ReadBack(copy);
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(PlaneByte(copy, 0, i % 4, i / 4), PlaneByte(source, 0, i % 4, i / 4));
}

TEST(ShaderSources, AreReadOnceIntoTheCache)
{
    ScratchFolder folder;
    folder.Write("frag/905.frag", "first text");
    SetResourcesPathOverride(folder.Path());
    const std::string path = FragmentShaderPath(905);
    EXPECT_EQ(path, folder.Path() + "/frag/905.frag");
    EXPECT_EQ(VertexShaderPath(474), folder.Path() + "/vert/474.vert");
    EXPECT_EQ(ShaderSource(path), "first text");
    // The file changes but its path does not, and the cache answers by path, so the first text
    // must come back.
    folder.Write("frag/905.frag", "second text");
    EXPECT_EQ(ShaderSource(path), "first text");
    EXPECT_EQ(ShaderSource(folder.Path() + "/frag/906.frag"), ""); // no file
    // The checks above are EXPECTs, so a failed one still reaches this line, and the override is
    // replaced before the folder is removed at the end of the scope.
    SetResourcesPathOverride("");
}

TEST(ShaderUniformLists, AppendAndFree)
{
    std::vector<LGLUniformVector> list;
    AppendUniformVec4(&list, 1, 2, 3, 4);
    AppendUniformVec4(&list, 5, 6, 7, 8);
    ASSERT_EQ(list.size(), 2u);
    // The count is in vectors, not floats: one vector with four values, just as twelve floats go
    // with a count of 3 in the rendering test above.
    EXPECT_EQ(list[1].count, 1u);
    EXPECT_EQ(list[1].values, (std::vector<float>{5, 6, 7, 8}));
    FreeFloatBufferList(&list);
    EXPECT_TRUE(list.empty());
}

} // namespace
