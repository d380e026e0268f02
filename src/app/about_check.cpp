// The expected weighted sum of the shipped About picture (assets/art). Start-up ends the
// run quietly when the picture in use does not match it; a test keeps the two in step.
#include "app/app.h"

const uint32_t ABOUT_PICTURE_CHECKSUM = 1125821579u;
