#pragma once

#include "GUI/undo/UndoStack.h"
#include "GUI/undo/UndoStackEntry.h"
#include "GUI/undo/UndoStackListener.h"
#include "foundation/Exception.h"

#include <functional>
#include <string>
#include <vector>

namespace UndoTesting
{

/// One ordered record of what entries did and what listeners heard. Recording
/// can be paused while a test reads a stack's lists.
struct CallLog
{
    std::vector<std::string> lines;
    bool recording = true;

    void write(const std::string& line)
    {
        if (recording) {
            lines.push_back(line);
        }
    }

    /// Everything written since the last call.
    std::vector<std::string> take()
    {
        std::vector<std::string> taken;
        taken.swap(lines);
        return taken;
    }
};

/// An entry that writes "undo <description>" and "redo <description>" to the
/// log, runs an optional hook from inside its undo or redo, and can be made to
/// throw or to be invalid.
class RecordingUndoEntry : public GUI::UndoStackEntry
{
public:
    RecordingUndoEntry(const std::string& description, CallLog& log, bool valid = true)
        : GUI::UndoStackEntry(description), log(log), valid(valid)
    {}

    bool isValid() override { return valid; }

    void undo() override
    {
        ++undoCalls;
        log.write("undo " + description);
        if (throwOnUndo) {
            throw Exception(ET_UNKNOWN, "RecordingUndoEntry::undo");
        }
        if (duringUndo) {
            duringUndo();
        }
    }

    void redo() override
    {
        ++redoCalls;
        log.write("redo " + description);
        if (throwOnRedo) {
            throw Exception(ET_UNKNOWN, "RecordingUndoEntry::redo");
        }
        if (duringRedo) {
            duringRedo();
        }
    }

    CallLog& log;
    bool valid;
    bool throwOnUndo = false;
    bool throwOnRedo = false;
    int undoCalls = 0;
    int redoCalls = 0;
    std::function<void()> duringUndo;
    std::function<void()> duringRedo;
};

/// Writes each notification to the log: the bare event for a stack without a
/// name, "<name> <event>" for a named one.
class RecordingUndoListener : public GUI::UndoStackListener
{
public:
    explicit RecordingUndoListener(CallLog& log) : log(log) {}

    void actionAdded(GUI::UndoStack* stack) override { write(stack, "added"); }
    void actionUndone(GUI::UndoStack* stack) override { write(stack, "undone"); }
    void actionRedone(GUI::UndoStack* stack) override { write(stack, "redone"); }
    void lastActionDiscarded(GUI::UndoStack* stack) override { write(stack, "discarded"); }
    void subStackPushed(GUI::UndoStack* stack) override { write(stack, "pushed"); }
    void subStackPopped(GUI::UndoStack* stack) override { write(stack, "popped"); }

private:
    void write(GUI::UndoStack* stack, const std::string& event)
    {
        const std::string& name = stack->getDescription();
        log.write(name.empty() ? event : name + " " + event);
    }

    CallLog& log;
};

} // namespace UndoTesting
