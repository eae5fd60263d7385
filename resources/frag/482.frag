#version 120
// I420 source into an NV12 target, second pass: Cb from unit 1 and Cr from
// unit 2 interleaved.
uniform sampler2D texUnit1;
uniform sampler2D texUnit2;
varying vec2 v2fTexCoord;

void main()
{
    gl_FragColor = vec4(texture2D(texUnit1, v2fTexCoord).r, texture2D(texUnit2, v2fTexCoord).r, 0.0, 1.0);
}
