#include "GUI/project/ImageProject.h"
#include "GUI/project/ProjectTestSupport.h"
#include "foundation/Image.h"
#include "foundation/ImageCPU.h"
#include "foundation/InRAMImageFile.h"
#include "support/CodedImages.h"
#include "support/GLTestEnvironment.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
/// Hears the first look and the open, in order.
struct FirstLookListener : ProjectTest::RecordingListener
{
    unsigned pictureWidth = 0, fullWidth = 0, fullHeight = 0;
    void imageFirstLook(GUI::ImageProject*, std::shared_ptr<ProcessingEngine::Image> picture, unsigned width,
                        unsigned height) override
    {
        heard.push_back({"firstLook"});
        pictureWidth = picture ? picture->getWidth() : 0;
        fullWidth = width;
        fullHeight = height;
    }
};

class ImageProjectFirstLookGLTest : public GLContextFixture
{
protected:
    void SetUp() override
    {
        GLContextFixture::SetUp();
        ProjectTest::clearGlobalHistory();
        folder = std::filesystem::temp_directory_path() / ("lumaret-firstlook-gl-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        project = GUI::ImageProject::create(std::make_shared<ProjectTest::ScriptedPrompt>(), nullptr);
        project->addListener(&listener);
    }
    void TearDown() override
    {
        project->close(true);
        project->removeListener(&listener);
        project.reset();
        ProjectTest::clearGlobalHistory();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        GLContextFixture::TearDown();
    }

    std::string write(const std::string& name, int format, int flags)
    {
        auto picture = CodedImages::makeCoded(400, 240);
        auto file = picture->saveToMemory(format, flags);
        BYTE* data = nullptr;
        DWORD size = 0;
        EXPECT_TRUE(FreeImage_AcquireMemory(file->getMemory(), &data, &size));
        const std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), size);
        return path;
    }

    std::vector<std::string> namesFromOpen() const
    {
        std::vector<std::string> names;
        for (const std::string& name : listener.names())
            if (name != "crop" && name != "rotation" && name != "size" && name != "aspect")
                names.push_back(name);
        return names;
    }

    std::filesystem::path folder;
    std::shared_ptr<GUI::ImageProject> project;
    FirstLookListener listener;
};

TEST_F(ImageProjectFirstLookGLTest, OpenShowsAFirstLookOfAJPEGBeforeTheImageOnlyWhenAskedTo)
{
    struct Case
    {
        const char* name;
        int format;
        int flags;
        unsigned firstLookSize;
        bool prepared;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"progressive JPEG", FIF_JPEG, JPEG_PROGRESSIVE, 200, false, {"closed", "firstLook", "opened"}},
        {"sequential JPEG decoded ahead", FIF_JPEG, 0, 200, true, {"closed", "firstLook", "opened"}},
        {"PNG", FIF_PNG, 0, 200, false, {"closed", "opened"}},
        {"no first look wanted", FIF_JPEG, 0, 0, true, {"closed", "opened"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string path = write(row.format == FIF_PNG ? "picture.png" : "picture.jpg", row.format, row.flags);
        project->setFirstLookSize(row.firstLookSize);
        if (row.prepared)
            project->prepareFirstLook(path, 200);
        listener.heard.clear();
        listener.pictureWidth = 0;
        ASSERT_TRUE(project->open(path.c_str(), false, false));
        EXPECT_EQ(namesFromOpen(), row.expected);
        if (row.expected.size() == 3) {
            EXPECT_EQ(listener.fullWidth, 400u);
            EXPECT_EQ(listener.fullHeight, 240u);
            EXPECT_LT(listener.pictureWidth, 400u);
        }
        // The project itself holds only the full picture.
        EXPECT_EQ(project->getSourceImage()->getWidth(), 400u);
    }
}
} // namespace
