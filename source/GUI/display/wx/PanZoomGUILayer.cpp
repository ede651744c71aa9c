/*
 * Connects the pan and zoom logic of the base class to a real panel and a toolkit timer. Zoom and
 * scroll calls are forwarded straight to the panel, so the layer keeps no view state of its own.
 * Timer calls go to a handler object, whose ticks come back through timerFired.
 */
#include "GUI/display/wx/PanZoomGUILayer.h"

#include "GUI/display/wx/ImageDisplayPanel.h"

#include <wx/timer.h>

namespace GUI
{

/// Owns the layer's toolkit timer and hands its ticks to the layer.
class PanZoomTimerHandler : public wxEvtHandler
{
public:
    explicit PanZoomTimerHandler(PanZoomGUILayer* layer) : layer(layer), timer(this)
    {
        Bind(wxEVT_TIMER, &PanZoomTimerHandler::onTimer, this);
    }
    // Stops the timer first, so no tick is raised for a handler being destroyed.
    ~PanZoomTimerHandler() override { timer.Stop(); }

    wxTimer& getTimer() { return timer; }

private:
    void onTimer(wxTimerEvent&) { layer->timerFired(); }

    PanZoomGUILayer* layer; // owns this handler
    wxTimer timer;
};

// The handler only stores the layer pointer here, so passing it during construction is harmless.
PanZoomGUILayer::PanZoomGUILayer(ImageDisplayPanel* panel)
    : panel(panel), timerHandler(std::make_unique<PanZoomTimerHandler>(this))
{}

PanZoomGUILayer::~PanZoomGUILayer() = default;

double PanZoomGUILayer::getZoom()
{
    return panel->getZoom();
}

void PanZoomGUILayer::setZoomAbout(int x, int y, double zoom)
{
    panel->setZoom(x, y, zoom);
}

double PanZoomGUILayer::getScrollX()
{
    return panel->getScrollX();
}

double PanZoomGUILayer::getScrollY()
{
    return panel->getScrollY();
}

void PanZoomGUILayer::setScrollPosition(double x, double y)
{
    panel->setScrollPosition(x, y);
}

void PanZoomGUILayer::startTimer(int milliseconds, bool oneShot)
{
    // Starting a wxTimer that is already running restarts it with the new interval and mode.
    timerHandler->getTimer().Start(milliseconds, oneShot ? wxTIMER_ONE_SHOT : wxTIMER_CONTINUOUS);
}

void PanZoomGUILayer::stopTimer()
{
    timerHandler->getTimer().Stop();
}

bool PanZoomGUILayer::isTimerRunning()
{
    return timerHandler->getTimer().IsRunning();
}

bool PanZoomGUILayer::isTimerOneShot()
{
    return timerHandler->getTimer().IsOneShot();
}

void installPanZoomGUILayer(ImageDisplayPanel* panel)
{
    panel->addGestureGUILayer(std::make_shared<PanZoomGUILayer>(panel), true);
}

} // namespace GUI
