#pragma once

#include <wx/control.h>

#include <memory>

class wxEraseEvent;
class wxPaintEvent;

namespace GUI
{

class ColourMapping;
class ColourMappingRenderer;

/// A small borderless control that shows one colour mapping as the list's
/// mapping column draws it (swatches and weight arrow), filling its client
/// area. Shows nothing until a mapping is set. Owned by its parent window;
/// keeps the mapping alive while it shows it. GUI thread only.
class ColourMappingDisplayCtrl : public wxControl
{
public:
    /// Minimum and initial size 150 x 50 (device-independent pixels); window
    /// name "control".
    explicit ColourMappingDisplayCtrl(wxWindow* parent);
    ~ColourMappingDisplayCtrl() override;

    /// Shows `mapping` (empty: the control stops painting) and repaints.
    void setColourMapping(const std::shared_ptr<ColourMapping>& mapping);
    const std::shared_ptr<ColourMapping>& getColourMapping() const { return mapping; }

private:
    void onPaint(wxPaintEvent& event);
    void onEraseBackground(wxEraseEvent& event);

    std::unique_ptr<ColourMappingRenderer> renderer;
    std::shared_ptr<ColourMapping> mapping;
};

} // namespace GUI
