#version 120
// NV12 source, second pass: the interleaved chroma plane (Cb, Cr) from unit 1.
uniform sampler2D texUnit1;
varying vec2 v2fTexCoord;

void main()
{
    gl_FragColor = vec4(texture2D(texUnit1, v2fTexCoord).rg, 0.0, 1.0);
}
