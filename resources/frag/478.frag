#version 120
// Copy of the texture on unit 0: BGRA32 pixels, or the luma of an NV12 or
// I420 source into a one-channel plane.
uniform sampler2D texUnit0;
uniform float fUniformAlpha;
varying vec2 v2fTexCoord;

void main()
{
    vec4 c = texture2D(texUnit0, v2fTexCoord);
    gl_FragColor = vec4(c.rgb, c.a * fUniformAlpha);
}
