#version 120
// Scaling, NV12 chroma plane: the interleaved chroma from unit 1 read at
// each destination sample (v4fUniform0 = source luma width, height).
uniform sampler2D texUnit1;
uniform vec4 v4fUniform0;
varying vec2 v2fTexCoord;

void main()
{
    vec2 chroma = max(floor((v4fUniform0.xy + 1.0) * 0.5), vec2(1.0));
    vec2 edge = 0.5 / chroma;
    gl_FragColor = vec4(texture2D(texUnit1, clamp(v2fTexCoord, edge, 1.0 - edge)).rg, 0.0, 1.0);
}
