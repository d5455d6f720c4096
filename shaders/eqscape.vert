// The EQ editor's scene: vertices come from the fixed-function vertex array
// and matrices. The fragment program gets the vertex's own y (decibels for
// the band fills, so that a fill can fade towards the zero line) and the
// position on the screen (for the background's gradient).
#version 110

varying vec2 screen;   // -1..1 across and up the view
varying float level;   // the vertex's y before the matrices
varying vec4 tint;     // the current colour

void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    screen = gl_Position.xy / gl_Position.w;
    level = gl_Vertex.y;
    tint = gl_Color;
}
