#version 120
// Separable filter along one axis, NV12 chroma plane from unit 1. The tap
// offsets are fractions of the luma size; element 2 gives the chroma size, so
// an offset covers as many chroma samples as it covers luma samples.
uniform sampler2D texUnit1;
uniform vec4 arv4fUniform0[30];
varying vec2 v2fTexCoord;

void main()
{
    vec2 stretch = arv4fUniform0[0].xy * arv4fUniform0[2].zw;
    vec4 sum = vec4(0.0);
    for (int i = 3; i < 30; ++i) {
        vec4 tap = arv4fUniform0[i];
        if (tap.z != 0.0)
            sum += tap.z * texture2D(texUnit1, v2fTexCoord + tap.xy * stretch);
    }
    gl_FragColor = vec4(sum.rg * arv4fUniform0[0].z, 0.0, 1.0);
}
