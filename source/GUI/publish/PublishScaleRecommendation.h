#pragma once

namespace GUI
{

class PublishPrompt;

/// Asks whether to publish at 100 % instead of `scale`, through `prompt`,
/// and returns the pressed button's identifier (`PublishPrompt::Button`):
/// Yes (publish unscaled), No (keep the scale) or Cancel (publish nothing).
/// A scale of exactly 1.0 asks nothing and returns 2. The percentage is the
/// scale times 100 plus 0.5, truncated ("33%" for a third).
int askPublishScaleRecommendation(PublishPrompt& prompt, double scale);

} // namespace GUI
