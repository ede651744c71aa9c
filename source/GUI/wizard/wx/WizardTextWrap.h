#pragma once

#include <wx/string.h>

#include <functional>
#include <vector>

class wxSizeEvent;
class wxStaticText;
class wxWindow;

namespace GUI
{

/// Keeps a window's explanatory texts wrapped at the width the layout gives
/// them. When a watched text changes size, the common width becomes the
/// largest of each text's width plus the width of the window beside it (a
/// title's help button), and at least the least width; when that differs
/// from the width wrapped at last, the owner is frozen, every text is set
/// again and wrapped at the common width minus its neighbour's width, the
/// owner is laid out again when a text's size changed, and thawed. The
/// layout resizes the texts again inside that call; those size events are
/// passed on. GUI thread only; the controls are the owner's children.
class WizardTextWrap
{
public:
    /// `owner` is frozen and laid out; `leastWidth` in pixels.
    explicit WizardTextWrap(wxWindow* owner, int leastWidth = 0);
    /// Stops watching (the controls outlive it: they go with the owner's
    /// children, after the owner's members).
    ~WizardTextWrap();
    WizardTextWrap(const WizardTextWrap&) = delete;
    WizardTextWrap& operator=(const WizardTextWrap&) = delete;

    /// A text to wrap: its control, where its full text comes from, and the
    /// window beside it whose width it leaves free (may be null).
    void add(wxStaticText* control, std::function<wxString()> text, wxWindow* beside = nullptr);
    /// Re-wraps on the size events of `control` (one of the added texts).
    void watch(wxStaticText* control);
    void setLeastWidth(int pixels) { leastWidth = pixels; }
    /// The width wrapped at last; 0 before the first wrap.
    int getWidth() const { return width; }

private:
    struct Text
    {
        wxStaticText* control;
        std::function<wxString()> text;
        wxWindow* beside;
    };
    void onSize(wxSizeEvent& event);

    wxWindow* owner;
    int leastWidth;
    int width = 0;
    bool rewrapping = false;
    std::vector<Text> texts;
    std::vector<wxStaticText*> watched;
};

} // namespace GUI
