#include "GUI/project/ImageProjectListeners.h"

#include "GUI/project/ImageProject.h"
#include "foundation/Exception.h"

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

std::shared_ptr<ImageProject> lockImageProject(const std::weak_ptr<ImageProject>& project)
{
    std::shared_ptr<ImageProject> owner = project.lock();
    if (!owner)
        throw Exception("An unknown error occurred", "Weak pointer lost");
    return owner;
}

} // namespace GUI
