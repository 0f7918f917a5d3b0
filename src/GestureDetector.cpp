#include "GestureDetector.h"

GestureDetector::~GestureDetector() {
    delete touch1;
    delete touch2;
}

void GestureDetector::setup(GestureListener* l) {
    listener = l;
}
void GestureDetector::onTouch(int, float, float) {}
void GestureDetector::onDrag(int, float, float) {}
void GestureDetector::onRelease(int, float, float) {}
