#pragma once

#include "engine/pixelprocessor/PixelProcessor.h"

#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace ProcessingEngine
{
class PPCodeBlock;
class PPConstant;
class PPDataAccessor;
class PPDataObject;
class PPDataReadAccessor;
class PPDataWriteAccessor;
class PPOperation;
class PPUniformParameter;
class PixelProcessorInterpreter;

/// A deep copy of a program that passes may rewrite before compilation (the
/// client's program is never changed), with three tables about its own
/// contents: which uniform and which data object of the source each of its
/// own stands for, with the accessors registered as reading and writing it;
/// and, for every node, the places (parent, operand index) where it is an
/// operand. With them a pass finds the single assignment of a variable, swaps
/// a uniform parameter and re-points its readers, or puts a new subtree into
/// every place of an old one, and replaces every subtree that computes the
/// same as a pattern (`replaceMatching`).
///
/// Socket descriptors and function return types are shared with the source;
/// everything else is a copy. Copies take names after the source's last one,
/// so shared descriptors never share a name with a copied object in the
/// generated code. Made by `create`, held by shared pointer; GUI thread only.
///
/// Table lookups by a source item answer its copy, by a current item that
/// item. A missing entry throws `PixelProcessorException` `PPE_UNKNOWN_ERROR`
/// ("Uniform parameter not found in table", "Variable not found in table",
/// "Operation not found in table"). A failure in the middle of a replacement
/// leaves the rework inconsistent: the pass that made it discards it.
class PixelProcessorRework : public PixelProcessor
{
public:
    struct UniformEntry
    {
        std::shared_ptr<PPUniformParameter> current;
        std::shared_ptr<PPUniformParameter> source;
        std::vector<std::shared_ptr<PPDataAccessor>> readers;
        std::vector<std::shared_ptr<PPDataAccessor>> writers;
        std::vector<std::shared_ptr<PPDataAccessor>> accessors;
    };
    struct VariableEntry
    {
        std::shared_ptr<PPDataObject> current;
        std::shared_ptr<PPDataObject> source;
        /// The block that declares the current object; empty for sockets.
        std::shared_ptr<PPCodeBlock> block;
        std::vector<std::shared_ptr<PPDataAccessor>> readers;
        std::vector<std::shared_ptr<PPDataAccessor>> writers;
        std::vector<std::shared_ptr<PPDataAccessor>> accessors;
    };
    struct OperationUse
    {
        std::shared_ptr<PPOperation> parent;
        int index;
    };

    /// The copy of `source` with its tables filled. A socket of the source
    /// that is not bound throws `PPE_OBJECT_ERROR` "This operator is missing a
    /// descriptor"; the clone failures of nodes pass through.
    static std::shared_ptr<PixelProcessorRework> create(const PixelProcessor& source);

private:
    struct Key
    {
        explicit Key() = default;
    };

public:
    /// Use `create`.
    PixelProcessorRework(Key, const PixelProcessor& source);
    ~PixelProcessorRework() override;

    void addUniformMapping(const std::shared_ptr<PPUniformParameter>& source,
                           const std::shared_ptr<PPUniformParameter>& current);
    void addVariableMapping(const std::shared_ptr<PPCodeBlock>& block, const std::shared_ptr<PPDataObject>& source,
                            const std::shared_ptr<PPDataObject>& current);

    /// The current uniform for `uniform` (source or current), registering
    /// `accessor` as a reader.
    std::shared_ptr<PPUniformParameter> lookupUniform(const PPUniformParameter& uniform,
                                                      const std::shared_ptr<PPDataAccessor>& accessor);
    /// The current data object for `data`, registering `accessor` as a
    /// reader or a writer.
    std::shared_ptr<PPDataObject> lookupVariableForRead(const PPDataObject& data,
                                                        const std::shared_ptr<PPDataAccessor>& accessor);
    std::shared_ptr<PPDataObject> lookupVariableForWrite(const PPDataObject& data,
                                                         const std::shared_ptr<PPDataAccessor>& accessor);
    /// The current items without registering anything (clones resolve their
    /// data before they exist, then register).
    std::shared_ptr<PPDataObject> resolveVariable(const PPDataObject& data) const;
    std::shared_ptr<PPUniformParameter> resolveUniform(const PPUniformParameter& uniform) const;

    /// By current data object only.
    const VariableEntry& getVariableEntry(const PPDataObject& current) const;
    void removeVariableEntry(const PPDataObject& current);
    const std::vector<OperationUse>& getOperationUses(const PPOperation& operation) const;
    bool hasOperationEntry(const PPOperation& operation) const;
    /// True when `user` is among the parents of `operation`'s uses, or a user
    /// of one of them.
    bool isUserOf(const PPOperation& user, const PPOperation& operation) const;

    /// Records the operand places of `operation`'s subtree, depth first; with
    /// `registerData` also registers its accessors with their data.
    void registerOperands(const std::shared_ptr<PPOperation>& operation, bool registerData);
    /// Records operand `index` of `parent` (a statement just put there) and
    /// its subtree, with data registration of the operand itself and below.
    void registerOperand(const std::shared_ptr<PPOperation>& parent, int index);
    /// Registers every uniform read in the subtree of `operation` (itself
    /// included) as a reader of its uniform, without recording operand
    /// places: loop calculators keep such reads after their loop left the
    /// program, and they must follow a replaced uniform too.
    void registerUniformReaders(const std::shared_ptr<PPOperation>& operation);
    /// Forgets the operation entries and data registrations of the subtree
    /// below `operation`.
    void unregisterOperands(const PPOperation& operation);
    void unregisterAccessor(const PPDataAccessor& accessor);

    /// Puts `replacement` in the place of `old` in the uniform sequence and,
    /// with `repointReaders`, makes every registered reader of `old` read
    /// `replacement`. `old` not in the program throws "Uniform parameter not
    /// found in the pixel processor".
    void replaceUniformParameter(const std::shared_ptr<PPUniformParameter>& old,
                                 const std::shared_ptr<PPUniformParameter>& replacement, bool repointReaders);
    /// Puts `replacement` into every place of `old` and registers its subtree.
    void replaceOperation(const std::shared_ptr<PPOperation>& old, const std::shared_ptr<PPOperation>& replacement);
    /// Appends `variable` to `block` and records it as standing for itself.
    void declareVariable(const std::shared_ptr<PPCodeBlock>& block, const std::shared_ptr<PPDataObject>& variable);

    /// Replaces every subtree below `root` that computes the same as `pattern`
    /// by a clone of `replacement`; a replaced subtree is not searched
    /// further. With `allowConstantUniformMatch` a uniform read and a constant
    /// of equal current value match. True when anything was replaced.
    bool replaceMatching(const std::shared_ptr<PPOperation>& root, const std::shared_ptr<PPOperation>& pattern,
                         const std::shared_ptr<PPOperation>& replacement, bool allowConstantUniformMatch);
    bool matchTrees(const std::shared_ptr<PPOperation>& node, const std::shared_ptr<PPOperation>& pattern,
                    bool allowConstantUniformMatch, PixelProcessorInterpreter& interpreter);
    /// The node's value for matching: its own evaluation, else the value of
    /// the variable it reads when that has a single assignment whose source
    /// has a value.
    std::shared_ptr<PPConstant> evaluateForMatch(PPOperation& node, PixelProcessorInterpreter& interpreter,
                                                 bool uniformValues);
    std::shared_ptr<PPConstant> valueOfVariable(const PPDataObject& data, int index,
                                                PixelProcessorInterpreter& interpreter, bool uniformValues);

private:
    void registerData(const std::shared_ptr<PPOperation>& node);
    void copyFrom(const PixelProcessor& source);
    UniformEntry* findUniform(const PPUniformParameter& uniform) const;
    VariableEntry* findVariable(const PPDataObject& data) const;
    bool replaceWalk(const std::shared_ptr<PPOperation>& node, const std::shared_ptr<PPOperation>& pattern,
                     const std::shared_ptr<PPOperation>& replacement, bool allowConstantUniformMatch,
                     PixelProcessorInterpreter& interpreter);

    std::list<UniformEntry> uniformEntries;
    std::unordered_map<const PPUniformParameter*, UniformEntry*> uniformsBySource;
    std::unordered_map<const PPUniformParameter*, UniformEntry*> uniformsByCurrent;
    std::list<VariableEntry> variableEntries;
    std::unordered_map<const PPDataObject*, VariableEntry*> variablesBySource;
    std::unordered_map<const PPDataObject*, VariableEntry*> variablesByCurrent;
    struct OperationEntry
    {
        std::shared_ptr<PPOperation> operation;
        std::vector<OperationUse> uses;
    };
    std::unordered_map<const PPOperation*, OperationEntry> operations;
    // Data objects whose single assignment is being followed, so that a
    // variable assigned from itself ends the search instead of recursing.
    std::vector<const PPDataObject*> resolving;
};

/// `target` as a rework, for the clone operations of nodes whose data must be
/// re-pointed; another program throws `PPE_UNKNOWN_ERROR` "Program nodes can
/// only be cloned into a program rework".
PixelProcessorRework& requireRework(PixelProcessor* target);
} // namespace ProcessingEngine
