#version 120
// RGB into NV12, first pass: luma from the BGRA32 texture on unit 0 through
// the row in v4fUniform0 (three weights and the offset).
uniform sampler2D texUnit0;
uniform vec4 v4fUniform0;
varying vec2 v2fTexCoord;

void main()
{
    vec3 c = texture2D(texUnit0, v2fTexCoord).rgb;
    gl_FragColor = vec4(dot(c, v4fUniform0.xyz) + v4fUniform0.w, 0.0, 0.0, 1.0);
}
