/*
 * Words the question asked before a scaled image is published and passes the prompt's answer back,
 * unless the scale is exactly 1.0.
 */
#include "GUI/publish/PublishScaleRecommendation.h"

#include "GUI/publish/PublishPrompt.h"
#include "networking/NetworkingText.h"

#include <cstdio>
#include <string>

namespace GUI
{

int askPublishScaleRecommendation(PublishPrompt& prompt, double scale)
{
    if (scale == 1.0)
        return 2;
    char percent[32];
    // Adding 0.5 makes the cast round to the nearest percent: 0.666 gives 67.1 and "67%". A scale
    // of 0.999 differs from 1.0, so it still asks, showing "100%".
    std::snprintf(percent, sizeof percent, "%d%%", static_cast<int>(scale * 100.0 + 0.5));
    using Networking::translate;
    const std::string message = translate("The image is scaled to ") + percent +
                                translate(" of its original size.\nFor optimum quality, we recommend using "
                                          "unscaled images\nwhen publishing.\n\nChange to use no scaling (i.e., "
                                          "100%)?");
    return prompt.askYesNoCancelLabelled(message, translate("Image Publishing Recommendation"), translate("Yes"),
                                         translate("No, stick to ") + percent, translate("Cancel"));
}

} // namespace GUI
