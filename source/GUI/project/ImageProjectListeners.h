#pragma once

#include <initializer_list>
#include <memory>

namespace GUI
{

class ImageProject;
class ImageProjectListener;

/// Points `held` at `next` and moves `listeners` with it: each leaves the old
/// project's list (in the order given; not when that project is gone
/// already), then joins the new one's in the same order, which tells it the
/// new project's crop region at once. Either project may be null; with `next`
/// null this is how a listener that follows its project lets go of it. The
/// project is held weakly: its owner alone decides how long it lives. GUI
/// thread only.
void switchImageProject(std::weak_ptr<ImageProject>& held, const std::shared_ptr<ImageProject>& next,
                        std::initializer_list<ImageProjectListener*> listeners);

/// The project a weak pointer follows; throws `Exception` "An unknown error
/// occurred" / "Weak pointer lost" once it is gone.
std::shared_ptr<ImageProject> lockImageProject(const std::weak_ptr<ImageProject>& project);

} // namespace GUI
