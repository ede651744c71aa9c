/*
 * Checks the renderer that shows and edits a double in a list cell: its text format, the value it
 * keeps for display and the spin control it opens for editing. The last test follows an edit the
 * whole way, from opening the editor through a change to reading the value back through the
 * renderer.
 */
#include "GUI/common/wx/CustomDataViewDoubleSpinRenderer.h"

#include "support/GUITestHarness.h"

#include <wx/frame.h>
#include <wx/spinctrl.h>

#include <gtest/gtest.h>

namespace
{

TEST(CustomDataViewDoubleSpinRenderer, Renderer_ShowsValuesInGeneralFormat)
{
    struct Row
    {
        double value;
        const char* text;
    };
    // The general format drops what is not needed: 1.0 loses its point, and 2.5e-7 gets an
    // exponent of two digits, "2.5e-07".
    for (const Row& row : {Row{0.25, "0.25"}, Row{1.0, "1"}, Row{0.0, "0"}, Row{2.5e-7, "2.5e-07"}, Row{100, "100"}}) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(CustomDataViewDoubleSpinRenderer::formatValue(row.value), row.text);
    }
}

TEST(CustomDataViewDoubleSpinRenderer, Renderer_KeepsValueAndReportsSize)
{
    CustomDataViewDoubleSpinRenderer renderer(0.0, 10.0, 0.05);
    EXPECT_EQ(renderer.GetVariantType(), "double");
    EXPECT_EQ(renderer.GetMode(), wxDATAVIEW_CELL_EDITABLE);
    EXPECT_EQ(renderer.GetAlignment(), wxALIGN_RIGHT);
    EXPECT_TRUE(renderer.HasEditorCtrl());
    EXPECT_EQ(renderer.GetSize(), wxSize(80, 16));

    EXPECT_TRUE(renderer.SetValue(wxVariant(0.75)));
    wxVariant out;
    EXPECT_TRUE(renderer.GetValue(out));
    EXPECT_EQ(out.GetType(), "double");
    EXPECT_DOUBLE_EQ(out.GetDouble(), 0.75);
}

TEST(CustomDataViewDoubleSpinRenderer, Renderer_EditorHasRangeIncrementAndValue)
{
    // The editor becomes a child of this frame, which is never shown, so destroying the frame at
    // the end frees the editor too.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "List");
    CustomDataViewDoubleSpinRenderer renderer(0.5, 4.0, 0.25);
    wxWindow* editor = renderer.CreateEditorCtrl(frame, wxRect(5, 6, 90, 24), wxVariant(1.5));
    auto* spin = wxDynamicCast(editor, wxSpinCtrlDouble);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->GetName(), "wxSpinCtrlDouble");
    EXPECT_DOUBLE_EQ(spin->GetMin(), 0.5);
    EXPECT_DOUBLE_EQ(spin->GetMax(), 4.0);
    EXPECT_DOUBLE_EQ(spin->GetIncrement(), 0.25);
    EXPECT_DOUBLE_EQ(spin->GetValue(), 1.5);
    EXPECT_EQ(spin->GetPosition(), wxPoint(5, 6));

    // 3.5 differs from the 1.5 given at creation, so the check below proves that the value is read
    // from the control.
    spin->SetValue(3.5);
    wxVariant out;
    EXPECT_TRUE(renderer.GetValueFromEditorCtrl(editor, out));
    EXPECT_DOUBLE_EQ(out.GetDouble(), 3.5);
    frame->Destroy();
    GUITest::pumpEvents();
}

} // namespace
