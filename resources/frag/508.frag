#version 120
// Scaling, first plane: the source read at each destination pixel, linearly
// between the nearest texel centres (v4fUniform0 = source width, height).
uniform sampler2D texUnit0;
uniform vec4 v4fUniform0;
varying vec2 v2fTexCoord;

void main()
{
    vec2 edge = 0.5 / max(v4fUniform0.xy, vec2(1.0));
    gl_FragColor = texture2D(texUnit0, clamp(v2fTexCoord, edge, 1.0 - edge));
}
