/*
 * Moves a group of listeners from one image project to another, and turns a weak project pointer
 * into an owning one or an exception.
 */
#include "GUI/project/ImageProjectListeners.h"

#include "GUI/project/ImageProject.h"
#include "foundation/Exception.h"

namespace GUI
{

void switchImageProject(std::weak_ptr<ImageProject>& held, const std::shared_ptr<ImageProject>& next,
                        std::initializer_list<ImageProjectListener*> listeners)
{
    // Passing the project already held is not a special case: its listeners are removed and then
    // added again.
    if (const std::shared_ptr<ImageProject> previous = held.lock()) {
        for (ImageProjectListener* listener : listeners)
            previous->removeListener(listener);
    }
    held = next;
    if (next) {
        for (ImageProjectListener* listener : listeners)
            next->addListener(listener);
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
