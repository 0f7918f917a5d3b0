#include "SampleSelector.h"

void SampleSelector::update(ofVec2f pointer, float openProgress) {
    position = pointer;
    progress = openProgress;
}
void SampleSelector::draw() {}
