#pragma once
// Choosing an installed face for a font description through fontconfig: the desktop's list of
// installed faces.

#include <fontconfig/fontconfig.h>

#include <optional>
#include <string>
#include <vector>

#include "faces.h"
#include "text/text.h"

namespace text {

// fontconfig's weight for a description's weight, with 600 as the threshold between the regular
// and the bold face of a family that has only those two.
int fc_weight(int weight);

// The closest style of the family, or nothing when the family is not installed.
std::optional<MatchedFace> match_family(FcConfig* config, const FamilyChoice& choice, int weight,
                                        bool italic);
// Every scalable face fontconfig lists, those closest to the description first: faces with Latin
// letters, then those of its pitch, then of its kind, then the nearest slant, weight and width.
// Empty without a configuration. Ties go by family and file, so the order does not depend on
// the order of fontconfig's cache.
std::vector<MatchedFace> list_faces(FcConfig* config, const FontDesc& desc);

} // namespace text
