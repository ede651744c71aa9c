/*
 * Drives operator networks with recording operators and compares the logged calls, arrays and
 * rectangles with what each kind of image should cause. With one operator the call is handed on
 * unchanged; with several, processWindow on tiled images opens a progressive run, lets consumers
 * pull their producers through an intermediate image, and closes the run again, also after a
 * failure. A caller may instead bracket its windows with beginProgressiveProcess and
 * endProgressiveProcess. The Chain fixture supplies the two-operator graph and the check that a
 * closed run leaves no images or tiles behind.
 */
#include "engine/operators/ImageOperatorNetwork.h"

#include "NetworkTestOperators.h"
#include "OperatorTestSupport.h"
#include "engine/operators/IOIntBufferManager.h"
#include "engine/operators/ImageOperatorNetworkConnection.h"
#include "engine/operators/ImageOperatorNetworkException.h"
#include "engine/operators/ImageOperatorNetworkNode.h"
#include "foundation/ImageBufferCache.h"
#include "foundation/ImageCPU.h"
#include "foundation/TiledImageCPU.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// How operator networks process images: forwarding to a single operator,
// and the progressive run with intermediate images and the pull evaluation
// of networks of several operators (with operators that record their calls
// and tiled CPU images whose pixels nobody reads).

namespace
{
using namespace ProcessingEngine;
using NetworkTest::callNames;
using NetworkTest::NetworkCallLog;
using NetworkTest::NetworkTestOperator;
using OperatorTest::StubImage;
using Names = std::vector<std::string>;

std::shared_ptr<TiledImageCPU> makeTiledInput(unsigned width, unsigned height)
{
    return std::make_shared<TiledImageCPU>(width, height, PF_RGBA, PET_UINT8, nullptr,
                                           ImageBufferCache<ImageCPU>::getInstance());
}

// Runs the call and checks code, title and details of the ImageOperatorNetworkException it must
// raise. A call that returns normally is recorded as a failure without stopping the test, and an
// exception of another type passes through to the test framework. An empty details argument also
// matches an exception that has no details.
void expectNetworkFailure(const std::function<void()>& call, int code, const std::string& title,
                          const std::string& details)
{
    try {
        call();
        ADD_FAILURE() << "no exception; expected \"" << details << "\"";
    } catch (const ImageOperatorNetworkException& e) {
        EXPECT_EQ(e.getCode(), code);
        EXPECT_EQ(e.getTitle(), title);
        EXPECT_EQ(e.hasDetails() ? e.getDetails() : std::string(), details);
    }
}

const char* const kIncompleteTitle = "Image operator network is incomplete. Cannot use.";
const char* const kInternalTitle = "An unknown image operator network error occurred";

bool holdsNoTile(const TiledImage& image)
{
    for (std::uint32_t t = 0; t < image.getTileCount(); ++t) {
        if (image.peekTile(t)) {
            return false;
        }
    }
    return true;
}

// ---- One operator

TEST(ImageOperatorNetworkEvaluation, SingleOperatorGetsTheCallersWindowAndArrays)
{
    struct Row
    {
        const char* name;
        bool tiled;
        const char* expected;
    };
    const Row rows[] = {{"tiled images go to processWindow", true, "processWindow"},
                        {"plain images go to processWindowChecked", false, "processWindowChecked"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NetworkCallLog log;
        const auto op = std::make_shared<NetworkTestOperator>("A", 1, 1, &log);
        ImageOperatorNetwork network(op);
        std::shared_ptr<Image> input =
            row.tiled ? std::shared_ptr<Image>(makeTiledInput(64, 48)) : std::make_shared<StubImage>(64, 48);
        std::shared_ptr<Image> output =
            row.tiled ? std::shared_ptr<Image>(makeTiledInput(64, 48)) : std::make_shared<StubImage>(64, 48);
        Image* inputs[] = {input.get()};
        Image* outputs[] = {output.get()};
        network.processWindowChecked(1, 2, 30, 40, 5, 6, inputs, outputs);

        ASSERT_EQ(log.size(), 1u);
        const auto& call = log[0];
        EXPECT_EQ(call.operation, row.expected);
        // Array addresses are compared, not just their contents: the single operator must receive
        // the caller's own arrays.
        EXPECT_EQ(call.inputArray, inputs);
        EXPECT_EQ(call.outputArray, outputs);
        EXPECT_EQ(std::vector<int>({call.sourceX, call.sourceY, call.width, call.height, call.destX, call.destY}),
                  std::vector<int>({1, 2, 30, 40, 5, 6}));
        EXPECT_FALSE(network.isProgressiveRunOpen());
    }
}

TEST(ImageOperatorNetworkEvaluation, SingleOperatorGetsMipCallsWithAllTenArguments)
{
    NetworkCallLog log;
    const auto op = std::make_shared<NetworkTestOperator>("A", 1, 1, &log);
    ImageOperatorNetwork network(op);
    MipMappedImage* inputs[] = {nullptr};
    MipMappedImage* outputs[] = {nullptr};
    // Both values are tried so that a flag fixed to one of them on the way would be noticed; the
    // log is cleared each time to keep log[0] the current call.
    for (const bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "fast" : "not fast");
        log.clear();
        network.processWindowMip(1, 2, 3, 4, 5, 6, 7, inputs, outputs, fast);
        ASSERT_EQ(log.size(), 1u);
        const auto& call = log[0];
        EXPECT_EQ(call.operation, "processWindowMip");
        EXPECT_EQ(
            std::vector<int>({call.sourceX, call.sourceY, call.level, call.width, call.height, call.destX, call.destY}),
            std::vector<int>({1, 2, 3, 4, 5, 6, 7}));
        EXPECT_EQ(call.mipInputArray, inputs);
        EXPECT_EQ(call.mipOutputArray, outputs);
        EXPECT_EQ(call.fast, fast);
    }
}

TEST(ImageOperatorNetworkEvaluation, AttachedTiledBuffersReachTheOperatorAsOneWholeWindow)
{
    // The road of the application: buffers attached to the network, then
    // the whole-buffer entry.
    NetworkCallLog log;
    const auto op = std::make_shared<NetworkTestOperator>("A", 1, 1, &log);
    ImageOperatorNetwork network(op);
    const std::shared_ptr<Image> input = makeTiledInput(70, 50);
    const std::shared_ptr<Image> output = makeTiledInput(70, 50);
    // No rectangle is passed: the window expected below, 70 x 50 from (0, 0) to (0, 0), has to
    // come from the attached buffers.
    network.setIOBuffers(&input, &output);
    network.processIOBuffers();

    ASSERT_EQ(callNames(log), Names({"A.processWindow"}));
    EXPECT_EQ(
        std::vector<int>({log[0].sourceX, log[0].sourceY, log[0].width, log[0].height, log[0].destX, log[0].destY}),
        std::vector<int>({0, 0, 70, 50, 0, 0}));
    EXPECT_EQ(log[0].inputs, std::vector<Image*>({input.get()}));
    EXPECT_EQ(log[0].outputs, std::vector<Image*>({output.get()}));
}

TEST(ImageOperatorNetworkEvaluation, IncompleteNetworkFailsBeforeAnyOperatorRuns)
{
    NetworkCallLog log;
    const auto op = std::make_shared<NetworkTestOperator>("A", 1, 1, &log);
    ImageOperatorNetwork network(op);
    // Unlinking network input 0 makes the network incomplete, while A keeps its link to network
    // output 0 and so remains a member.
    network.disconnectFromInputSocket(0u, op, 0u);
    const auto tiled = makeTiledInput(8, 8);
    StubImage plain(8, 8);
    // A tiled and a plain image are both tried because they take different routes through
    // processWindowChecked. One image can serve as input and output, as the call must fail before
    // any operator touches it.
    for (Image* image : {static_cast<Image*>(tiled.get()), static_cast<Image*>(&plain)}) {
        Image* inputs[] = {image};
        Image* outputs[] = {image};
        expectNetworkFailure([&] { network.processWindowChecked(0, 0, 8, 8, 0, 0, inputs, outputs); }, IONE_INCOMPLETE,
                             kIncompleteTitle, "Cannot use an incomplete operator network");
    }
    // Without input 0 the mip path has no operator to forward to.
    MipMappedImage* none[] = {nullptr};
    expectNetworkFailure([&] { network.processWindowMip(0, 0, 0, 8, 8, 0, 0, none, none, false); }, IONE_INCOMPLETE,
                         kIncompleteTitle, "Cannot use an incomplete operator network");
    EXPECT_TRUE(log.empty());
}

TEST(ImageOperatorNetworkEvaluation, SingleOperatorWithoutInputsCannotBeFound)
{
    NetworkCallLog log;
    // With no input sockets nothing is left unlinked, so the expected error is not the incomplete
    // one. The single operator is looked for through network input 0, which does not exist here;
    // network inputs are outputs of the boundary node, hence the words about an output socket.
    const auto op = std::make_shared<NetworkTestOperator>("A", 0, 1, &log);
    ImageOperatorNetwork network(op);
    const auto output = makeTiledInput(8, 8);
    Image* outputs[] = {output.get()};
    expectNetworkFailure([&] { network.processWindow(0, 0, 8, 8, 0, 0, nullptr, outputs); }, IONE_INVALID_PARAMETERS,
                         "Invalid input parameters were passed to an image operator network.",
                         "Attempted to use a non-existant operator output socket");
    EXPECT_TRUE(log.empty());
}

// ---- Several operators

/// Network input 0 -> A -> B -> network output 0.
struct Chain
{
    // Wrapping A links network input 0 and output 0 to it, so output 0 has to be released from A
    // before B can take it. A stays in the network meanwhile through its input link.
    // bReadsFixedWindow is handed to B alone and decides whether the network runs A before B.
    explicit Chain(bool bReadsFixedWindow = true)
        : b(std::make_shared<NetworkTestOperator>("B", 1, 1, &log, bReadsFixedWindow))
    {
        network->disconnectFromOutputSocket(0u, a, 0u);
        network->connect(a, 0u, b, 0u);
        network->connectToOutputSocket(0u, b, 0u);
    }

    std::shared_ptr<ImageOperatorNetworkConnection> between() const
    {
        return network->findNode(a)->getOutputConnection(0u);
    }
    std::shared_ptr<TiledImage> intermediate() const { return between()->getBufferManager()->getIntermediateImage(); }

    /// No run, no images held by any connection, no tile held by the
    /// intermediate image.
    void expectClosed() const
    {
        EXPECT_FALSE(network->isProgressiveRunOpen());
        EXPECT_FALSE(network->findNode(a)->hasBegun());
        EXPECT_FALSE(network->findNode(b)->hasBegun());
        EXPECT_FALSE(network->getBoundaryNode()->hasBegun());
        // The three links in order of flow: network input 0 to A, A to B, and B to network output
        // 0. The boundary node's outputs are the network's inputs and the other way round, so the
        // first is read with getOutputConnection and the last with getInputConnection.
        for (const auto& connection : {network->getBoundaryNode()->getOutputConnection(0u), between(),
                                       network->getBoundaryNode()->getInputConnection(0u)}) {
            EXPECT_FALSE(connection->isPrepared());
            EXPECT_EQ(connection->getCurrentImage(), nullptr);
            EXPECT_EQ(connection->getOwnedImage(), nullptr);
        }
        if (intermediate()) {
            EXPECT_TRUE(holdsNoTile(*intermediate()));
        }
    }

    // Declaration order matters: members are built from top to bottom, so the log exists before
    // its address goes to the operators, and A exists before the network wraps it. Destruction
    // runs backwards, so the log is still there when they go.
    NetworkCallLog log;
    std::shared_ptr<NetworkTestOperator> a = std::make_shared<NetworkTestOperator>("A", 1, 1, &log);
    std::shared_ptr<NetworkTestOperator> b;
    std::shared_ptr<ImageOperatorNetwork> network = std::make_shared<ImageOperatorNetwork>(a);
};

TEST(ImageOperatorNetworkEvaluation, ChainRunsAIntoAnIntermediateImageThenBIntoTheOutput)
{
    Chain chain;
    chain.a->writeTiles = true;
    ASSERT_EQ(chain.network->getNumOperators(), 2u);
    const auto input = makeTiledInput(100, 80);
    const auto output = makeTiledInput(100, 80);
    Image* inputs[] = {input.get()};
    Image* outputs[] = {output.get()};
    // Source (10, 20) and destination (30, 25) differ, so a mix-up of the two coordinate systems
    // would change the recorded rectangles.
    chain.network->processWindow(10, 20, 50, 40, 30, 25, inputs, outputs);

    // The run spreads upstream from the output, the end the same way; B is
    // told after the connection feeding it has been released.
    EXPECT_EQ(callNames(chain.log),
              Names({"B.begin", "A.begin", "A.processWindowChecked", "B.processWindowChecked", "A.end", "B.end"}));
    const auto& a = chain.log[2];
    const auto& b = chain.log[3];
    EXPECT_EQ(std::vector<int>({a.sourceX, a.sourceY, a.width, a.height, a.destX, a.destY}),
              std::vector<int>({10, 20, 50, 40, 10, 20}))
        << "A writes the rectangle B reads, addressed in source coordinates";
    EXPECT_EQ(std::vector<int>({b.sourceX, b.sourceY, b.width, b.height, b.destX, b.destY}),
              std::vector<int>({10, 20, 50, 40, 30, 25}));
    EXPECT_EQ(a.inputs[0], input.get());
    const auto intermediate = chain.intermediate();
    ASSERT_NE(intermediate, nullptr);
    EXPECT_EQ(a.outputs[0], intermediate.get());
    EXPECT_EQ(b.inputs[0], intermediate.get());
    EXPECT_EQ(b.outputs[0], output.get());
    // The intermediate image has the size of the whole picture, not of the 50 x 40 window, which
    // is why A can write at source coordinates. It holds floats although both outer images are
    // 8-bit.
    EXPECT_EQ(intermediate->getWidth(), 100u);
    EXPECT_EQ(intermediate->getHeight(), 80u);
    EXPECT_EQ(intermediate->getPixelElementType(), PET_FLOAT);

    // The window (grid cell 0, 0 of 50 x 40 windows) was reported done.
    EXPECT_EQ(chain.between()->getBufferManager()->getTileDoneCount(0), 1u);
    chain.expectClosed();
}

TEST(ImageOperatorNetworkEvaluation, ConsumerWithoutFixedWindowDoesNotPullItsProducer)
{
    // With no fixed window the network does not run A before B. A still joins the run, and B still
    // receives the intermediate image, but no A.processWindowChecked is logged.
    Chain chain(false);
    const auto input = makeTiledInput(40, 30);
    const auto output = makeTiledInput(40, 30);
    Image* inputs[] = {input.get()};
    Image* outputs[] = {output.get()};
    chain.network->processWindow(0, 0, 40, 30, 0, 0, inputs, outputs);

    EXPECT_EQ(callNames(chain.log), Names({"B.begin", "A.begin", "B.processWindowChecked", "A.end", "B.end"}));
    EXPECT_EQ(chain.log[2].inputs[0], chain.intermediate().get());
    chain.expectClosed();
}

TEST(ImageOperatorNetworkEvaluation, FailingOperatorLeavesNoOpenRun)
{
    Chain chain;
    chain.a->writeTiles = true;
    // B's call is logged before it throws, so the sequence expected below is the same as in a
    // successful run, end calls included.
    chain.b->throwOnProcess = true;
    const auto input = makeTiledInput(60, 60);
    const auto output = makeTiledInput(60, 60);
    Image* inputs[] = {input.get()};
    Image* outputs[] = {output.get()};
    NetworkTest::expectOperatorFailure([&] { chain.network->processWindow(0, 0, 60, 60, 0, 0, inputs, outputs); },
                                       "B failed");
    EXPECT_EQ(callNames(chain.log),
              Names({"B.begin", "A.begin", "A.processWindowChecked", "B.processWindowChecked", "A.end", "B.end"}));
    chain.expectClosed();

    // The network works again once the operator does.
    chain.b->throwOnProcess = false;
    chain.log.clear();
    chain.network->processWindow(0, 0, 60, 60, 0, 0, inputs, outputs);
    EXPECT_EQ(callNames(chain.log),
              Names({"B.begin", "A.begin", "A.processWindowChecked", "B.processWindowChecked", "A.end", "B.end"}));
    chain.expectClosed();
}

TEST(ImageOperatorNetworkEvaluation, RunThatCannotOpenLeavesNothingOpen)
{
    Chain chain;
    // A also logs its begin before throwing, so A.begin appears in the log without an A.end to
    // match.
    chain.a->throwOnBegin = true;
    const auto input = makeTiledInput(20, 20);
    const auto output = makeTiledInput(20, 20);
    Image* inputs[] = {input.get()};
    Image* outputs[] = {output.get()};
    NetworkTest::expectOperatorFailure([&] { chain.network->processWindow(0, 0, 20, 20, 0, 0, inputs, outputs); },
                                       "A cannot begin");
    // B had joined and is told that the run ended; A never joined.
    EXPECT_EQ(callNames(chain.log), Names({"B.begin", "A.begin", "B.end"}));
    chain.expectClosed();
}

TEST(ImageOperatorNetworkEvaluation, PlainImagesOutsideARunHaveNoIntermediateImage)
{
    Chain chain;
    // Plain images do not make the network open a run of its own, and outside a run there is no
    // intermediate image to pull through. The call therefore stops at the A to B connection before
    // either operator is reached.
    StubImage input(20, 20);
    StubImage output(20, 20);
    Image* inputs[] = {&input};
    Image* outputs[] = {&output};
    expectNetworkFailure([&] { chain.network->processWindowChecked(0, 0, 20, 20, 0, 0, inputs, outputs); },
                         IONE_INTERNAL, kInternalTitle, "Missing intermediate image buffer");
    EXPECT_TRUE(chain.log.empty());
}

TEST(ImageOperatorNetworkEvaluation, FixedWindowWithABorderIsRefused)
{
    Chain chain;
    ImOpTIDInputWindow reach;
    // A left edge of -1 makes B read one column beyond the rectangle it writes, where the network
    // accepts only a window without such a border.
    reach.left = -1;
    // The cast is unchecked. It relies on Chain's default argument, which gives B a driver of the
    // fixed-window kind; after Chain(false) it would not be valid.
    std::static_pointer_cast<ImOpTIDFixedInputWindow>(chain.b->getTiledImageDriver())->setWindow(reach);
    const auto input = makeTiledInput(20, 20);
    const auto output = makeTiledInput(20, 20);
    Image* inputs[] = {input.get()};
    Image* outputs[] = {output.get()};
    expectNetworkFailure([&] { chain.network->processWindow(0, 0, 20, 20, 0, 0, inputs, outputs); }, IONE_INTERNAL,
                         kInternalTitle, "");
    // The refusal comes after both operators have joined and before either processes, so both are
    // told of the end.
    EXPECT_EQ(callNames(chain.log), Names({"B.begin", "A.begin", "A.end", "B.end"}));
    chain.expectClosed();
}

TEST(ImageOperatorNetworkEvaluation, FanOutRunsTheProducerOnceAndCountsBothReaders)
{
    // Network input 0 -> A; A -> B -> network output 0; A -> C -> network
    // output 1. Built around a stand-in with the network's sockets.
    NetworkCallLog log;
    // The network takes its socket counts from the wrapped operator, one input and two outputs,
    // and keeps them after S is removed. S has no begin entry later because it is no longer a
    // member.
    const auto standIn = std::make_shared<NetworkTestOperator>("S", 1, 2, &log);
    const auto a = std::make_shared<NetworkTestOperator>("A", 1, 1, &log);
    const auto b = std::make_shared<NetworkTestOperator>("B", 1, 1, &log);
    const auto c = std::make_shared<NetworkTestOperator>("C", 1, 1, &log);
    ImageOperatorNetwork network(standIn);
    network.disconnect(standIn);
    ASSERT_EQ(network.getNumOperators(), 0u);
    network.connectToInputSocket(0u, a, 0u);
    network.connect(a, 0u, b, 0u);
    network.connect(a, 0u, c, 0u);
    network.connectToOutputSocket(0u, b, 0u);
    network.connectToOutputSocket(1u, c, 0u);
    ASSERT_TRUE(network.isComplete());

    // A run of the caller's in 1024 x 1024 windows; asked twice, joined once.
    const auto reference = makeTiledInput(2100, 1100);
    // The last four arguments place the grid at (0, 0) with 1024 x 1024 windows. A 2100 x 1100
    // picture then has 3 columns and 2 rows, the last ones partly filled. The second identical
    // call must not make an operator join again.
    network.beginProgressiveProcess(reference.get(), 2100, 1100, PF_RGBA, PET_FLOAT, 0, 0, 1024, 1024);
    network.beginProgressiveProcess(reference.get(), 2100, 1100, PF_RGBA, PET_FLOAT, 0, 0, 1024, 1024);
    ASSERT_TRUE(network.isProgressiveRunOpen());
    // Network output 0 is followed first, reaching B and then A; output 1 adds C and finds A
    // already in the run.
    EXPECT_EQ(callNames(log), Names({"B.begin", "A.begin", "C.begin"}));

    // One window of plain images at destination (2048, 1024): grid cell
    // column 2, row 1.
    log.clear();
    StubImage input(1024, 1024);
    StubImage first(1024, 1024);
    StubImage second(1024, 1024);
    Image* inputs[] = {&input};
    Image* outputs[] = {&first, &second};
    network.processWindowChecked(0, 0, 76, 52, 2048, 1024, inputs, outputs);
    EXPECT_EQ(callNames(log), Names({"A.processWindowChecked", "B.processWindowChecked", "C.processWindowChecked"}));
    EXPECT_EQ(log[1].outputs[0], &first);
    EXPECT_EQ(log[2].outputs[0], &second);
    EXPECT_EQ(log[1].inputs[0], log[0].outputs[0]);
    EXPECT_EQ(log[2].inputs[0], log[0].outputs[0]);

    const auto fanOut = network.findNode(a)->getOutputConnection(0u);
    // The destination picks the cell: 2048 / 1024 = 2 and 1024 / 1024 = 1. The source origin (0,
    // 0) would give column 0, row 0.
    EXPECT_EQ(fanOut->getWindowColumn(), 2u);
    EXPECT_EQ(fanOut->getWindowRow(), 1u);
    EXPECT_EQ(fanOut->getConsumptionCount(), 2u);
    const auto manager = fanOut->getBufferManager();
    const std::uint32_t tile = manager->getIntermediateImage()->calcTileIndexAt(2048, 1024);
    EXPECT_EQ(manager->getTileDoneCount(tile), 1u) << "the cell is reported once, after both readers";
    EXPECT_EQ(network.getBoundaryNode()->getInputConnection(0u)->getCurrentImage(), nullptr)
        << "the caller's images are forgotten after the call";

    // A second window counts afresh.
    log.clear();
    // The destination is now (0, 0), so the cell changes. The consumption count must read 2 again
    // and not 4, and tile 0 gets its first report.
    network.processWindowChecked(0, 0, 76, 52, 0, 0, inputs, outputs);
    EXPECT_EQ(callNames(log), Names({"A.processWindowChecked", "B.processWindowChecked", "C.processWindowChecked"}));
    EXPECT_EQ(fanOut->getConsumptionCount(), 2u);
    EXPECT_EQ(manager->getTileDoneCount(0), 1u);

    log.clear();
    // The second call finds no open run and must do nothing; each operator therefore logs one end.
    network.endProgressiveProcess();
    network.endProgressiveProcess();
    EXPECT_FALSE(network.isProgressiveRunOpen());
    EXPECT_EQ(callNames(log), Names({"A.end", "B.end", "C.end"}));
    EXPECT_FALSE(fanOut->isPrepared());
    EXPECT_TRUE(holdsNoTile(*manager->getIntermediateImage()));
}
} // namespace
