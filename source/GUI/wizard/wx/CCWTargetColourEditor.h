#pragma once

#include <functional>
#include <memory>
#include <string>

class wxWindow;

namespace GUI
{

class ColourMapping;

/// The colour list the colour page's second step shows for the target side
/// of its mapping. Whoever starts the wizard (the main frame) makes it, so
/// the wizard needs no other subsystem's windows. GUI thread only.
class CCWTargetColourEditor
{
public:
    virtual ~CCWTargetColourEditor() = default;

    /// The editor's window, a child of the parent it was made for.
    virtual wxWindow* getWindow() const = 0;
    /// The mapping whose target side it edits (may be empty).
    virtual void setColourMapping(const std::shared_ptr<ColourMapping>& mapping) = 0;
    /// Offers a region of the picture at `path` among the editor's colours,
    /// to pick the target from; false when the picture could not be opened
    /// (the editor has told the user why).
    virtual bool openImageRegion(const std::string& path) = 0;
};

/// Makes the target-side editor as a child of `parent`; empty: the step
/// shows no editor.
using CCWTargetColourEditorFactory = std::function<std::unique_ptr<CCWTargetColourEditor>(wxWindow* parent)>;

} // namespace GUI
