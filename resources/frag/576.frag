#version 120
// NV12 into BGRA32: luma on unit 0, interleaved chroma on unit 1; the
// offsets in v4fUniform0, then the R, G and B rows in v4fUniform1 to 3.
uniform sampler2D texUnit0;
uniform sampler2D texUnit1;
uniform vec4 v4fUniform0;
uniform vec4 v4fUniform1;
uniform vec4 v4fUniform2;
uniform vec4 v4fUniform3;
varying vec2 v2fTexCoord;

void main()
{
    vec3 ycc = vec3(texture2D(texUnit0, v2fTexCoord).r, texture2D(texUnit1, v2fTexCoord).rg) + v4fUniform0.xyz;
    gl_FragColor = vec4(dot(ycc, v4fUniform1.xyz), dot(ycc, v4fUniform2.xyz), dot(ycc, v4fUniform3.xyz), 1.0);
}
