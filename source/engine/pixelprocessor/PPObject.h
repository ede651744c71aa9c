#pragma once

#include "foundation/EnableSharedFromThis.h"

#include <memory>
#include <string>

namespace ProcessingEngine
{
class PixelProcessor;

/// Root of every node and data object of a pixel-processor program.
///
/// An object is created for one program and takes its name from that
/// program's object counter: "o" followed by the counter's value, after which
/// the counter goes up by one. Names are unique within a program and are the
/// object's identifier in generated code. The owning program is a plain back
/// pointer: the program outlives the objects it is used with. Objects are
/// always created on the heap and held by `std::shared_ptr`; every path to
/// this class shares the one self-pointer of `EnableSharedFromThis`.
class PPObject : public EnableSharedFromThis<PPObject>
{
public:
    /// Draws the next name of `owner`. A null owner throws
    /// `PixelProcessorException` `PPE_UNKNOWN_ERROR`.
    explicit PPObject(PixelProcessor* owner);
    ~PPObject() override = default;

    PPObject& operator=(const PPObject&) = delete;

    const std::string& getName() const { return name; }
    PixelProcessor* getPixelProcessor() const { return owner; }

    /// The qualified name of the most derived class, written out (for
    /// messages that name the run-time class of an object).
    virtual const char* getClassName() const { return "ProcessingEngine::PPObject"; }

    /// The self-pointer as a shared pointer to `T`; empty when this object is
    /// not a `T`. Throws `std::bad_weak_ptr` before the object is owned.
    template <class T>
    std::shared_ptr<T> sharedAs()
    {
        return std::dynamic_pointer_cast<T>(EnableSharedFromThis<PPObject>::sharedFromThis());
    }
    template <class T>
    std::shared_ptr<T> sharedAs() const
    {
        return std::const_pointer_cast<T>(
            std::dynamic_pointer_cast<const T>(EnableSharedFromThis<PPObject>::sharedFromThis()));
    }

protected:
    /// Takes the source's name and owner unchanged (no name is drawn); used
    /// where a copy stands for the same program object.
    PPObject(const PPObject& source) = default;

    /// Used by the entry function, which is named "main".
    void setName(const std::string& newName) { name = newName; }

private:
    std::string name;
    PixelProcessor* owner;
};
} // namespace ProcessingEngine
