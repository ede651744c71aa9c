#pragma once

#include "GUI/project/ImageProject.h"
#include "GUI/project/ImageProjectListener.h"
#include "GUI/project/ImageProjectPrompt.h"
#include "GUI/undo/BaseUndoStack.h"
#include "foundation/MipMappedImage.h"
#include "foundation/TiledImageCPU.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ProjectTest
{

/// Answers the project's questions from a script and records what it was asked.
class ScriptedPrompt : public GUI::ImageProjectPrompt
{
public:
    std::deque<Answer> answers;
    std::deque<std::string> openChoices;                 ///< empty string: the dialog is cancelled
    std::deque<std::pair<std::string, int>> saveChoices; ///< empty path: cancelled
    std::vector<std::string> asked;                      ///< captions of the questions, in order
    std::vector<std::string> openDialogStarts;
    std::vector<std::string> errors;
    int saveDialogs = 0;
    std::vector<std::string> saveSuggestions; // the name each save dialog offered
    std::vector<int> saveFilterOffers;        // the filter each one had selected (-1: its own)

    Answer askYesNoCancel(const std::string& message, const std::string& caption, bool) override
    {
        asked.push_back(caption);
        lastMessage = message;
        if (answers.empty())
            return ANSWER_CANCEL;
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    bool chooseFileToOpen(const std::string& initialPath, std::string* path, std::string* fileName) override
    {
        openDialogStarts.push_back(initialPath);
        if (openChoices.empty() || openChoices.front().empty()) {
            if (!openChoices.empty())
                openChoices.pop_front();
            return false;
        }
        *path = openChoices.front();
        *fileName = path->substr(path->find_last_of('/') + 1);
        openChoices.pop_front();
        return true;
    }
    bool chooseFileToSave(const std::string& suggestedName, std::string* path, int* filterIndex) override
    {
        ++saveDialogs;
        saveSuggestions.push_back(suggestedName);
        saveFilterOffers.push_back(*filterIndex);
        if (saveChoices.empty() || saveChoices.front().first.empty()) {
            if (!saveChoices.empty())
                saveChoices.pop_front();
            return false;
        }
        *path = saveChoices.front().first;
        *filterIndex = saveChoices.front().second;
        saveChoices.pop_front();
        return true;
    }
    void showError(const std::string& message, const std::string&) override { errors.push_back(message); }
    /// The project asks no Yes/No question.
    bool askYesNo(const std::string& message, const std::string&) override
    {
        ADD_FAILURE() << "unexpected question " << message;
        return false;
    }

    std::string lastMessage;
};

/// One notification of the project, flattened.
struct Heard
{
    std::string what;
    double a = 0, b = 0, c = 0, d = 0;
    bool final = false;
};

/// Records every notification of the project in order.
class RecordingListener : public GUI::ImageProjectListener
{
public:
    std::vector<Heard> heard;

    void imageOpened(GUI::ImageProject*) override { heard.push_back({"opened"}); }
    void imageBuffersReady(GUI::ImageProject*) override { heard.push_back({"buffersReady"}); }
    void imageClosed(GUI::ImageProject*) override { heard.push_back({"closed"}); }
    void cropRegionChanged(GUI::ImageProject*, double x, double y, double w, double h, bool final) override
    {
        heard.push_back({"crop", x, y, w, h, final});
    }
    void scaleChanged(GUI::ImageProject*, double scale, int preset, bool prevent, bool final) override
    {
        heard.push_back({"scale", scale, double(preset), prevent ? 1.0 : 0.0, 0, final});
    }
    void outputSizeChanged(GUI::ImageProject*, unsigned w, unsigned h, bool locked, bool flag) override
    {
        heard.push_back({"size", double(w), double(h), locked ? 1.0 : 0.0, 0, flag});
    }
    void aspectRatioChanged(GUI::ImageProject*, double n, double d, bool locked, bool flag) override
    {
        heard.push_back({"aspect", n, d, locked ? 1.0 : 0.0, 0, flag});
    }
    void rotationChanged(GUI::ImageProject*, double angle, double, double, double, double, bool changed,
                         bool final) override
    {
        heard.push_back({"rotation", angle, changed ? 1.0 : 0.0, 0, 0, final});
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const Heard& h : heard)
            result.push_back(h.what);
        return result;
    }
};

/// A project whose image is a blank picture in main memory: the geometry
/// needs only its size, so no file and no OpenGL context are involved.
class SizedProject : public GUI::ImageProject
{
public:
    static std::shared_ptr<SizedProject> make(unsigned width, unsigned height,
                                              std::shared_ptr<ScriptedPrompt> prompt = nullptr)
    {
        if (!prompt)
            prompt = std::make_shared<ScriptedPrompt>();
        std::shared_ptr<SizedProject> project(new SizedProject(prompt));
        auto level0 = std::make_shared<ProcessingEngine::TiledImageCPU>(width, height, ProcessingEngine::PF_GRAYSCALE,
                                                                        ProcessingEngine::PET_UINT8, nullptr, nullptr);
        project->adoptSourceImage(std::make_shared<ProcessingEngine::MipMappedImage>(level0));
        return project;
    }

private:
    explicit SizedProject(std::shared_ptr<ScriptedPrompt> prompt) : GUI::ImageProject(prompt, nullptr) {}
};

/// Carries the project's open on as the main window does, a step at a time,
/// until it ends: the next step comes at once while the open has work ready,
/// else after a poll period of the window's. `between` (may be empty) runs
/// between any two steps, where the window's events run. Returns the end the
/// open answered.
inline GUI::ImageOpen::State stepOpen(GUI::ImageProject& project, const std::function<void()>& between = {})
{
    GUI::ImageOpen& open = project.getOpen();
    for (;;) {
        const GUI::ImageOpen::State state = open.step();
        if (state != GUI::ImageOpen::State::RUNNING)
            return state;
        if (between)
            between();
        // The open's readers tell no one when work is ready; the window looks
        // again at its timer's next tick.
        if (!open.hasWorkNow())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

/// Opens a file as File > Open does, with the window's steps (`stepOpen`):
/// false when the user cancelled a question or the dialog; a failed open
/// throws its error (a `FileLoadException` naming the file).
inline bool openFile(GUI::ImageProject& project, const char* path, bool skipExistenceTest = false,
                     bool alwaysAsk = false)
{
    if (!project.startOpen(path, skipExistenceTest, alwaysAsk))
        return false;
    const GUI::ImageOpen::State end = stepOpen(project);
    if (std::exception_ptr error = project.getOpen().takeError())
        std::rethrow_exception(error);
    return end == GUI::ImageOpen::State::OPENED;
}

inline bool openFile(GUI::ImageProject& project, const std::string& path, bool skipExistenceTest = false,
                     bool alwaysAsk = false)
{
    return openFile(project, path.c_str(), skipExistenceTest, alwaysAsk);
}

/// Empties the application-wide history (every level), so tests start alike.
inline void clearGlobalHistory()
{
    while (GUI::globalUndoStack.popSubStack()) {
    }
    while (GUI::globalUndoStack.discardLastAction()) {
    }
    // Adding an entry empties the redo list; it is then discarded too.
    struct Marker : GUI::UndoStackEntry
    {
        bool isValid() override { return true; }
        void undo() override {}
        void redo() override {}
    };
    GUI::globalUndoStack.addAction(std::make_shared<Marker>());
    while (GUI::globalUndoStack.discardLastAction()) {
    }
}

} // namespace ProjectTest
