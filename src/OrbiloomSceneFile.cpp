#include "Orbiloom.h"
#include "Sphere.h"

void Orbiloom::load() {}
void Orbiloom::save() {}
