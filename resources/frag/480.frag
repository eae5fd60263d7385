#version 120
// I420 source into an NV12 target, first pass: luma from unit 0.
uniform sampler2D texUnit0;
varying vec2 v2fTexCoord;

void main()
{
    gl_FragColor = vec4(texture2D(texUnit0, v2fTexCoord).r, 0.0, 0.0, 1.0);
}
