#version 120
// The one vertex shader: the quad corner through the model-view-projection,
// its texture coordinate handed on.
attribute vec2 v2fPosition;
attribute vec2 v2fTexCoordIn;
uniform mat4 m4fMVP;
varying vec2 v2fTexCoord;

void main()
{
    v2fTexCoord = v2fTexCoordIn;
    gl_Position = m4fMVP * vec4(v2fPosition, 0.0, 1.0);
}
