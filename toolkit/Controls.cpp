/*
 * Builds bold font descriptions as plain values, keeping the caller's point size unchanged.
 */
#include "toolkit/Controls.h"

namespace toolkit {

Font boldSystemFontOfSize(float points) { return Font{points, true}; }

}  // namespace toolkit
