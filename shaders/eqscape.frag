// The EQ editor's scene: each element's colour comes from the vertex program
// (eqscape.vert), interpolated across the element.
#version 110

varying vec4 colour;

void main() { gl_FragColor = colour; }
