#pragma once
// Fixed-function OpenGL 2.1 (compatibility profile), for the toolkit and for
// the few GL states the toolkit does not model (glDisable(GL_DEPTH_TEST)).
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
