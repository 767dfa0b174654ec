#pragma once

#include "QSkeletonData.h"

#include <optional>

/*!
 * The part the two activation poses share: both forearms held in front of
 * the torso, their middles close together.
 */
namespace huxRecCrossedForearms {

// The cosine between the forearms (left wrist to elbow, right wrist to
// elbow) when both forearms' middles are near each other (closer than a third
// of the left forearm's length, but apart) and, seen along the depth axis,
// within a forearm's length of the torso; nothing otherwise. The caller
// checks that both arms are reliable.
std::optional<double> cosine(const QSkeletonData &data);

} // namespace huxRecCrossedForearms
