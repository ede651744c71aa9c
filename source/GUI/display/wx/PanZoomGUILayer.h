#pragma once

#include "GUI/gestures/PanZoomGUILayerBase.h"

#include <memory>

namespace GUI
{

class ImageDisplayPanel;
class PanZoomTimerHandler;

/// The pan and zoom layer of an image display panel: the wheel zooms about
/// the pointer, the arrow keys pan (see `PanZoomGUILayerBase`), with a
/// toolkit timer for held keys. The panel owns the layer through its gesture
/// GUI engine and outlives it; the layer's destructor stops the timer.
class PanZoomGUILayer : public PanZoomGUILayerBase
{
public:
    explicit PanZoomGUILayer(ImageDisplayPanel* panel);
    ~PanZoomGUILayer() override;

protected:
    double getZoom() override;
    void setZoomAbout(int x, int y, double zoom) override;
    double getScrollX() override;
    double getScrollY() override;
    void setScrollPosition(double x, double y) override;
    void startTimer(int milliseconds, bool oneShot) override;
    void stopTimer() override;
    bool isTimerRunning() override;
    bool isTimerOneShot() override;

private:
    ImageDisplayPanel* panel;
    std::unique_ptr<PanZoomTimerHandler> timerHandler;
};

/// Makes the pan and zoom layer for a panel and installs it on top.
void installPanZoomGUILayer(ImageDisplayPanel* panel);

} // namespace GUI
