#include "Orbiloom.h"

void Orbiloom::onTouch(ofVec2f p) {
    touchPosition = p;
}
void Orbiloom::onDrag(ofVec2f p) {
    touchPosition = p;
}
void Orbiloom::onRelease(ofVec2f p) {
    touchPosition = p;
}
void Orbiloom::onUndoDrag() {}
void Orbiloom::onSamplePreview(SampleSelectorEventArgs& args) {
    (void)args;
}
void Orbiloom::onSampleSelected(SampleSelectorEventArgs& args) {
    (void)args;
}
