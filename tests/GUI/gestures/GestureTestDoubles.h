#pragma once

// Stand-ins for the toolkit forms of the gesture engine: a converter with a
// plain scale, scroll offset and optional half turn, a mouse that keeps its
// capture stack, an engine with a settable clock, an overlay that counts
// repaint requests and a GUI engine that records applied pointers.

#include "GUI/gestures/DisplayOverlay.h"
#include "GUI/gestures/DisplayOverlayLayer.h"
#include "GUI/gestures/GECoordinateConverter.h"
#include "GUI/gestures/GEKeyboard.h"
#include "GUI/gestures/GEMouse.h"
#include "GUI/gestures/GEWindowEventEmitter.h"
#include "GUI/gestures/GestureEngine.h"
#include "GUI/gestures/GestureGUIEngine.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace GestureTest
{

/// Window (X, Y) shows image point ((X + scrollX) / scale, (Y + scrollY) /
/// scale) in both systems; with halfTurn the image is turned by 180 degrees
/// about its centre (system 0 only), so image x grows to the left.
class TestConverter : public GUI::GECoordinateConverter
{
public:
    double scale = 1.0;
    double scrollX = 0.0;
    double scrollY = 0.0;
    int imageWidth = 100;
    int imageHeight = 100;
    bool halfTurn = false;
    int windowWidth = 200;
    int windowHeight = 150;

    bool screenToVirtual(double* x, double* y, bool clamp, int system) override
    {
        if (scale == 0.0)
            return false;
        double u = ((x ? *x : 0.0) + scrollX) / scale;
        double v = ((y ? *y : 0.0) + scrollY) / scale;
        if (halfTurn && system == 0) {
            u = imageWidth - 1 - u;
            v = imageHeight - 1 - v;
        }
        if (clamp) {
            u = std::min(std::max(u, 0.0), imageWidth - 1.0);
            v = std::min(std::max(v, 0.0), imageHeight - 1.0);
        }
        if (x)
            *x = u;
        if (y)
            *y = v;
        return true;
    }

    bool virtualToScreen(double* x, double* y, int system) override
    {
        if (scale == 0.0)
            return false;
        double u = x ? *x : 0.0;
        double v = y ? *y : 0.0;
        if (halfTurn && system == 0) {
            u = imageWidth - 1 - u;
            v = imageHeight - 1 - v;
        }
        if (x)
            *x = u * scale - scrollX;
        if (y)
            *y = v * scale - scrollY;
        return true;
    }

    double getScale() override { return scale; }
    double getRotation() override { return halfTurn ? 3.141592653589793 : 0.0; }
    void getWindowSize(int* width, int* height) override
    {
        if (width)
            *width = windowWidth;
        if (height)
            *height = windowHeight;
    }
    int getWindowWidth() override { return windowWidth; }
    int getWindowHeight() override { return windowHeight; }
};

/// Keeps the capture stack as the toolkit form does and counts grabs.
class TestMouse : public GUI::GEMouse
{
public:
    using GUI::GEMouse::GEMouse;

    void addCaptureHandler(const std::shared_ptr<GUI::GEMouseEventHandler>& handler) override
    {
        if (captureStack.isEmpty()) {
            captured = true;
            ++grabs;
        }
        captureStack.addHandler(handler, false);
    }

    void removeCaptureHandler(const std::shared_ptr<GUI::GEMouseEventHandler>& handler) override
    {
        captureStack.removeHandler(handler);
        if (captureStack.isEmpty() && captured) {
            captured = false;
            ++releases;
        }
    }

    bool captured = false;
    int grabs = 0;
    int releases = 0;
};

class TestGestureEngine : public GUI::GestureEngine
{
public:
    using GUI::GestureEngine::GestureEngine;
    int getTime() override { return now; }
    int now = 0;
};

class TestDisplayOverlay : public GUI::DisplayOverlay
{
public:
    void refresh(bool now) override { (now ? immediateRefreshes : refreshes)++; }
    int refreshes = 0;
    int immediateRefreshes = 0;
};

class TestGUIEngine : public GUI::GestureGUIEngine
{
public:
    using GUI::GestureGUIEngine::GestureGUIEngine;
    void applyMousePointer(const std::shared_ptr<GUI::GEMousePointer>& pointer) override { applied.push_back(pointer); }
    std::vector<std::shared_ptr<GUI::GEMousePointer>> applied;
};

/// One window's whole engine: converter, emitters, gesture engine, overlay
/// and GUI engine, wired as the toolkit form wires them.
struct EngineRig
{
    EngineRig()
        : converter(std::make_shared<TestConverter>()), mouse(std::make_shared<TestMouse>(converter)),
          keyboard(std::make_shared<GUI::GEKeyboard>()),
          windowEmitter(std::make_shared<GUI::GEWindowEventEmitter>(converter)),
          engine(std::make_shared<TestGestureEngine>(converter, nullptr, windowEmitter, mouse, keyboard)),
          overlay(std::make_shared<TestDisplayOverlay>()), gui(std::make_unique<TestGUIEngine>(engine, overlay))
    {}

    std::shared_ptr<TestConverter> converter;
    std::shared_ptr<TestMouse> mouse;
    std::shared_ptr<GUI::GEKeyboard> keyboard;
    std::shared_ptr<GUI::GEWindowEventEmitter> windowEmitter;
    std::shared_ptr<TestGestureEngine> engine;
    std::shared_ptr<TestDisplayOverlay> overlay;
    std::unique_ptr<TestGUIEngine> gui;
};

/// An overlay layer that records its draws into a shared log.
class RecordingLayer : public GUI::DisplayOverlayLayer
{
public:
    RecordingLayer(std::string name, std::vector<std::pair<std::string, double>>* log) : name(std::move(name)), log(log)
    {}
    void draw(double opacity, int, int, double, double, double, double, double, const double*, double, double) override
    {
        log->emplace_back(name, opacity);
    }
    void setOverlaysEnabled(bool enabled) override { overlaysEnabled = enabled; }

    std::string name;
    std::vector<std::pair<std::string, double>>* log;
    bool overlaysEnabled = true;
};

} // namespace GestureTest
