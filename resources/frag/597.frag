#version 120
// RGB into NV12, second pass: Cb and Cr through the rows in v4fUniform1 and
// v4fUniform2, centred on 128 / 255. Each chroma sample reads the middle of
// its 2 x 2 block, so linear filtering averages the block.
uniform sampler2D texUnit0;
uniform vec4 v4fUniform1;
uniform vec4 v4fUniform2;
varying vec2 v2fTexCoord;

void main()
{
    vec3 c = texture2D(texUnit0, v2fTexCoord).rgb;
    float cb = dot(c, v4fUniform1.xyz) + v4fUniform1.w + 0.5019608;
    float cr = dot(c, v4fUniform2.xyz) + v4fUniform2.w + 0.5019608;
    gl_FragColor = vec4(cb, cr, 0.0, 1.0);
}
