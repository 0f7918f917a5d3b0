#pragma once
// Fixed-function OpenGL 2.1 (compatibility profile) for the instrument's own
// matrix calls: glPushMatrix, glTranslatef, glScalef, glRotatef, glDisable.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
