#include "GUI/project/ImageProjectListeners.h"

#include "GUI/project/ImageProject.h"

namespace GUI
{

void switchImageProject(std::shared_ptr<ImageProject>& held, std::shared_ptr<ImageProject> next,
                        std::initializer_list<ImageProjectListener*> listeners)
{
    if (held) {
        for (ImageProjectListener* listener : listeners)
            held->removeListener(listener);
    }
    held = std::move(next);
    if (held) {
        for (ImageProjectListener* listener : listeners)
            held->addListener(listener);
    }
}

} // namespace GUI
