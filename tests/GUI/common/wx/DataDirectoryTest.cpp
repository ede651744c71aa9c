/*
 * Checks where the program looks for its data: in the folder named by WX_LUMARET_DATA_DIR, or in
 * the current folder when the variable is unset or empty. The fixture saves the variable before
 * each test and puts it back afterwards, so tests can change it freely.
 */
#include "GUI/common/wx/DataDirectory.h"

#include <wx/filefn.h>
#include <wx/utils.h>

#include <gtest/gtest.h>

namespace
{

/// Sets WX_LUMARET_DATA_DIR for one test and restores what was there.
class DataDirVariableFixture : public ::testing::Test
{
protected:
    void SetUp() override { hadValue = wxGetEnv("WX_LUMARET_DATA_DIR", &oldValue); }
    void TearDown() override
    {
        // The flag tells an unset variable from an empty one, which the saved string cannot.
        if (hadValue)
            wxSetEnv("WX_LUMARET_DATA_DIR", oldValue);
        else
            wxUnsetEnv("WX_LUMARET_DATA_DIR");
    }

    bool hadValue = false;
    wxString oldValue;
};

TEST_F(DataDirVariableFixture, DataDirectory_HonoursEnvironmentVariable)
{
    wxSetEnv("WX_LUMARET_DATA_DIR", "/opt/lumaret data");
    EXPECT_EQ(GUI::getDataDirectory(), "/opt/lumaret data");
    EXPECT_EQ(GUI::getDataFilePath("icons/22x22/fileopen.png"), "/opt/lumaret data/icons/22x22/fileopen.png");
}

TEST_F(DataDirVariableFixture, DataDirectory_WithoutVariableOrAppIsCurrentFolder)
{
    wxUnsetEnv("WX_LUMARET_DATA_DIR");
    EXPECT_EQ(GUI::getDataDirectory(), wxGetCwd());
    wxSetEnv("WX_LUMARET_DATA_DIR", "");
    EXPECT_EQ(GUI::getDataDirectory(), wxGetCwd());
}

} // namespace
