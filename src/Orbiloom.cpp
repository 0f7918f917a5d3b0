#include "Orbiloom.h"

float Orbiloom::sphereRadius = 0;
float Orbiloom::ballRadius = 0;
float Orbiloom::maxCenterSphereDistance = 0;
float Orbiloom::sliderStartBorder = 0;
float Orbiloom::sliderEndBorder = 0;
float Orbiloom::sliderSize = 0;
float Orbiloom::grabDistanceMultiply = 0;
float Orbiloom::ballStep = 0;
float Orbiloom::sliderRes = 0;
float Orbiloom::bounceSpeed = 0;
float Orbiloom::screenBorder = 0;
int Orbiloom::zoomLevel = 0;
float Orbiloom::level0Percent = 0;
float Orbiloom::level1Percent = 0;
float Orbiloom::level2Percent = 0;
TangibleView Orbiloom::tView;
ofTexture Orbiloom::texSphereOutside;
ofTexture Orbiloom::texSphereInside;
