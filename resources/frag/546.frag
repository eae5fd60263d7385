#version 120
// Separable filter along one axis, first plane. Element 0 of the block holds
// the input size and 1 / weight sum; elements 3 to 29 the tap records
// (offset x, offset y, weight, 0), each offset a linear read standing for two taps.
uniform sampler2D texUnit0;
uniform vec4 arv4fUniform0[30];
varying vec2 v2fTexCoord;

void main()
{
    vec4 sum = vec4(0.0);
    for (int i = 3; i < 30; ++i) {
        vec4 tap = arv4fUniform0[i];
        if (tap.z != 0.0)
            sum += tap.z * texture2D(texUnit0, v2fTexCoord + tap.xy);
    }
    gl_FragColor = sum * arv4fUniform0[0].z;
}
